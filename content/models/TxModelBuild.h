// Builds a model of named parts in the video engine (the headless driver) and saves it with the
// engine's own writer (SaveModel type 5, materials by name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TxModelRecipes.h"

class CZelVideoEngine;

namespace txmodel
{

// The model file's bytes; false with a message when the engine refuses a part.
bool SaveModelBytes(CZelVideoEngine* engine, const std::vector<Part>& parts, std::vector<std::uint8_t>& bytes,
                    std::string& error);

} // namespace txmodel
