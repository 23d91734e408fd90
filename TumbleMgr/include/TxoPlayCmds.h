// The game commands the player's building posts to the main-play screen, which executes them on
// its next frame: moving and turning objects in hand, placing a toy, returning objects to the toy
// box. Each carries a game-command payload naming what it acts on.
#pragma once

constexpr long TXO_CMD_MOVE_OBJECTS = 21;
constexpr long TXO_CMD_TURN_OBJECTS = 22;
constexpr long TXO_CMD_PLACE_TOY = 33;
constexpr long TXO_CMD_RETURN_TO_TOY_BOX = 61;
