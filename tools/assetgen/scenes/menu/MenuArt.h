#pragma once
// The main menu's art: where the train, the ground and the trees meet, shared by the pictures and
// the layout files so that the parts line up.
#include <cmath>

#include "tools/assetgen/kit/Image.h"
#include "tools/assetgen/kit/Pack.h"

namespace assetgen::menu {

constexpr float kWinW = 1350, kWinH = 768;

// The ground node: its height H_g puts the turning centre at y = -0.6 H_g. The disc picture is a
// child, much larger than the node, so that the ring of trees (standing 1.8 tree heights out from
// the centre) has its feet hidden behind the ground's rim.
constexpr float kGroundNode = 700;
constexpr float kGroundCentreY = -0.6f * kGroundNode;
constexpr int kGroundPicture = 1760;
constexpr float kGroundRadius = 872;  // grass edge; tufts reach a little further
// The track: the wheels of every wagon stand on this circle around the ground's centre. It is
// inside the rim, so that the third wagon, two places behind the first, is still on screen.
constexpr float kTrack = 690;

// Bodies of the locomotive and the first two wagons, in points (= picture pixels).
constexpr float kTramW = 340, kTramH = 250;
constexpr float kWagonW = 300, kWagonH = 220;
constexpr int kTrainWheel = 64;  // "Menu/roda_trem.png"
constexpr float kTrainWheelR = 29;

// The third wagon's picture: drawn tilted by the angle between the two wheel places it is given
// in the scene (its wheels are children at fixed points of it), so it sits on the track one
// place behind the second wagon.
constexpr int kWagon3W = 720, kWagon3H = 500;
constexpr float kWagon3Scale = kWinW * 0.00036f;
constexpr float kWheel1X = kWinW * 0.4f, kWheel1Y = kWinH * 0.105f;
constexpr float kWheel2X = kWinW * 0.15f, kWheel2Y = kWinH * 0.29f;
constexpr float kGrilleX = kWinW * 0.28f, kGrilleY = kWinH * 0.227f;
constexpr int kWheel = 96;  // "Menu/roda.png"
constexpr float kWheelR = 46;
constexpr float kWheelScale = 1.05f;
// Tilt of the third wagon, degrees clockwise.
inline float wagon3Tilt() {
    return float(std::atan2(kWheel2Y - kWheel1Y, kWheel1X - kWheel2X) * 180.0 / M_PI);
}

// Pictures.
Image sky();  // "Menu/Ceu.png": the sky and, at its left, the upright strip of a cloud
Image logo();
Image infoButton(bool pressed);
Image staffButton();
Image shareButton();
Image sparkles();  // "Menu/botao.png": four stars at fixed rectangles
Image trees();     // "Menu/arvore.png": two groves at fixed rectangles
Image ground();
Image trainWheel();
Image locomotive();
Image mascotInCabin();
Image whistle();
Image puff();
Image pianoWagon();
Image drumWagon();
Image songWagon();  // "Menu/vagao3.png", tilted
Image wheel();      // "Menu/roda.png"
Image grille();     // "Menu/grade_madeira.png", tilted

// src drawn into a new w x h canvas turned clockwise by deg around srcPivot, which lands on
// dstPivot (picture pixels, y down).
Image rotated(const Image& src, float srcPx, float srcPy, int w, int h, float dstPx, float dstPy,
              float deg);

}  // namespace assetgen::menu
