/*
 * Collects the recipes of five add functions into one list ordered by module and number, and
 * shifts a model's parts together to centre them.
 */
#include "TxModelRecipes.h"

#include <algorithm>
#include <tuple>

namespace txmodel
{

std::vector<ModelRecipe> AllModelRecipes()
{
    std::vector<ModelRecipe> recipes;
    AddMarkerModels(recipes);
    AddTrackModels(recipes);
    AddInterfaceModels(recipes);
    AddSceneModels(recipes);
    AddToolModels(recipes);
    std::sort(recipes.begin(), recipes.end(), [](const ModelRecipe& a, const ModelRecipe& b) {
        return std::tie(a.module, a.id) < std::tie(b.module, b.id);
    });
    return recipes;
}

void CentreParts(std::vector<Part>& parts)
{
    // The first part replaces these zeros outright; otherwise the origin would count as part of
    // the union.
    Vec3 low{}, high{};
    bool first = true;
    for (const Part& part : parts)
    {
        Vec3 a, b;
        part.mesh.Bounds(a, b);
        low = first ? a : Vec3{std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z)};
        high = first ? b : Vec3{std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z)};
        first = false;
    }
    // Bounds of 1 to 5 on an axis give -3.
    const Vec3 shift{-(low.x + high.x) / 2, -(low.y + high.y) / 2, -(low.z + high.z) / 2};
    for (Part& part : parts)
        part.mesh.Translate(shift);
}

} // namespace txmodel
