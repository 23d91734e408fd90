// The three built-in Lua scripts every level state begins with (8-bit text, CR LF line ends,
// each ending with a line break), found by their TEXT resource numbers.
#pragma once

#include "zelString.h"

enum ETxBuiltInScript : int
{
    TX_TEXT_MATRIX_FUNCTIONS = 165,
    TX_TEXT_GEOMETRY_FUNCTIONS = 166,
    TX_TEXT_DEFINITIONS = 167,
};

// The script's text; empty for any other number.
CZelString TxLoadBuiltInScript(int resourceId);
