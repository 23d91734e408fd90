// The level's own forty script rows, in their fixed order, after the world object's: both level
// classes share them ("CTxBasicDominoSet" and "CDominoSet"); member pointers of the container
// convert to those of the concrete level, and the virtual rows answer each level its own way.
#pragma once

#include "TxWorldObjectLuaRows.h"

// clang-format off
#define TX_LEVEL_LUA_ROWS \
    {"GetDominoCount", &CTxBasicDominoSet::LuaLevelGetDominoCount}, \
    {"GetDomino", &CTxBasicDominoSet::LuaLevelGetDomino}, \
    {"GetDominoGroup", &CTxBasicDominoSet::LuaLevelGetDominoGroup}, \
    {"GetWorldObject", &CTxBasicDominoSet::LuaLevelGetWorldObject}, \
    {"GetWorldObjectGroup", &CTxBasicDominoSet::LuaLevelGetWorldObjectGroup}, \
    {"GetCamera", &CTxBasicDominoSet::LuaLevelGetCamera}, \
    {"GetToyBox", &CTxBasicDominoSet::LuaLevelGetToyBox}, \
    {"GetUI", &CTxBasicDominoSet::LuaLevelGetUI}, \
    {"GetUserAction", &CTxBasicDominoSet::LuaLevelGetUserAction}, \
    {"GetElapsedTime", &CTxBasicDominoSet::LuaLevelGetElapsedTime}, \
    {"Log", &CTxBasicDominoSet::LuaLevelLog}, \
    {"ConsoleExecute", &CTxBasicDominoSet::LuaLevelConsoleExecute}, \
    {"GetSpeedMultiplier", &CTxBasicDominoSet::LuaLevelGetSpeedMultiplier}, \
    {"SetSpeedMultiplier", &CTxBasicDominoSet::LuaLevelSetSpeedMultiplier}, \
    {"GetDominoInMotionCount", &CTxBasicDominoSet::LuaLevelGetDominoInMotionCount}, \
    {"GetDominoAtRestCount", &CTxBasicDominoSet::LuaLevelGetDominoAtRestCount}, \
    {"EndGame", &CTxBasicDominoSet::LuaLevelEndGame}, \
    {"EndIntro", &CTxBasicDominoSet::LuaLevelEndIntro}, \
    {"PopUpTextBubble", &CTxBasicDominoSet::LuaLevelPopUpTextBubble}, \
    {"DismissVisibleTextBubble", &CTxBasicDominoSet::LuaLevelDismissVisibleTextBubble}, \
    {"AddUIAnimation", &CTxBasicDominoSet::LuaLevelAddUIAnimation}, \
    {"DismissUIAnimation", &CTxBasicDominoSet::LuaLevelDismissUIAnimation}, \
    {"SetViewOnly", &CTxBasicDominoSet::LuaLevelSetViewOnly}, \
    {"JumpToCheckpoint", &CTxBasicDominoSet::LuaLevelJumpToCheckpoint}, \
    {"JumpToFlyByCamera", &CTxBasicDominoSet::LuaLevelJumpToFlyByCamera}, \
    {"JumpToOverheadView", &CTxBasicDominoSet::LuaLevelJumpToOverheadView}, \
    {"SetCameraFocus", &CTxBasicDominoSet::LuaLevelSetCameraFocus}, \
    {"ReleaseCameraFocus", &CTxBasicDominoSet::LuaLevelReleaseCameraFocus}, \
    {"BeginGameCmd", &CTxBasicDominoSet::LuaLevelBeginGameCmd}, \
    {"CommitGameCmd", &CTxBasicDominoSet::LuaLevelCommitGameCmd}, \
    {"SetTimer", &CTxBasicDominoSet::LuaLevelSetTimer}, \
    {"AddObjective", &CTxBasicDominoSet::LuaLevelAddObjective}, \
    {"GetParrot", &CTxBasicDominoSet::LuaLevelGetParrot}, \
    {"EndSimulation", &CTxBasicDominoSet::LuaLevelEndSimulation}, \
    {"GetProperty", &CTxWorldObject::LuaGetProperty}, \
    {"SetProperty", &CTxWorldObject::LuaSetProperty}, \
    {"GetExecuteActionLoopFlag", &CTxWorldObject::LuaGetExecuteActionLoopFlag}, \
    {"SetExecuteActionLoopFlag", &CTxWorldObject::LuaSetExecuteActionLoopFlag}, \
    {"CalculateWindVelocity", &CTxBasicDominoSet::LuaLevelCalculateWindVelocity}, \
    {"PlaySound", &CTxBasicDominoSet::LuaLevelPlaySound},
// clang-format on
