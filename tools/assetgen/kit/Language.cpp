/*
 * Turns Portuguese source text into the language of the pack being generated. One process-wide
 * setting picks the language, and the lookup function reads it on each call, as do the functions
 * that give the language code and the speech voice. In Portuguese the text passes straight
 * through; in English it is looked up, whole, in a fixed table keyed by the Portuguese wording.
 * Text converted before the language is set comes out in Portuguese and is not converted again
 * later.
 */
#include "tools/assetgen/kit/Language.h"

#include <map>

namespace assetgen {

namespace {
// Portuguese is the starting value, so a run that never calls setLanguage() produces the texts as
// they are written in the generators.
Lang g_lang = Lang::Pt;

// Built on the first call, which comes from tr() in English; a Portuguese run never constructs it.
// Keys and values are views of string literals, which live as long as the program, so the map owns
// no text. Keys are compared byte for byte: accents, case and punctuation count, which is why "Dó"
// and "dó" need separate entries. When a Portuguese wording changes in a generator, change its key
// here too, or the lookup misses and the Portuguese text stays.
const std::map<std::string_view, std::string_view>& english() {
    static const std::map<std::string_view, std::string_view> t = {
        // info screen
        {"Sobre", "About"},
        {"Ficha técnica", "Credits"},
        {"Avalie", "Rate us"},
        {"Sobre o jogo", "About the game"},
        {"Música para os pequenos", "Music for little ones"},
        {"O Melody Train é um jogo para crianças pequenas aprenderem música brincando com o Mipo. "
         "Toque nos vagões do trem para escolher uma atividade:",
         "Melody Train is a game for young children to learn music by playing with Mipo. Tap the "
         "train's wagons to choose an activity:"},
        {"Banda", "Band"},
        {"Memória", "Memory"},
        {"Pauta", "Staff"},
        {"toque as teclas livremente ou siga as estrelas de uma canção.",
         "play the keys freely or follow the stars of a song."},
        {"toque teclado, bateria ou violão e grave a sua apresentação.",
         "play keyboard, drums or guitar and record your show."},
        {"ouça cada frase da canção e repita tocando nas estrelas.",
         "listen to each part of the song and play it back on the stars."},
        {"toque nas notas e o Mipo diz o nome de cada uma.",
         "touch the notes and Mipo says the name of each one."},
        {"Não há placar nem cadastro: o jogo guarda apenas as estrelas ganhas em cada canção. "
         "Brinque junto com a criança e cante as canções com ela!",
         "There are no scores to beat and no sign-up: the game keeps only the stars won in each "
         "song. Play along with your child and sing the songs together!"},
        {"Ideia e direção", "Idea and direction"},
        {"Equipe Melody Train", "The Melody Train team"},
        {"Pedagogia musical", "Music teaching"},
        {"Equipe de educação musical", "The music education team"},
        {"Roteiro", "Script"},
        {"Ilustração e animação", "Illustration and animation"},
        {"Estúdio de arte", "The art studio"},
        {"Programação", "Programming"},
        {"Equipe de desenvolvimento", "The development team"},
        {"Músicas e arranjos", "Music and arrangements"},
        {"Canções tradicionais infantis", "Traditional children's songs"},
        {"Voz do Mipo", "Mipo's voice"},
        {"Elenco de vozes", "The voice cast"},
        {"Efeitos sonoros", "Sound effects"},
        {"Estúdio de som", "The sound studio"},
        {"Testes", "Testing"},
        {"Crianças e famílias que brincaram com a gente",
         "Children and families who played with us"},
        {"Agradecimentos", "Thanks"},
        {"Escolas e professores parceiros", "Partner schools and teachers"},
        {"As canções deste jogo são cantigas populares de domínio público. As imagens e os sons "
         "deste pacote são marcadores gerados para o desenvolvimento.",
         "The songs of this game are traditional songs in the public domain. The pictures and "
         "sounds of this pack are placeholders made for development."},
        // plates, signs and spoken lines
        {"Carregando...", "Loading..."},
        {"Continue praticando!", "Keep practising!"},
        {"Muito bom!", "Very good!"},
        {"Parabéns!", "Well done!"},
        {"Legal!", "Great!"},
        {"Escolha uma música", "Choose a song"},
        {"Gravando!", "Recording!"},
        {"É hora do show!", "It's show time!"},
        {"Veja sua apresentação", "Watch your show"},
        // note names: letters in English
        {"Dó", "C"},
        {"Ré", "D"},
        {"Mi", "E"},
        {"Fá", "F"},
        {"Sol", "G"},
        {"Lá", "A"},
        {"Si", "B"},
        {"dó", "C"},
        {"ré", "D"},
        {"mi", "E"},
        {"fá", "F"},
        {"sol", "G"},
        {"lá", "A"},
        {"si", "B"},
        // the band's drum
        {"Bumbo", "Bass drum"},
        {"Caixa", "Snare"},
        {"Chimbal", "Hi-hat"},
        {"Prato", "Cymbal"},
        // the desktop's grown-ups' gate
        {"Para um adulto", "For a grown-up"},
        {"segure o botão azul até o anel ficar verde",
         "hold the blue button until the ring is green"},
    };
    return t;
}
}  // namespace

// Affects later calls only; strings already returned by tr() are separate copies and keep their
// language.
void setLanguage(Lang l) {
    g_lang = l;
}
Lang language() {
    return g_lang;
}
const char* languageCode() {
    return g_lang == Lang::En ? "en" : "pt";
}
// Differs from languageCode() for Portuguese: the voice is the regional "pt-br" while the code is
// plain "pt", so the two are not interchangeable.
const char* speechVoice() {
    return g_lang == Lang::En ? "en" : "pt-br";
}

// Returns an owned string, so the caller's view need not outlive the call. In English, "Sol" gives
// "G", while a text that is not a key, such as "Sol maior", comes back unchanged; there is no
// partial or word-by-word match and a miss raises no error.
std::string tr(std::string_view pt) {
    if (g_lang == Lang::Pt) return std::string(pt);
    auto it = english().find(pt);
    return std::string(it == english().end() ? pt : it->second);
}

}  // namespace assetgen
