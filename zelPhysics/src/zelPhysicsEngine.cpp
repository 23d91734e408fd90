/*
 * Defines the engine's constructor and destructor out of line, both defaulted.
 */
#include "zelPhysicsEngine.h"

CZelPhysicsEngine::CZelPhysicsEngine() = default;

CZelPhysicsEngine::~CZelPhysicsEngine() = default;
