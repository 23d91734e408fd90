// The generated models: each a list of named parts (one subdivision each) with their look, made
// by a recipe under src/models/ and saved by the video engine itself (TxModelBuild.h).
#pragma once

#include <string>
#include <vector>

#include "TxModelKit.h"

namespace txmodel
{

// How a part is drawn: its state node's colour, lighting and material. A material is named, not
// embedded: the game loads it first under that name.
struct Look
{
    float r = 1, g = 1, b = 1, a = 1;
    std::string material;
    bool lit = true;
};

struct Part
{
    std::string name;
    Mesh mesh;
    Look look;
};

struct ModelRecipe
{
    std::string module; // the catalogue's module column
    unsigned id = 0;    // MESH number
    std::vector<Part> (*make)() = nullptr;
};

// Every recipe, in catalogue order of module then number.
std::vector<ModelRecipe> AllModelRecipes();

// The recipe files' lists (src/models/*.cpp).
void AddMarkerModels(std::vector<ModelRecipe>& to);
void AddTrackModels(std::vector<ModelRecipe>& to);
void AddInterfaceModels(std::vector<ModelRecipe>& to);
void AddSceneModels(std::vector<ModelRecipe>& to);
void AddToolModels(std::vector<ModelRecipe>& to);

// Moves every part so that the union of their bounds is centred on the origin.
void CentreParts(std::vector<Part>& parts);

} // namespace txmodel
