// The shipped levels' descriptions name a material for every shape they build besides dominoes
// (tables, shelves, ramps, balls, perches, walls...), so each prop shows a textured surface under
// the level's light and none is left flat white.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TxLevelBuilders.h"
#include "TxLevelLua.h"

namespace
{

// The builders whose shapes are drawn with the material the description gives them.
const std::set<std::string> kShapeBuilders = {"block", "box", "floor", "incline", "sphere", "cylinder", "perch"};

TEST(PropMaterials, EveryShapeOfTheShippedLevelsNamesAMaterial)
{
    for (const char* file : {"trainer", "l1d", "l2d", "l3d", "l4d", "l5d", "l6d", "l7d", "l8d", "l9d"})
    {
        SCOPED_TRACE(file);
        const std::string path = std::string(TXLEVELC_LEVELS_SOURCE_DIR) + "/" + file + ".lua";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream source;
        source << in.rdbuf();
        ASSERT_FALSE(source.str().empty()) << path;
        std::vector<TxBuilderCall> calls;
        std::string error;
        ASSERT_TRUE(TxRunLevelDescription(source.str(), path, TxLevelBuilderNames(), calls, error)) << error;
        int shapes = 0;
        for (const TxBuilderCall& call : calls)
        {
            if (kShapeBuilders.count(call.builder) == 0)
                continue;
            ++shapes;
            const TxLuaValue& name = call.args.Field("name");
            EXPECT_FALSE(call.args.Field("material").IsNil())
                << call.builder << " \"" << (name.IsNil() ? std::string("?") : name.text) << "\" at line " << call.line;
        }
        EXPECT_GT(shapes, 0);
    }
}

} // namespace
