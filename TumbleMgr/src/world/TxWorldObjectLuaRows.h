// The script rows every world-object class shares, in their fixed order ("Log" to
// "RemoveFromAutoToppleCam"): a class's method table starts with them and appends its own.
// Member pointers of CTxWorldObject convert to those of a derived class, so one list serves all.
#pragma once

// clang-format off
#define TX_WORLD_OBJECT_LUA_ROWS \
    {"Log", &CTxWorldObject::LuaLog}, \
    {"GetID", &CTxWorldObject::LuaGetID}, \
    {"GetName", &CTxWorldObject::LuaGetName}, \
    {"GetDominoSet", &CTxWorldObject::LuaGetDominoSet}, \
    {"GetToppleState", &CTxWorldObject::LuaGetToppleState}, \
    {"IsDomino", &CTxWorldObject::LuaIsDomino}, \
    {"GetAllowStacking", &CTxWorldObject::LuaGetAllowStacking}, \
    {"SetAllowStacking", &CTxWorldObject::LuaSetAllowStacking}, \
    {"GetViewOnly", &CTxWorldObject::LuaGetViewOnly}, \
    {"SetViewOnly", &CTxWorldObject::LuaSetViewOnly}, \
    {"Freeze", &CTxWorldObject::LuaFreeze}, \
    {"Unfreeze", &CTxWorldObject::LuaUnfreeze}, \
    {"Transform", &CTxWorldObject::LuaTransform}, \
    {"TransformAboutObject", &CTxWorldObject::LuaTransformAboutObject}, \
    {"TextureTransform", &CTxWorldObject::LuaTextureTransform}, \
    {"Translate", &CTxWorldObject::LuaTranslate}, \
    {"Rotate", &CTxWorldObject::LuaRotate}, \
    {"Scale", &CTxWorldObject::LuaScale}, \
    {"GetMatrix", &CTxWorldObject::LuaGetMatrix}, \
    {"SetMatrix", &CTxWorldObject::LuaSetMatrix}, \
    {"GetCenter", &CTxWorldObject::LuaGetCenter}, \
    {"GetForwardDirection", &CTxWorldObject::LuaGetForwardDirection}, \
    {"GetUpDirection", &CTxWorldObject::LuaGetUpDirection}, \
    {"GetBounds", &CTxWorldObject::LuaGetBounds}, \
    {"ApplyImpulse", &CTxWorldObject::LuaApplyImpulse}, \
    {"GetProperty", &CTxWorldObject::LuaGetProperty}, \
    {"SetProperty", &CTxWorldObject::LuaSetProperty}, \
    {"PhysicsEnable", &CTxWorldObject::LuaPhysicsEnable}, \
    {"PhysicsDisable", &CTxWorldObject::LuaPhysicsDisable}, \
    {"GetFrozen", &CTxWorldObject::LuaGetFrozen}, \
    {"SetFrozen", &CTxWorldObject::LuaSetFrozen}, \
    {"LuaDefCmdBtnDown", &CTxWorldObject::LuaDefCmdBtnDown}, \
    {"GetVelocity", &CTxWorldObject::LuaGetVelocity}, \
    {"GetVelocityMagnitude", &CTxWorldObject::LuaGetVelocityMagnitude}, \
    {"GetOmega", &CTxWorldObject::LuaGetOmega}, \
    {"GetOmegaMagnitude", &CTxWorldObject::LuaGetOmegaMagnitude}, \
    {"GetExecuteActionLoopFlag", &CTxWorldObject::LuaGetExecuteActionLoopFlag}, \
    {"SetExecuteActionLoopFlag", &CTxWorldObject::LuaSetExecuteActionLoopFlag}, \
    {"SetVelocity", &CTxWorldObject::LuaSetVelocity}, \
    {"SetOmega", &CTxWorldObject::LuaSetOmega}, \
    {"RndNum", &CTxWorldObject::LuaRndNum}, \
    {"SetTimer", &CTxWorldObject::LuaSetTimer}, \
    {"GetToyBoxItemSourceID", &CTxWorldObject::LuaGetToyBoxItemSourceID}, \
    {"GetGroup", &CTxWorldObject::LuaGetGroup}, \
    {"SetGroup", &CTxWorldObject::LuaSetGroup}, \
    {"PlaySound", &CTxWorldObject::LuaPlaySound}, \
    {"GetIsLaserEndContact", &CTxWorldObject::LuaGetIsLaserEndContact}, \
    {"SetWindVector", &CTxWorldObject::LuaSetWindVector}, \
    {"SetLaserBehavior", &CTxWorldObject::LuaSetLaserBehavior}, \
    {"GetDistanceFromObject", &CTxWorldObject::LuaGetDistanceFromObject}, \
    {"GetDirectionTowardObject", &CTxWorldObject::LuaGetDirectionTowardObject}, \
    {"IsInPoweredCircuit", &CTxWorldObject::LuaIsInPoweredCircuit}, \
    {"GetTimeInMotion", &CTxWorldObject::LuaGetTimeInMotion}, \
    {"AddToAutoToppleCam", &CTxWorldObject::LuaAddToAutoToppleCam}, \
    {"RemoveFromAutoToppleCam", &CTxWorldObject::LuaRemoveFromAutoToppleCam},
// clang-format on
