// What the menu-room screens share: finding the main menu, the self player's profile, the light
// factors that dim the room, and the two dark bars with a title panel over the room.
#pragma once

#include "TxgMainMenu.h"
#include "zelMathTypes.h"

class CTxoPlayerProfile;
class CZelGameModule;
class CZelVContext;
class CZelVMaterial;

// The "MainMenu" screen of the screen's game engine, or null.
CTxgMainMenu* TxFindMainMenu(CZelGameModule* screen);
// The self player's profile, or null.
CTxoPlayerProfile* TxMenuRoomProfile(CZelGameModule* screen);
// The context's global ambient, diffuse and specular factors all (f, f, f, 1).
void TxSetRoomLightFactor(CZelVContext* context, float f);
// Bars (-1, 0.8)-(1, 1) and (-1, -1)-(1, -0.8) in half-transparent black, then the title panel in
// white over the rectangle, at depth 0, in device coordinates.
void TxRenderMenuRoomHeader(CTxgBase* screen, CZelVMaterial* title, const VRectangle& titleRect);
// A best time in ms as "%02d:%02d.%03d" (minutes, seconds, milliseconds).
CZelString TxFormatBestTime(ZELDWORD ms);
// A best time in ms as "%dm %02ds" (minutes, seconds).
CZelString TxFormatShortTime(ZELDWORD ms);
