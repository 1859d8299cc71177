/*
 * Renders the pack's sound files, from songs and instrument notes to effects and spoken lines, as
 * jobs on a pool. Each job builds sample buffers, mixes them at time offsets, then encodes the
 * result as Ogg or MP3 and stores it in the pack. One-shot sounds are grown or trimmed to length,
 * while the two music loops wrap their tails round to the start. Seeds come from constants,
 * pitches or file paths, so a sound does not depend on the order in which jobs run. Jobs point
 * into the pack and song tables, which must outlive them.
 */
#include "tools/assetgen/audio/Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tools/assetgen/audio/Encode.h"
#include "tools/assetgen/audio/SongTables.h"
#include "tools/assetgen/audio/Speech.h"
#include "tools/assetgen/audio/Synth.h"

namespace assetgen {

using namespace audio;

namespace {

// The stream serial is taken from the path, so a file's serial is tied to its name and not to when
// its job runs.
void writeOgg(Pack& pack, const std::string& path, const Samples& s) {
    pack.writeFile(path, encodeOgg(s, serialFor(path)));
}

void writeMp3(Pack& pack, const std::string& path, const Samples& s, int kbps = 96) {
    pack.writeFile(path, encodeMp3(s, kbps));
}

// The serial is widened to 64 bits before the multiplication, so the product is not cut to 32
// bits. A serial of 0 still gives the usable seed 1.
uint64_t seedFor(const std::string& path) {
    return uint64_t(serialFor(path)) * 2654435761u + 1;
}

// --- voices -----------------------------------------------------------------------------------

// A line spoken by the mascot, or sung on a vowel (one tone per syllable) without a synthesiser.
Samples voiceLine(const std::string& text, int syllables, int baseMidi) {
    // A spoken take wins. Only when speak returns nothing do the syllable count and base pitch
    // matter, and the text is then ignored.
    if (auto spoken = speak(text)) return *spoken;
    // Semitone steps above baseMidi, one per syllable, wrapping after eight. Seven syllables from
    // 60 sing 60, 64, 67, 72, 67, 64, 60.
    static const int steps[] = {0, 4, 7, 12, 7, 4, 0, 4};
    Samples out;
    double at = 0;
    for (int i = 0; i < syllables; ++i) {
        bool last = i + 1 == syllables;
        // The last syllable is held longer, so seven syllables last 6 * 0.2 + 0.45 = 1.65 seconds.
        double len = last ? 0.45 : 0.2;
        mixInto(out, sungVowel(midiHz(baseMidi + steps[i % 8]), len), at, 0.8f);
        at += len;
    }
    return out;
}

// --- songs ------------------------------------------------------------------------------------

// Songs strike the same key at the same length many times; synthesise each tone once.
class PianoCache {
  public:
    // The reference stays valid while the cache lives, because inserting into a std::map does not
    // move existing entries. There is no lock, so each render function keeps its own cache.
    const Samples& get(int midi, double seconds, float velocity) {
        // Length and velocity are rounded to twentieths: 1.234 s becomes 25, or 1.25 s. The tone
        // is synthesised from the rounded key and not from the arguments, so it is the same
        // whichever caller asked first.
        auto key =
            std::make_tuple(midi, int(std::lround(seconds * 20)), int(std::lround(velocity * 20)));
        auto it = tones_.find(key);
        if (it == tones_.end())
            it = tones_
                     .emplace(key, piano(midiHz(midi), std::get<1>(key) / 20.0,
                                         std::get<2>(key) / 20.0f))
                     .first;
        return it->second;
    }

  private:
    std::map<std::tuple<int, int, int>, Samples> tones_;
};

// The three tones are pitch classes from the tonic, 0 to 11, with the root first. They carry no
// octave; voiceChord picks one.
struct Chord {
    int root;  // pitch class offset from the tonic
    std::array<int, 3> tones;
};

// I, V, IV and vi of a major key, in the order ties are broken.
const std::array<Chord, 4> kChords = {{
    {0, {0, 4, 7}},
    {7, {7, 11, 2}},
    {5, {5, 9, 0}},
    {9, {9, 0, 4}},
}};

// A melody note placed in seconds from the start of the rendered file, not from the start of the
// star chain.
struct TimedNote {
    double at;
    int midi;
};

// Picks a chord for a stretch of melody: the one holding most of its notes, weighted by length.
const Chord& chooseChord(const std::vector<TimedNote>& mel, size_t from, size_t to, double end,
                         int tonic, const Chord* previous) {
    // Notes from `from` up to but not including `to` are scored against each chord, and the best
    // score wins. The result refers into kChords, so callers may keep its address.
    const Chord* best = &kChords[0];
    double bestScore = -1e9;
    for (const auto& c : kChords) {
        // The tonic chord starts 0.3 ahead. The strict comparison below lets the earlier chord
        // keep a tie.
        double score = (&c == &kChords[0]) ? 0.3 : 0.0;
        // Compares addresses, so `previous` must point into kChords for the bonus for staying on a
        // chord to work.
        if (previous == &c) score += 0.15;
        for (size_t i = from; i < to; ++i) {
            double next = i + 1 < mel.size() ? mel[i + 1].at : end;
            // A note counts for at most one second, and the first of the stretch weighs half as
            // much again. A first note followed 2.4 s later therefore weighs 1.5.
            double w = std::min(1.0, next - mel[i].at) * (i == from ? 1.5 : 1.0);
            // The remainder is negative for notes below the tonic, hence the second step: note 64
            // with tonic 67 gives -3, then 9.
            int pc = ((mel[i].midi - tonic) % 12 + 12) % 12;
            bool in = std::find(c.tones.begin(), c.tones.end(), pc) != c.tones.end();
            // A note outside the chord costs half its weight, so a chord that misses long notes
            // can end up below zero. That is why bestScore starts so low.
            score += in ? w : -0.5 * w;
        }
        if (score > bestScore) {
            bestScore = score;
            best = &c;
        }
    }
    return *best;
}

// Chord tones in the octave below middle C's neighbourhood, inverted to sit near `centre`.
std::vector<int> voiceChord(const Chord& c, int tonic, int centre) {
    std::vector<int> v;
    for (int pc : c.tones) {
        // Starts in 48 to 59, then moves by octaves into centre - 6 to centre + 5. That window is
        // twelve semitones wide, so exactly one octave fits. With tonic 67, centre 57 and the
        // chord on 7, the tones become 62, 54 and 57; they stay in chord order, not pitch order.
        int m = 48 + ((tonic + pc) % 12);
        while (m < centre - 6) m += 12;
        while (m > centre + 5) m -= 12;
        v.push_back(m);
    }
    return v;
}

// A chart rendered so that each note sounds when its key flashes, over soft bass and chords.
Samples renderPianoSong(const PianoSong& song, int tonic) {
    // The chart must hold at least one note and be in time order, since the first and last entries
    // are read directly and the gaps between neighbours serve as note lengths.
    std::vector<TimedNote> mel;
    for (const auto& n : song.notes)
        mel.push_back({song.offset + n.time + kStarFall, noteMidi(n.key)});
    const double end = mel.back().at + 3.0;
    Samples out = silence(end);
    PianoCache tones;
    for (size_t i = 0; i < mel.size(); ++i) {
        double next = i + 1 < mel.size() ? mel[i + 1].at : end;
        // Each note rings 0.6 s into the next, within limits: a gap of 0.5 s gives 1.1 s, and a
        // gap of 3 s is held to 2.6 s.
        double len = std::clamp(next - mel[i].at + 0.6, 0.9, 2.6);
        mixInto(out, tones.get(mel[i].midi, len, 0.95f), mel[i].at, 0.75f);
    }
    // Stretches of about two seconds, each starting on a melody note; the intro is the tonic.
    struct Segment {
        // Times are in seconds; `first` and `last` are a half-open range of melody indexes. An
        // equal pair means the stretch has no melody, as in the intro.
        double from, to;
        size_t first, last;
    };
    std::vector<Segment> segs;
    segs.push_back({0.0, mel[0].at, 0, 0});
    for (size_t i = 0; i < mel.size();) {
        // Starting at i + 1 guarantees progress even when the next note is far away. Notes at 2.0,
        // 2.5, 3.0, 3.5 and 4.0 put the first four in one stretch, and the note at 4.0 opens the
        // next.
        size_t j = i + 1;
        while (j < mel.size() && mel[j].at - mel[i].at < 1.8) ++j;
        segs.push_back({mel[i].at, j < mel.size() ? mel[j].at : end, i, j});
        i = j;
    }
    const Chord* prev = nullptr;
    for (const auto& s : segs) {
        const Chord& c =
            s.first == s.last ? kChords[0] : chooseChord(mel, s.first, s.last, end, tonic, prev);
        // The intro sets this too, so the first melodic stretch favours the tonic by 0.3 + 0.15.
        prev = &c;
        // The bass lies between 40 and 51: anything below 40 goes up an octave. Tonic 67 with the
        // chord on 7 gives 38, then 50.
        int bass = 36 + ((tonic + c.root) % 12);
        if (bass < 40) bass += 12;
        double len = s.to - s.from;
        mixInto(out, tones.get(bass, std::min(len + 0.4, 2.5), 0.7f), s.from, 0.45f);
        auto chord = voiceChord(c, tonic, 57);
        // Chords repeat every half stretch but no faster than every 0.9 s, and none starts in the
        // last 0.3 s, where it would blur into the next chord. A stretch of 2 s gets strikes at 0
        // and 1 s.
        for (double at = s.from; at < s.to - 0.3; at += std::max(0.9, len / 2)) {
            for (size_t k = 0; k < chord.size(); ++k)
                mixInto(out, tones.get(chord[k], 1.2, 0.45f), at + 0.012 * double(k), 0.18f);
        }
    }
    // Late bass or chord tones can make the buffer longer than `end`. Cutting comes before
    // normalising so that a removed tail cannot set the level, and the fade hides the cut.
    trimOrPad(out, toSamples(end));
    normalize(out, 0.85f);
    fadeOut(out, 1.0);
    return out;
}

// The band's backing loop: drums, a plucked bass and piano stabs, 8 bars at 120 bpm, mixed so
// that sounds running past the end continue at the start.
Samples renderBandLoop() {
    const double beat = 0.5;
    const int bars = 8;
    Samples out = silence(beat * 4 * bars);
    // Turns a bar and a beat within it into a sample index: bar 2, beat 1.5 is 9.5 beats, or 4.75
    // s.
    auto at = [&](int bar, double b) { return toSamples((bar * 4 + b) * beat); };
    const int prog[8] = {0, 7, 9, 5, 0, 7, 9, 5};  // C G Am F, twice
    // The drum hits are rendered once and reused in each bar. Separate seeds keep their noise from
    // being identical.
    Samples k = kick(0.28), s = snare(11, 0.9), hc = hihat(21, 0.04), ho = hihat(22, 0.35);
    Samples crash = cymbal(31, 0.6);
    PianoCache keys;
    for (int bar = 0; bar < bars; ++bar) {
        mixLooped(out, k, at(bar, 0), 0.9f);
        mixLooped(out, k, at(bar, 2), 0.85f);
        if (bar % 2 == 1) mixLooped(out, k, at(bar, 2.5), 0.6f);
        mixLooped(out, s, at(bar, 1), 0.6f);
        mixLooped(out, s, at(bar, 3), 0.6f);
        for (int e = 0; e < 8; ++e) {
            // The last eighth of the loop opens the hi-hat. Its ring lasts longer than the quarter
            // second left, so mixLooped carries it over the seam.
            bool open = bar == bars - 1 && e == 7;
            mixLooped(out, open ? ho : hc, at(bar, e * 0.5), e % 2 ? 0.25f : 0.35f);
        }
        int root = 36 + prog[bar];
        // Pairs of beat and semitones above the root. Twice the beat is 0, 3, 4 or 6, below the
        // ten seeds set aside per bar, so no two plucks share a seed.
        const std::pair<double, int> bassLine[] = {{0, 0}, {1.5, 0}, {2, 7}, {3, 12}};
        for (auto [b, iv] : bassLine)
            mixLooped(out, pluck(midiHz(root + iv), 0.6, uint64_t(bar * 10 + b * 2)), at(bar, b),
                      0.55f);
        const Chord* c = &kChords[0];
        for (const auto& ch : kChords)
            if (ch.root == prog[bar]) c = &ch;
        auto tones = voiceChord(*c, 0, 62);
        for (double b : {0.5, 1.5, 2.5, 3.5})
            for (int t : tones) mixLooped(out, keys.get(t, 0.35, 0.5f), at(bar, b), 0.16f);
    }
    mixLooped(out, crash, 0, 0.35f);
    // There is no fade or trim here: either would break the seam between the end and the start.
    normalize(out, 0.85f);
    return out;
}

// The menu's tune: a bell melody over arpeggiated piano and bass, 8 bars at 120 bpm, seamless.
Samples renderMenuTune() {
    const double beat = 0.5;
    const int bars = 8;
    Samples out = silence(beat * 4 * bars);
    auto at = [&](int bar, double b) { return toSamples((bar * 4 + b) * beat); };
    const int prog[8] = {0, 5, 7, 0, 9, 5, 7, 0};  // C F G C Am F G C
    // (midi, beats) per bar; 0 is a rest.
    const std::vector<std::vector<std::pair<int, double>>> melody = {
        {{64, 1}, {67, 1}, {72, 1}, {67, 1}}, {{69, 1}, {72, 1}, {69, 1}, {65, 1}},
        {{67, 1}, {71, 1}, {74, 1}, {71, 1}}, {{72, 2}, {67, 2}},
        {{69, 1}, {72, 1}, {76, 1}, {72, 1}}, {{77, 1}, {76, 1}, {74, 1}, {72, 1}},
        {{71, 1}, {74, 1}, {71, 1}, {67, 1}}, {{72, 3}, {0, 1}},
    };
    PianoCache keys;
    for (int bar = 0; bar < bars; ++bar) {
        // Counts beats within the bar. The lengths in each row of the table add up to 4, so the
        // melody stays in step with the accompaniment.
        double b = 0;
        for (auto [m, len] : melody[size_t(bar)]) {
            // The bell doubles the piano an octave higher. A rest plays neither but still moves b
            // forward below.
            if (m) mixLooped(out, bell(midiHz(m + 12), 1.4, 0.6f), at(bar, b), 0.32f);
            if (m) mixLooped(out, keys.get(m, len * beat + 0.5, 0.8f), at(bar, b), 0.35f);
            b += len;
        }
        const Chord* c = &kChords[0];
        for (const auto& ch : kChords)
            if (ch.root == prog[bar]) c = &ch;
        auto tones = voiceChord(*c, 0, 58);
        for (int e = 0; e < 8; ++e)
            mixLooped(out, keys.get(tones[size_t(e % 3)], 0.6, 0.5f), at(bar, e * 0.5), 0.14f);
        int root = 36 + prog[bar];
        // Of the four roots used, only C at 36 is under the limit, so it moves to 48 while F, G
        // and A stay at 41, 43 and 45.
        if (root < 40) root += 12;
        mixLooped(out, keys.get(root, 1.0, 0.7f), at(bar, 0), 0.4f);
        mixLooped(out, keys.get(root + 7, 1.0, 0.6f), at(bar, 2), 0.3f);
        mixLooped(out, hihat(uint64_t(100 + bar), 0.03), at(bar, 1), 0.08f);
        mixLooped(out, hihat(uint64_t(200 + bar), 0.03), at(bar, 3), 0.08f);
    }
    normalize(out, 0.8f);
    return out;
}

// --- effects ----------------------------------------------------------------------------------

Samples backBlip() {
    // The second click starts 0.01 s before the first ends and lies a fifth lower (990 / 660 =
    // 1.5). mixInto lengthens the buffer to 0.22 s to hold it.
    Samples out = click(990, 0.09);
    mixInto(out, click(660, 0.14), 0.08);
    normalize(out, 0.8f);
    return out;
}

// Two pairs of knocks, the second pair quieter. The last begins at 1.0 s and lasts 0.25 s, so it
// fits in the 1.3 s buffer.
Samples woodenPlates() {
    Samples out = silence(1.3);
    mixInto(out, woodKnock(520, 1), 0.0);
    mixInto(out, woodKnock(430, 2), 0.12, 0.8f);
    mixInto(out, woodKnock(610, 3), 0.9, 0.6f);
    mixInto(out, woodKnock(560, 4), 1.0, 0.5f);
    normalize(out, 0.8f);
    return out;
}

// The sweep starts after 0.4 s of silence and makes the buffer 1.7 s long.
Samples curtain() {
    Samples out = silence(0.4);
    mixInto(out, swish(1.3, 5), 0.4);
    return out;
}

Samples countdown() {
    Samples out = silence(2.4);
    for (int i = 0; i < 3; ++i) mixInto(out, beep(880, 0.18), i * 1.0);
    return out;
}

// A rising C major arpeggio, its notes 80 ms apart. The last one ends at 0.24 + 1.1 = 1.34 s,
// inside the buffer.
Samples rightChime() {
    Samples out = silence(1.4);
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i) mixInto(out, bell(midiHz(notes[i]), 1.1, 0.7f), i * 0.08, 0.5f);
    trimOrPad(out, toSamples(1.4));
    normalize(out, 0.8f);
    fadeOut(out, 0.2);
    return out;
}

}  // namespace

void generateSounds(Pack& pack, TaskPool& pool) {
    Pack* p = &pack;

    // Songs and the memory game's notes are the longest jobs: queue them first.
    const auto& pianos = pianoSongs();
    // Matched to the songs by index, so a song added to the table needs its tonic here as well.
    const int tonics[3] = {67, 67, 60};  // G, G and C major
    for (size_t i = 0; i < pianos.size(); ++i)
        pool.run(pianos[i].file, [p, song = &pianos[i], tonic = tonics[i]] {
            writeMp3(*p, song->file, renderPianoSong(*song, tonic), 96);
        });

    const auto& songs = memorySongs();
    for (size_t s = 0; s < songs.size(); ++s)
        for (int inst = 1; inst <= 2; ++inst)
            pool.run("memory notes " + std::string(songs[s].folder), [p, inst, sp = &songs[s]] {
                const auto& song = *sp;
                const auto& durations = inst == 1 ? song.strings : song.wind;
                std::string dir = std::string("SimonGame/Musicas/") + song.folder +
                                  (inst == 1 ? "/Cordas" : "/Sopro") + "/mp3/";
                // Durations and keys run in parallel: each duration needs a key at the same index.
                // File numbers start at 1, so k = 0 writes Nota1.mp3.
                for (size_t k = 0; k < durations.size(); ++k) {
                    std::string path = dir + "Nota" + std::to_string(k + 1) + ".mp3";
                    double hz = midiHz(keyDigitMidi(song.keys[k]));
                    Samples s = inst == 1 ? strings(hz, durations[k])
                                          : wind(hz, durations[k], seedFor(path));
                    trimOrPad(s, toSamples(durations[k]));
                    writeMp3(*p, path, s, 64);
                }
            });

    pool.run("band loop", [p] { writeMp3(*p, "Jogo02/loop_jogo_2.mp3", renderBandLoop(), 112); });
    // The tune is rendered once and encoded twice, so both formats hold the same samples.
    pool.run("menu tune", [p] {
        Samples tune = renderMenuTune();
        writeOgg(*p, "audio_fundo.ogg", tune);
        writeMp3(*p, "audio_fundo.mp3", tune, 112);
    });

    // Guitar: strings "1" (high E) to "6" (low E), frets 0 to 5.
    const int open[6] = {64, 59, 55, 50, 45, 40};
    // The open pitch is copied into the job because the local array is gone once this function
    // returns. String 5, fret 3 is 45 + 3 = 48.
    for (int str = 1; str <= 6; ++str)
        pool.run("guitar string " + std::to_string(str), [p, str, openMidi = open[str - 1]] {
            for (int fret = 0; fret <= 5; ++fret) {
                std::string path =
                    "guitar/" + std::to_string(str) + "_" + std::to_string(fret) + ".mp3";
                writeMp3(*p, path, pluck(midiHz(openMidi + fret), 2.5, seedFor(path)), 96);
            }
        });

    // Piano keys at the pack's root.
    for (const auto& n : noteNames()) {
        std::string name = n.name;
        int midi = n.midi;
        pool.run("piano key " + name,
                 [p, name, midi] { writeOgg(*p, name + ".ogg", piano(midiHz(midi), 1.5)); });
    }

    // Drum pads: a short stroke and a long one (a roll or a long ring).
    pool.run("drums", [p] {
        // In the rolls, the stroke index feeds the seed, so snare and tom strokes differ in their
        // noise. Each tom stroke is also 8 Hz lower than the one before.
        writeOgg(*p, "dram/bumbo.ogg", kick(0.3));
        writeOgg(*p, "dram/bumbo_.ogg",
                 roll(
                     4, 0.13, [](int) { return kick(0.3); }, 1.2));
        writeOgg(*p, "dram/caixa.ogg", snare(41));
        writeOgg(*p, "dram/caixa_.ogg",
                 roll(
                     18, 0.055, [](int i) { return snare(uint64_t(42 + i), 0.8f); }, 0.4));
        writeOgg(*p, "dram/chimbal.ogg", hihat(51, 0.045));
        writeOgg(*p, "dram/chimbal_.ogg", hihat(52, 0.5));
        writeOgg(*p, "dram/tom.ogg", tom(140, 61));
        writeOgg(*p, "dram/tom_.ogg",
                 roll(
                     6, 0.11, [](int i) { return tom(160 - 8 * i, uint64_t(62 + i)); }, 1.8));
        writeOgg(*p, "dram/prato.ogg", cymbal(71, 0.45));
        writeOgg(*p, "dram/prato_.ogg", cymbal(72, 1.4));
    });

    pool.run("effects", [p] {
        Samples bt = click(1300, 0.08);
        writeOgg(*p, "Effect/bt.ogg", bt);
        writeMp3(*p, "Effect/bt.mp3", bt);
        Samples back = backBlip();
        writeOgg(*p, "Effect/voltar.ogg", back);
        writeMp3(*p, "Effect/voltar.mp3", back);
        Samples plates = woodenPlates();
        writeOgg(*p, "Effect/placas.ogg", plates);
        writeMp3(*p, "Effect/placas.mp3", plates);
        writeOgg(*p, "Effect/cortina.ogg", curtain());
        writeOgg(*p, "Effect/countdown.ogg", countdown());
        writeMp3(*p, "Instruments/RightSequence.mp3", rightChime());
        writeMp3(*p, "Instruments/WrongSequence.mp3", buzzer(0.45));
        writeOgg(*p, "Sons/Mipo_Trem.ogg", whistle(1.4, 81));
        writeOgg(*p, "Sons/Mipo_Trem_clique.ogg", woodKnock(1700, 82));
    });
    pool.run("applause", [p] { writeMp3(*p, "SimonGame/Sound/Applause.mp3", applause(3.5, 91)); });

    // The mascot's note names and spoken lines.
    struct Line {
        // The path's extension selects the encoder. The syllable count and base note serve the
        // sung fallback.
        const char* path;
        const char* text;
        int syllables;
        int midi;
    };
    // Static because the jobs below capture references to these entries and may run after this
    // function has returned.
    static const Line lines[] = {
        {"Mipo/do.ogg", "dó", 1, 60},
        {"Mipo/re.ogg", "ré", 1, 62},
        {"Mipo/mi.ogg", "mi", 1, 64},
        {"Mipo/fa.ogg", "fá", 1, 65},
        {"Mipo/sol.ogg", "sol", 1, 67},
        {"Mipo/la.ogg", "lá", 1, 69},
        {"Mipo/si.ogg", "si", 1, 71},
        {"Mipo/do_2.ogg", "dó", 1, 72},
        {"SimonGame/Sound/AudioParabens.mp3", "Parabéns!", 3, 67},
        {"SimonGame/Sound/AudioMuitoBom.mp3", "Muito bom!", 3, 64},
        {"SimonGame/Sound/AudioContinuePraticando.mp3", "Continue praticando!", 7, 60},
        {"Sons/E_hora_do_show.ogg", "É hora do show!", 5, 67},
        {"Sons/Gravando.ogg", "Gravando!", 3, 64},
    };
    for (const auto& l : lines)
        pool.run(l.path, [p, &l] {
            Samples s = voiceLine(l.text, l.syllables, l.midi);
            std::string path = l.path;
            if (path.ends_with(".mp3"))
                writeMp3(*p, path, s);
            else
                writeOgg(*p, path, s);
        });
}

}  // namespace assetgen
