/*
 * Collects the editor's stateless helpers for paths, labels, number formatting, key names,
 * gradients, syntax keywords and matrices. The matrix part converts between a row-major 4x4 matrix
 * and the position, angles and scale a user edits. MatrixToTransformValues and
 * TransformValuesToMatrix share one rotation layout, so a change to the signs or the element order
 * in one needs the matching change in the other. Most other functions stand alone and return new
 * values.
 */
#include "EditorUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace editor
{
namespace
{
// The constants the editor has always used, kept so that angles read the same as before.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// Below this |cos Y| the turn is taken as Y = ±90 degrees, where X and Z turn about one axis.
constexpr float kGimbalCosine = 0.005f;
// Thirty percent more than the measured distance.
constexpr float kFramingFactor = 1.3f;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

Matrix16 Multiply(const Matrix16& a, const Matrix16& b)
{
    // Must start at zero because the loops add into it. With row vectors the product applies a
    // first, then b.
    Matrix16 c{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                c[row * 4 + column] += a[row * 4 + k] * b[k * 4 + column];
    return c;
}

Matrix16 Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The inverse-transpose of the upper 3x3 block, in a matrix with no translation.
Matrix16 InverseTransposeLinear(const Matrix16& m)
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float cofactor[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,    -(b * i - c * h), a * i - c * g,
                               -(a * h - b * g), b * f - c * e,    -(a * f - c * d), a * e - b * d};
    const float determinant = a * cofactor[0] + b * cofactor[1] + c * cofactor[2];
    Matrix16 r = Identity();
    // A matrix that flattens space has no inverse; the identity stands in and avoids dividing by
    // zero.
    if (determinant == 0.0f)
        return r;
    // The inverse is the transposed cofactor matrix over the determinant; its transpose is the
    // cofactor matrix itself.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[row * 4 + column] = cofactor[row * 3 + column] / determinant;
    return r;
}

float RaiseNegative(float degrees)
{
    // Moves negative angles up one turn, so -90 reads as 270. Inputs below -360 would stay
    // negative.
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}
} // namespace

std::string JoinPath(std::string_view folder, std::string_view name)
{
    // Blanks go first, since a trailing blank would hide the separator before it. " /data/maps/ "
    // with "/a.txt" gives "/data/maps/a.txt".
    while (!folder.empty() && IsBlank(folder.front()))
        folder.remove_prefix(1);
    while (!folder.empty() && IsBlank(folder.back()))
        folder.remove_suffix(1);
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.remove_suffix(1);
    while (!name.empty() && IsSeparator(name.front()))
        name.remove_prefix(1);
    std::string path(folder);
    // Added even when nothing is left of the folder, so an empty folder gives "/name".
    path += '/';
    path += name;
    return path;
}

std::string GetDirectoryPart(std::string_view path)
{
    const std::size_t last = path.find_last_of("/\\");
    // A path with no separator comes back whole, not empty. "a/b/c" gives "a/b", and "/c" gives an
    // empty string.
    if (last == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, last));
}

std::string CutLabel(std::string_view name)
{
    if (name.size() <= kLabelLength)
        return std::string(name);
    // The dots come on top of the limit, so a cut label is three characters longer than
    // kLabelLength. The limit counts bytes.
    return std::string(name.substr(0, kLabelLength)) + "...";
}

std::string GetObjectLabel(bool isDomino, long dominoId, std::string_view name)
{
    if (isDomino)
        return "Domino " + std::to_string(dominoId);
    return CutLabel(name);
}

std::string FormatAngleDegrees(float radians)
{
    // The sign is dropped, so a turn of -90 degrees shows as 90.00.
    float angle = std::fabs(radians);
    // The strict comparison leaves exactly one full turn as it is, so it reads 360.00 and not
    // 0.00.
    while (angle > kTwoPi)
        angle -= kTwoPi;
    return Format("%.02f", angle * 180.0f / kPi);
}

float GetFramingDistance(const float a[3], const float b[3])
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    // Points 3 apart in x and 4 in y are 5 apart, which gives 6.5.
    return kFramingFactor * std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string FormatStatusCoordinates(const float point[3])
{
    char text[128];
    std::snprintf(text, sizeof text, "X=%.02f Y=%.02f Z=%.02f", point[0], point[1], point[2]);
    return text;
}

std::string GetKeyName(unsigned code)
{
    struct Named
    {
        unsigned code;
        const char* name;
    };
    static constexpr Named kNames[] = {{0, "<undefined>"}, {9, "Tab"},        {13, "Enter"},   {16, "Shift"},
                                       {17, "Ctrl"},       {20, "Caps Lock"}, {37, "Left"},    {38, "Up"},
                                       {39, "Right"},      {40, "Down"},      {144, "Numlock"}};
    constexpr unsigned kF1 = 112;
    constexpr unsigned kF24 = 135;
    for (const Named& named : kNames)
        if (named.code == code)
            return named.name;
    // The named keys are tried first, then the function keys: 112 gives F1 and 123 gives F12.
    if (code >= kF1 && code <= kF24)
        return "F" + std::to_string(code - kF1 + 1);
    // Other codes are used directly as a character, so 65 gives "A". Only the low byte survives
    // the cast.
    return std::string(1, static_cast<char>(code));
}

Matrix16 MatrixTranspose(const Matrix16& source)
{
    Matrix16 target{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            target[column * 4 + row] = source[row * 4 + column];
    return target;
}

// Splits each of the first three rows into its length and a unit row. The fourth row and the
// fourth column are copied unchanged, so a translation stays in the result. The scale output may
// be null.
Matrix16 DecomposeRowScale(const Matrix16& matrix, Matrix16* scale)
{
    Matrix16 rotation = matrix;
    float lengths[3];
    for (int row = 0; row < 3; ++row)
    {
        const float* r = &matrix[row * 4];
        lengths[row] = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // A row of zero length has no direction; it stays zero and its scale is reported as 0.
        if (lengths[row] != 0.0f)
            for (int k = 0; k < 3; ++k)
                rotation[row * 4 + k] = r[k] / lengths[row];
    }
    if (scale != nullptr)
        *scale = {lengths[0], 0, 0, 0, 0, lengths[1], 0, 0, 0, 0, lengths[2], 0, 0, 0, 0, 1};
    return rotation;
}

// Reads position from the last row, then takes the angles and scale from the inverse-transpose of
// the 3x3 block. For scaled rotation rows that block has the same directions but reciprocal
// lengths, so a scale of 2 shows up as length 0.5 and is inverted back at the end. A singular
// block gives zero angles and scales of 1.
TransformValues MatrixToTransformValues(const Matrix16& matrix)
{
    TransformValues values;
    for (int k = 0; k < 3; ++k)
        values.position[k] = matrix[12 + k];

    Matrix16 lengths{};
    const Matrix16 rotation = DecomposeRowScale(InverseTransposeLinear(matrix), &lengths);
    // Transposing brings the elements into the layout of q in TransformValuesToMatrix, where
    // element 2 is the sine of Y.
    const Matrix16 p = MatrixTranspose(rotation);
    // Rounding can push the sine slightly past 1, for which asin would return NaN.
    const float y = std::asin(std::fmax(-1.0f, std::fmin(1.0f, p[2])));
    const float cosY = std::cos(y);
    float x = 0.0f;
    float z = 0.0f;
    if (std::fabs(cosY) > kGimbalCosine)
    {
        // Elements 6 and 10 both carry cos Y as a factor; dividing it out leaves the sine and
        // cosine of X. The next line does the same for Z. Because asin keeps Y within 90 degrees
        // of zero, other inputs come back as an equal turn: (0, 120, 0) reads as (180, 60, 180).
        x = std::atan2(-p[6] / cosY, p[10] / cosY);
        z = std::atan2(-p[1] / cosY, p[0] / cosY);
    }
    else
    {
        // X stays 0 here and Z takes the whole turn. With X at 0, elements 4 and 5 are simply the
        // sine and cosine of Z.
        z = std::atan2(p[4], p[5]);
    }
    const float toDegrees = 180.0f / kPi;
    values.degrees[0] = RaiseNegative(x * toDegrees);
    values.degrees[1] = RaiseNegative(y * toDegrees);
    values.degrees[2] = RaiseNegative(z * toDegrees);
    for (int k = 0; k < 3; ++k)
    {
        // Steps of five walk the diagonal: elements 0, 5 and 10.
        const float length = lengths[k * 5];
        values.scale[k] = length != 0.0f ? 1.0f / length : 0.0f;
    }
    return values;
}

Matrix16 TransformValuesToMatrix(const TransformValues& values)
{
    const float toRadians = kPi / 180.0f;
    const float cX = std::cos(values.degrees[0] * toRadians), sX = std::sin(values.degrees[0] * toRadians);
    const float cY = std::cos(values.degrees[1] * toRadians), sY = std::sin(values.degrees[1] * toRadians);
    const float cZ = std::cos(values.degrees[2] * toRadians), sZ = std::sin(values.degrees[2] * toRadians);
    // The combined turn about X, Y and Z, written for column vectors; it is transposed below
    // because Multiply is used with row vectors.
    Matrix16 q{};
    q[0] = cZ * cY;
    q[1] = -cY * sZ;
    q[2] = sY;
    q[4] = cZ * sY * sX + cX * sZ;
    q[5] = cX * cZ - sZ * sY * sX;
    q[6] = -cY * sX;
    q[8] = sX * sZ - cZ * sY * cX;
    q[9] = sZ * sY * cX + sX * cZ;
    q[10] = cX * cY;
    q[15] = 1.0f;
    Matrix16 scale = Identity();
    for (int k = 0; k < 3; ++k)
        scale[k * 5] = values.scale[k];
    Matrix16 translation = Identity();
    for (int k = 0; k < 3; ++k)
        translation[12 + k] = values.position[k];
    // Rows are the object's axes: each scaled, then turned, then moved.
    return Multiply(Multiply(scale, MatrixTranspose(q)), translation);
}

std::string FormatTransformValue(float value)
{
    return Format("%.01f", value);
}

bool IsHorizontalGradient(int direction)
{
    return direction == 2 || direction == 3;
}

std::vector<GradientBand> GetGradientBands(int size, int direction, std::uint32_t from, std::uint32_t to)
{
    // Directions 1 and 3 run from the second colour to the first; 2 and 3 are the horizontal ones.
    const bool reversed = direction == 1 || direction == 3;
    std::vector<GradientBand> bands;
    bands.reserve(kGradientBands);
    int start = 0;
    for (int i = 0; i < kGradientBands; ++i)
    {
        // MulDiv: the product in 64 bits, rounded to the nearest.
        const long long product = static_cast<long long>(i + 1) * size;
        // Each band starts where the last one ended, so rounding leaves no gaps, and the last end
        // equals size. When size is smaller than the number of bands, some are empty.
        const int end = static_cast<int>((product + kGradientBands / 2) / kGradientBands);
        const double t = reversed ? 1.0 - i / 100.0 : i / 100.0;
        std::uint32_t color = 0;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const int a = static_cast<int>((from >> shift) & 0xFF);
            const int b = static_cast<int>((to >> shift) & 0xFF);
            // The fraction is cut toward zero: from 0 to 255 at t = 0.5 gives 127.
            const int channel = a + static_cast<int>((b - a) * t);
            color |= static_cast<std::uint32_t>(channel & 0xFF) << shift;
        }
        bands.push_back({start, end, color});
        start = end;
    }
    return bands;
}

const SyntaxKeywords& GetLuaKeywords()
{
    // Built once on first use, so the returned reference stays valid while the program runs.
    static const SyntaxKeywords kLua{"--",
                                     0x008000,
                                     {"function", "if", "then", "else", "elseif", "end", "return", "local", "and", "or",
                                      "break", "nil", "for", "do"},
                                     0xFF0000};
    return kLua;
}

const SyntaxKeywords& GetShaderKeywords()
{
    static const SyntaxKeywords kShader{
        "//", 0x008000, {"float2", "float3", "float4", "float4x4", "uniform", "out"}, 0xFF0000};
    return kShader;
}

std::string AppendChar(std::string_view text, char c)
{
    std::string out(text);
    out += c;
    return out;
}

float ParseControlFloat(const std::string& text)
{
    // Text that does not begin with a number gives 0, and anything after the number is ignored:
    // "1.5abc" gives 1.5.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

} // namespace editor
