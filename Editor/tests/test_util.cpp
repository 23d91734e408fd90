// The pure helpers the editor and the toolbar plug-in share.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorUtil.h"

using namespace editor;

// Feeds fixed inputs to the helper functions and compares the results, mostly from tables whose
// failure message names the row. The tests share no state and can run in any order. Text and
// colours are compared exactly, while transforms go from panel values to a matrix and back and are
// compared within a tolerance.
TEST(EditorUtil, JoinPathTrimsTheFolderAndJoinsWithOneSeparator)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // In the first row the outer spaces, both trailing backslashes and the name's leading
    // backslash go, and a single slash joins the rest. The folder "/" is trimmed to nothing and
    // gets its slash back from the join. An empty name still leaves the separator at the end.
    const Case cases[] = {
        {"  /data/levels\\\\  ", "\\first.txl", "/data/levels/first.txl"},
        {"/data/levels//", "//first.txl", "/data/levels/first.txl"},
        {"/data/levels", "first.txl", "/data/levels/first.txl"},
        {"", "first.txl", "/first.txl"},
        {"/data", "", "/data/"},
        {"/", "first.txl", "/first.txl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, JoinPath(c.folder, c.name)) << "'" << c.folder << "' + '" << c.name << "'";
}

TEST(EditorUtil, DirectoryPartIsTheTextBeforeTheLastSeparator)
{
    EXPECT_EQ("/data/levels", GetDirectoryPart("/data/levels/first.txl"));
    EXPECT_EQ("C:\\levels", GetDirectoryPart("C:\\levels\\first.txl"));
    // Without a separator the whole text comes back, not an empty folder.
    EXPECT_EQ("first.txl", GetDirectoryPart("first.txl"));
}

TEST(EditorUtil, LabelsKeepTwentyCharactersAndMarkTheCut)
{
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST", CutLabel("ABCDEFGHIJKLMNOPQRST"));
    // The 21st letter triggers the cut. The dots are added to the twenty kept characters, so a cut
    // label is 23 long.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRST...", CutLabel("ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ("", CutLabel(""));
    // With the flag set the number makes the label and the name is ignored; with it clear the name
    // is used and cut like other labels.
    EXPECT_EQ("Domino 17", GetObjectLabel(true, 17, "a name far longer than twenty"));
    EXPECT_EQ("a name far longer th...", GetObjectLabel(false, 17, "a name far longer than twenty"));
}

TEST(EditorUtil, AnglesAreAbsoluteReducedAndInDegrees)
{
    struct Case
    {
        float radians;
        const char* text;
    };
    // -7 becomes 7, less one turn of 6.2832 leaves 0.7168 radians, or 41.07 degrees. 13 loses two
    // turns and leaves 24.85. One full turn stays 360.00 and does not fold to 0.00.
    const Case cases[] = {
        {-7.0f, "41.07"}, {3.1415927f, "180.00"}, {0.0f, "0.00"}, {6.2831855f, "360.00"}, {13.0f, "24.85"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FormatAngleDegrees(c.radians)) << c.radians;
}

TEST(EditorUtil, KeyNames)
{
    struct Case
    {
        unsigned code;
        const char* name;
    };
    // The function keys cover 112 to 135, numbered as code minus 111. Their neighbours 111 and 136
    // come back as the plain character with that code, which pins both ends of the range.
    const Case cases[] = {{0, "<undefined>"}, {9, "Tab"},   {13, "Enter"}, {16, "Shift"}, {17, "Ctrl"},
                          {20, "Caps Lock"},  {37, "Left"}, {38, "Up"},    {39, "Right"}, {40, "Down"},
                          {144, "Numlock"},   {112, "F1"},  {135, "F24"},  {111, "o"},    {136, "\x88"},
                          {'A', "A"},         {'7', "7"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, GetKeyName(c.code)) << c.code;
}

TEST(EditorUtil, FramingDistanceAndStatusCoordinates)
{
    // The points differ by 3, 4 and 0, so they lie 5 apart; the framing distance of 6.5 is longer
    // than that.
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, 6, 3};
    EXPECT_FLOAT_EQ(6.5f, GetFramingDistance(a, b));
    EXPECT_EQ("X=1.00 Y=2.00 Z=3.00", FormatStatusCoordinates(a));
}

namespace
{
void ExpectValues(const TransformValues& expected, const TransformValues& actual, const char* what)
{
    // The comparison is absolute and does not treat 0 and 360 degrees as equal, so angles must
    // come back in the range they were typed in.
    constexpr float kTolerance = 0.05f;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expected.position[k], actual.position[k], kTolerance) << what << " position " << k;
        EXPECT_NEAR(expected.degrees[k], actual.degrees[k], kTolerance) << what << " angle " << k;
        EXPECT_NEAR(expected.scale[k], actual.scale[k], kTolerance) << what << " scale " << k;
    }
}
} // namespace

// The panel's values go through the matrix and come back as they were typed.
TEST(EditorUtil, TransformPanelValuesSurviveTheMatrix)
{
    // 350 and 300 must return as such, not as -10 and -60. The Y angles stay within a quarter turn
    // of zero: beyond that, a second set of three angles describes the same rotation and the typed
    // one need not come back.
    const TransformValues cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{1.5f, -2, 30}, {10, 20, 30}, {1, 1, 1}},
        {{-4, 5, 6}, {350, 45, 120}, {2, 0.5f, 3}},
        {{0, 0, 0}, {0, 300, 0}, {1, 4, 1}},
    };
    for (const TransformValues& values : cases)
        ExpectValues(values, MatrixToTransformValues(TransformValuesToMatrix(values)), "round trip");
}

// At Y = 90 degrees the X and Z turns are about one axis: the panel shows X = 0 and the whole
// turn in Z.
TEST(EditorUtil, AQuarterTurnAboutYPutsTheWholeTurnInZ)
{
    const TransformValues typed{{0, 0, 0}, {30, 90, 20}, {1, 1, 1}};
    const TransformValues shown = MatrixToTransformValues(TransformValuesToMatrix(typed));
    EXPECT_NEAR(0.0f, shown.degrees[0], 0.05f);
    EXPECT_NEAR(90.0f, shown.degrees[1], 0.05f);
    // The X and Z turns add up here: 30 + 20 = 50.
    EXPECT_NEAR(50.0f, shown.degrees[2], 0.05f);
    // And the matrix the panel shows is the same turn.
    const Matrix16 a = TransformValuesToMatrix(typed);
    const Matrix16 b = TransformValuesToMatrix(shown);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST(EditorUtil, RowScaleDecomposition)
{
    // The first three rows have lengths 2, 3 and 4, which become the scale. Dividing by them
    // leaves unit rows, with the minus sign kept in the rotation, and the last row, 7, 8, 9, stays
    // with the rotation too. Each of these rows has a single non-zero element, so exact comparison
    // works.
    const Matrix16 m = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1};
    Matrix16 scale{};
    const Matrix16 rotation = DecomposeRowScale(m, &scale);
    const Matrix16 expectedRotation = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const Matrix16 expectedScale = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    EXPECT_EQ(expectedRotation, rotation);
    EXPECT_EQ(expectedScale, scale);
    EXPECT_EQ(m, MatrixTranspose(MatrixTranspose(m)));
    EXPECT_EQ("12.3", FormatTransformValue(12.34f));
}

TEST(EditorUtil, GradientBandsCoverTheSideInAHundredSteps)
{
    const std::vector<GradientBand> down = GetGradientBands(250, 0, 0x000000, 0x0000FF);
    ASSERT_EQ(100u, down.size());
    EXPECT_EQ(0, down.front().start);
    EXPECT_EQ(250, down.back().end);
    // Neighbouring bands share their edge, so rounding leaves no gap and no overlap.
    for (std::size_t i = 1; i < down.size(); ++i)
        EXPECT_EQ(down[i - 1].end, down[i].start) << i;
    EXPECT_EQ(3, down[0].end); // MulDiv(1, 250, 100) = 2.5, rounded up
    EXPECT_EQ(0x000000u, down.front().color);
    EXPECT_EQ(0x0000FCu, down.back().color); // t = 0.99
    // Halfway, 255 * 0.5 = 127.5 is cut to 127, which is 0x7F; colours round down while the band
    // edges round up.
    EXPECT_EQ(0x00007Fu, down[50].color);
    // Directions 1 and 3 run from the far colour.
    const std::vector<GradientBand> up = GetGradientBands(50, 3, 0x102030, 0x000000);
    EXPECT_EQ(0x000000u, up.front().color);
    EXPECT_TRUE(IsHorizontalGradient(3));
    EXPECT_FALSE(IsHorizontalGradient(1));
    // Fewer pixels than bands: empty bands, none running backwards.
    for (const GradientBand& band : GetGradientBands(7, 2, 0, 0xFFFFFF))
        EXPECT_LE(band.start, band.end);
}

TEST(EditorUtil, SyntaxKeywordsAndSmallTextHelpers)
{
    EXPECT_STREQ("--", GetLuaKeywords().commentMarker);
    EXPECT_EQ(14u, GetLuaKeywords().keywords.size());
    EXPECT_EQ(0xFF0000u, GetLuaKeywords().keywordColor);
    EXPECT_STREQ("//", GetShaderKeywords().commentMarker);
    EXPECT_EQ(6u, GetShaderKeywords().keywords.size());
    EXPECT_EQ("ab", AppendChar("a", 'b'));
    EXPECT_FLOAT_EQ(2.5f, ParseControlFloat("2.5"));
    // Text without a leading number gives 0, and parsing stops at the first character that does
    // not fit, so "-3x" gives -3.
    EXPECT_FLOAT_EQ(0.0f, ParseControlFloat("abc"));
    EXPECT_FLOAT_EQ(-3.0f, ParseControlFloat("-3x"));
}
