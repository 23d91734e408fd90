// The editor's pure helpers: folder paths joined and split, object labels, angle text, key
// names and the transform panel's matrix conversions. They touch no window, file or global and
// run on any thread; the default toolbars plug-in links this library too, so its angle text and
// labels read as the editor's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor
{

// A 4x4 float matrix as the video engine stores it: 16 elements, translation in 12, 13 and 14.
using Matrix16 = std::array<float, 16>;

// The folder with blanks trimmed at both ends and every trailing separator removed, one '/', then
// the name without its leading separators. Both '/' and '\' count as separators.
std::string JoinPath(std::string_view folder, std::string_view name);
// The text before the last separator; the whole text when there is none.
std::string GetDirectoryPart(std::string_view path);

// Labels and short names are cut to this many characters, then "..." follows.
constexpr std::size_t kLabelLength = 20;
// The name whole when it has at most kLabelLength characters, else its first kLabelLength and "...".
std::string CutLabel(std::string_view name);
// "Domino %d" with the id for a domino, else the cut name.
std::string GetObjectLabel(bool isDomino, long dominoId, std::string_view name);

// The absolute angle, reduced by 2π while above it, in degrees with two decimals ("%.02f").
std::string FormatAngleDegrees(float radians);
// 1.3 times the distance from a to b: how far the camera stands to frame both.
float GetFramingDistance(const float a[3], const float b[3]);
// "X=%.02f Y=%.02f Z=%.02f", the status bar's coordinates.
std::string FormatStatusCoordinates(const float point[3]);

// Display name of a key by its virtual-key code (the numbering the editor's settings store):
// "<undefined>", "Tab", "Enter", "Shift", "Ctrl", "Caps Lock", the arrows, "Numlock", "F1".."F24",
// else the character of that code.
std::string GetKeyName(unsigned code);

// The nine values of the transform panel: position, angles in degrees (each in [0, 360)) and scale.
struct TransformValues
{
    float position[3] = {0, 0, 0};
    float degrees[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

Matrix16 MatrixTranspose(const Matrix16& source);
// Each of the first three rows divided (x, y, z) by its length, the fourth element and the last
// row copied; scale, when not null, receives the diagonal of the three lengths and 1. A row of
// length 0 is copied unchanged.
Matrix16 DecomposeRowScale(const Matrix16& matrix, Matrix16* scale);
// The panel's values of a matrix: its translation, the angles of its rotation (X = 0 and the whole
// turn in Z when Y is ±90 degrees) and the scales of its rows.
TransformValues MatrixToTransformValues(const Matrix16& matrix);
// The matrix of the panel's values: scale, then the turn about X, Y and Z, then the position.
Matrix16 TransformValuesToMatrix(const TransformValues& values);
// One value as the panel shows it ("%.01f").
std::string FormatTransformValue(float value);

// One band of a gradient rectangle: from start (inclusive) to end (exclusive) along the
// direction's axis, in one colour (0x00BBGGRR).
struct GradientBand
{
    int start;
    int end;
    std::uint32_t color;
};
// The 100 bands of a gradient over size pixels: band i ends at MulDiv(i + 1, size, 100) and starts
// where the one before ended; its colour is from + (to - from) * t per channel, t = i / 100, or
// 1 - i / 100 for directions 1 and 3. Directions 0 and 1 run top to bottom, 2 and 3 left to right.
constexpr int kGradientBands = 100;
std::vector<GradientBand> GetGradientBands(int size, int direction, std::uint32_t from, std::uint32_t to);
bool IsHorizontalGradient(int direction);

// The syntax colouring of the script and shader editors: the line-comment marker, its colour and
// the keywords drawn in the keyword colour (colours 0x00BBGGRR).
struct SyntaxKeywords
{
    const char* commentMarker;
    std::uint32_t commentColor;
    std::vector<const char*> keywords;
    std::uint32_t keywordColor;
};
const SyntaxKeywords& GetLuaKeywords();
const SyntaxKeywords& GetShaderKeywords();

// A new text with the character appended.
std::string AppendChar(std::string_view text, char c);
// A control's text read as a decimal number (C conversion: no number reads 0).
float ParseControlFloat(const std::string& text);

} // namespace editor
