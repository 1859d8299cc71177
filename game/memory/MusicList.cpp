#include "game/memory/MusicList.h"

#include <cstddef>
#include <cstdio>

namespace {

struct SongTable {
    const char* folder;
    const char* stars;
    std::vector<float> strings;
    std::vector<float> wind;
};

const std::array<SongTable, 6>& tables() {
    static const std::array<SongTable, 6> t = {{
        {"QuantosDiasTemOmes",
         "234454335343412",
         {0.792f, 0.696f, 0.648f, 0.720f, 0.720f, 0.696f, 0.672f, 0.672f, 0.768f, 0.624f, 0.648f,
          0.744f, 0.744f, 0.720f, 1.704f},
         {0.792f, 0.624f, 0.720f, 0.792f, 0.672f, 0.696f, 0.600f, 0.696f, 0.816f, 0.624f, 0.792f,
          0.696f, 0.576f, 0.792f, 1.560f}},
        {"LaNaPonteDaVinhaca",
         "123154315431221123154315431225",
         {0.456f, 0.408f, 0.624f, 0.720f, 0.696f, 0.624f, 0.696f, 0.744f, 0.648f, 0.744f,
          0.696f, 0.744f, 0.696f, 0.696f, 1.776f, 0.624f, 0.360f, 0.672f, 0.720f, 0.624f,
          0.720f, 0.744f, 0.720f, 0.720f, 0.624f, 0.720f, 0.720f, 0.648f, 0.744f, 2.064f},
         {0.456f, 0.432f, 0.624f, 0.672f, 0.696f, 0.696f, 0.744f, 0.672f, 0.744f, 0.672f,
          0.744f, 0.696f, 0.720f, 0.720f, 1.656f, 0.768f, 0.384f, 0.648f, 0.696f, 0.672f,
          0.672f, 0.768f, 0.696f, 0.720f, 0.600f, 0.792f, 0.672f, 0.672f, 0.768f, 1.584f}},
        {"ADancaDaCarranquinha",
         "14444133333343211222213333335433",
         {0.696f, 0.408f, 0.624f, 0.384f, 0.648f, 0.600f, 0.768f, 1.104f, 0.744f, 0.408f, 0.648f,
          0.480f, 0.672f, 0.720f, 0.672f, 1.104f, 0.936f, 0.408f, 0.624f, 0.408f, 0.648f, 0.696f,
          0.816f, 1.080f, 1.008f, 0.432f, 0.648f, 0.432f, 0.600f, 0.672f, 0.744f, 0.864f},
         {0.672f, 0.432f, 0.624f, 0.456f, 0.720f, 0.672f, 0.624f, 1.128f, 1.008f, 0.432f, 0.600f,
          0.432f, 0.624f, 0.696f, 0.744f, 0.840f, 0.816f, 0.432f, 0.600f, 0.456f, 0.672f, 0.672f,
          0.696f, 1.008f, 0.744f, 0.456f, 0.624f, 0.408f, 0.576f, 0.768f, 0.768f, 1.104f}},
        {"Atche",
         "4413543222215432244135432222154322",
         {1.104f, 0.456f, 1.320f, 1.104f, 0.432f, 1.056f, 1.272f, 1.368f, 1.240f,
          1.292f, 1.216f, 1.196f, 1.536f, 1.568f, 1.320f, 1.392f, 2.040f, 1.416f,
          0.432f, 1.320f, 1.032f, 0.432f, 1.054f, 1.344f, 1.416f, 1.464f, 1.440f,
          1.368f, 1.248f, 1.680f, 1.440f, 1.344f, 1.392f, 1.584f},
         {1.104f, 0.456f, 1.320f, 1.104f, 0.432f, 1.056f, 1.272f, 1.368f, 1.440f,
          1.392f, 1.416f, 1.296f, 1.752f, 1.368f, 1.320f, 1.392f, 2.040f, 1.416f,
          0.432f, 1.320f, 1.032f, 0.408f, 0.984f, 1.344f, 1.416f, 1.464f, 1.440f,
          1.368f, 1.248f, 1.680f, 1.440f, 1.344f, 1.392f, 1.584f}},
        {"NestaRua",
         "3355321254313355434354322335443213221254343212233544321322125434321",
         {0.692f, 0.720f, 0.696f, 0.720f, 0.696f, 0.720f, 0.720f, 0.672f, 0.840f, 0.576f,
          1.392f, 1.344f, 0.672f, 0.720f, 0.720f, 0.744f, 0.648f, 0.672f, 0.744f, 0.720f,
          0.672f, 0.744f, 2.880f, 0.816f, 0.792f, 0.672f, 0.696f, 0.696f, 0.672f, 0.744f,
          0.672f, 0.696f, 0.744f, 1.320f, 1.488f, 0.720f, 0.696f, 1.296f, 0.696f, 0.672f,
          0.720f, 0.672f, 0.672f, 0.744f, 4.240f, 0.768f, 0.672f, 0.672f, 0.696f, 0.720f,
          0.672f, 0.768f, 0.672f, 0.744f, 0.720f, 1.296f, 1.488f, 0.720f, 0.672f, 1.200f,
          0.768f, 0.816f, 0.696f, 0.672f, 0.720f, 0.720f, 2.976f},
         {0.692f, 0.720f, 0.696f, 0.720f, 0.696f, 0.720f, 0.720f, 0.672f, 0.840f, 0.576f,
          1.392f, 1.344f, 0.672f, 0.720f, 0.720f, 0.744f, 0.648f, 0.672f, 0.744f, 0.720f,
          0.672f, 0.744f, 2.880f, 0.816f, 0.792f, 0.672f, 0.696f, 0.696f, 0.672f, 0.744f,
          0.672f, 0.696f, 0.744f, 1.320f, 1.488f, 0.720f, 0.696f, 1.296f, 0.696f, 0.672f,
          0.720f, 0.672f, 0.672f, 0.744f, 3.024f, 0.768f, 0.672f, 0.672f, 0.696f, 0.720f,
          0.672f, 0.768f, 0.672f, 0.744f, 0.720f, 1.296f, 1.488f, 0.720f, 0.672f, 1.200f,
          0.768f, 0.816f, 0.696f, 0.672f, 0.720f, 0.720f, 2.976f}},
        {"Condessa",
         "1231543133354321122234533335432112223425431333543211222345333354432211",
         {0.432f, 0.384f, 0.648f, 0.696f, 0.720f, 0.696f, 0.672f, 0.720f, 0.384f, 0.336f,
          0.432f, 0.408f, 1.056f, 0.408f, 0.696f, 0.360f, 0.408f, 0.672f, 0.840f, 0.720f,
          0.384f, 1.344f, 1.296f, 1.440f, 0.408f, 0.360f, 0.384f, 0.432f, 0.984f, 0.432f,
          0.696f, 0.312f, 0.456f, 0.648f, 0.960f, 0.432f, 0.432f, 0.624f, 0.696f, 0.744f,
          0.672f, 0.744f, 0.672f, 0.360f, 0.384f, 0.408f, 0.408f, 0.672f, 0.744f, 0.768f,
          0.408f, 0.408f, 0.648f, 0.984f, 0.696f, 0.408f, 1.320f, 1.320f, 1.368f, 0.384f,
          0.408f, 0.384f, 0.408f, 0.984f, 0.432f, 0.720f, 0.384f, 0.408f, 0.672f, 0.696f},
         {0.432f, 0.384f, 0.648f, 0.696f, 0.720f, 0.696f, 0.672f, 0.720f, 0.384f, 0.336f,
          0.432f, 0.408f, 1.056f, 0.408f, 0.696f, 0.360f, 0.408f, 0.672f, 0.840f, 0.720f,
          0.384f, 1.344f, 1.296f, 1.440f, 0.408f, 0.360f, 0.384f, 0.432f, 0.984f, 0.432f,
          0.696f, 0.312f, 0.456f, 0.648f, 0.960f, 0.432f, 0.432f, 0.624f, 0.696f, 0.744f,
          0.672f, 0.744f, 0.672f, 0.360f, 0.384f, 0.408f, 0.408f, 0.672f, 0.744f, 0.768f,
          0.408f, 0.408f, 0.648f, 0.984f, 0.696f, 0.408f, 1.320f, 1.320f, 1.368f, 0.384f,
          0.408f, 0.384f, 0.408f, 0.984f, 0.432f, 0.720f, 0.384f, 0.408f, 0.672f, 0.696f}},
    }};
    return t;
}

bool valid(int song, int instrument) {
    return song >= 1 && song <= memory::kSongs && (instrument == 1 || instrument == 2);
}

}  // namespace

void MusicList::init() {
    for (int song = 1; song <= memory::kSongs; ++song) {
        const SongTable& t = tables()[song - 1];
        for (int instrument = 1; instrument <= 2; ++instrument) {
            const std::vector<float>& times = instrument == 1 ? t.strings : t.wind;
            std::vector<SoundNoteaa>& list = lists_[(song - 1) * 2 + (instrument - 1)];
            list.clear();
            for (size_t i = 0; i < times.size() && t.stars[i]; ++i)
                list.emplace_back(t.stars[i] - '0', times[i], static_cast<int>(i) + 1);
        }
    }
}

std::vector<SoundNoteaa> MusicList::getMusica(int song, int instrument) const {
    if (!valid(song, instrument)) return {};
    return lists_[(song - 1) * 2 + (instrument - 1)];
}

namespace memory {

int noteCount(int song) {
    if (song < 1 || song > kSongs) return 0;
    return static_cast<int>(tables()[song - 1].strings.size());
}

std::string noteFile(int song, int instrument, int sound) {
    if (!valid(song, instrument) || sound < 1 || sound > noteCount(song)) return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "SimonGame/Musicas/%s/%s/mp3/Nota%d.mp3",
                  tables()[song - 1].folder, instrument == 1 ? "Cordas" : "Sopro", sound);
    return buf;
}

}  // namespace memory
