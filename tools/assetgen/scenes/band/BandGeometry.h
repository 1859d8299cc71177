#pragma once
// Where the band game's parts sit, shared by its pictures and its layouts. Layout coordinates are
// points, y up, from the parent's bottom-left corner; one picture pixel is one point.

namespace assetgen::band {

// Picture paths.
inline constexpr const char* kBackground = "Jogo02/Background.png";
inline constexpr const char* kRecordBackdrop = "Jogo02/RecordBackdrop.png";
inline constexpr const char* kStageLeft = "Jogo02/StageLeft.png";
inline constexpr const char* kStageRight = "Jogo02/StageRight.png";
inline constexpr const char* kBackButton = "Jogo02/Back.png";
inline constexpr const char* kBackButtonOn = "Jogo02/BackOn.png";
inline constexpr const char* kRecordButton = "Jogo02/Rec.png";
inline constexpr const char* kRecordButtonOn = "Jogo02/RecOn.png";
inline constexpr const char* kKeyboard = "Jogo02/Keyboard.png";
inline constexpr const char* kWhiteKeyOn = "Jogo02/KeyWhiteOn.png";
inline constexpr const char* kBlackKey = "Jogo02/KeyBlack.png";
inline constexpr const char* kBlackKeyOn = "Jogo02/KeyBlackOn.png";
inline constexpr const char* kDrum = "Jogo02/Drum.png";
inline constexpr const char* kGuitar = "Jogo02/Guitar.png";
inline constexpr const char* kStringOn = "Jogo02/StringOn.png";
inline constexpr const char* kMusicOn = "Jogo02/MusicOn.png";
inline constexpr const char* kMusicOff = "Jogo02/MusicOff.png";
inline constexpr const char* kInstrumentButton = "Jogo02/Instrument.png";
inline constexpr const char* kInstrumentButtonOn = "Jogo02/InstrumentOn.png";
inline constexpr const char* kIconKeyboard = "Jogo02/IconKeyboard.png";
inline constexpr const char* kIconDrum = "Jogo02/IconDrum.png";
inline constexpr const char* kIconGuitar = "Jogo02/IconGuitar.png";
inline constexpr const char* kCurtainLeft = "Jogo02/CurtainLeft.png";
inline constexpr const char* kCurtainRight = "Jogo02/CurtainRight.png";
inline constexpr const char* kRecordBack = "Jogo02/RecordBack.png";
inline constexpr const char* kRecordBackOn = "Jogo02/RecordBackOn.png";
inline constexpr const char* kClock = "Jogo02/Clock.png";
inline constexpr const char* kClockMark = "Jogo02/ClockMark.png";
inline constexpr const char* kClockHand = "Jogo02/ClockHand.png";
inline constexpr const char* kNumber3 = "Jogo02/Number3.png";
inline constexpr const char* kNumber2 = "Jogo02/Number2.png";
inline constexpr const char* kNumber1 = "Jogo02/Number1.png";

// The instrument holder: its top edge is the stage floor (the game puts it a quarter below the
// screen), so its lower 100 points are never seen.
inline constexpr int kHolderWidth = 1350, kHolderHeight = 400;

// Keyboard: ten white keys, seven black ones; names are the sound names of the pack.
inline constexpr int kKeyboardWidth = 1140, kKeyboardHeight = 300;
inline constexpr double kKeyboardX = (kHolderWidth - kKeyboardWidth) / 2.0, kKeyboardY = 100;
inline constexpr double kKeyLeft = 20, kWhiteKeyWidth = 110, kKeyBottom = 20, kKeyTop = 280;
inline constexpr double kWhiteKeyHeight = kKeyTop - kKeyBottom;
inline constexpr double kBlackKeyWidth = 66, kBlackKeyHeight = 160;
inline constexpr const char* kWhiteKeyNames[10] = {"do", "re", "mi",   "fa",   "sol",
                                                   "la", "si", "do_2", "re_2", "mi_2"};
inline constexpr const char* kBlackKeyNames[7] = {"do_s", "re_s",  "fa_s", "sol_s",
                                                  "la_s", "do_2s", "re_2s"};
// The white-key boundary each black key sits on.
inline constexpr int kBlackKeySlots[7] = {1, 2, 4, 5, 6, 8, 9};
constexpr double whiteKeyCentreX(int i) {
    return kKeyLeft + kWhiteKeyWidth * (i + 0.5);
}
constexpr double blackKeyCentreX(int i) {
    return kKeyLeft + kWhiteKeyWidth * kBlackKeySlots[i];
}

// Drum: five round pads, centre and radius in the drum's coordinates.
inline constexpr int kDrumWidth = 1000, kDrumHeight = 300;
inline constexpr double kDrumX = (kHolderWidth - kDrumWidth) / 2.0, kDrumY = 100;
struct Pad {
    const char* name;
    double x, y, r;
    unsigned colour;
};
inline constexpr Pad kPads[5] = {{"bumbo", 500, 125, 112, 0xD35400},
                                 {"caixa", 300, 140, 80, 0x2E86C1},
                                 {"chimbal", 110, 200, 72, 0xD4AC0D},
                                 {"tom", 700, 140, 80, 0x28B463},
                                 {"prato", 890, 200, 78, 0xCA6F1E}};

// Guitar lying on its back, head to the left: six strings "1" (top sound, lowest on screen) to
// "6"; each string has fret areas 1..6 along the neck and area 0 over the body.
inline constexpr int kGuitarWidth = 1240, kGuitarHeight = 300;
inline constexpr double kGuitarX = (kHolderWidth - kGuitarWidth) / 2.0, kGuitarY = 100;
inline constexpr double kStringX0 = 90, kStringX1 = 1170, kStringHeight = 36;
inline constexpr double kNutX = 110, kFretWidth = 120, kBridgeX = 1150;
constexpr double stringY(int s) {
    return 60 + kStringHeight * (s - 1);
}
struct FretArea {
    double x0, x1;
};
constexpr FretArea fretArea(int i) {
    return i == 0 ? FretArea{kNutX + 6 * kFretWidth, kBridgeX}
                  : FretArea{kNutX + (i - 1) * kFretWidth, kNutX + i * kFretWidth};
}

// The boys: a node standing on its bottom centre.
inline constexpr int kBoyWidth = 180, kBoyHeight = 330;

}  // namespace assetgen::band
