// The level's preview picture: a 256 x 256 view from straight above of the floor, the shapes, the
// dominoes and the parrots, drawn by a small software rasteriser so that the level compiler needs
// no graphics device, and handed to the level as its preview material.
//
// The scene is in level units with y up. The picture looks down the y axis: x runs to the right
// and z downwards (row 0 is the far edge, the smallest z). The view frames everything in the scene
// with a margin, one scale for both axes, centred. Everything is drawn in fixed-point integer
// arithmetic in a fixed order, so the same scene gives the same pixels on every machine and build.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CTxMaterial;

// The picture's side in pixels; its pixels are RGBA, rows top first.
inline constexpr int kTxPreviewSide = 256;
inline constexpr std::size_t kTxPreviewBytes = std::size_t(kTxPreviewSide) * kTxPreviewSide * 4;

struct TxPreviewColour
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A floor rectangle from (minX, minZ) to (maxX, maxZ) in its own frame, lying flat at its height
// 0 there, placed by a row-vector matrix (rows 0 to 2 the axes, row 3 the position, as the
// objects' matrices are).
struct TxPreviewFloor
{
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    TxPreviewColour colour;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A box in its own frame from lower to upper, placed by a row-vector matrix: a shape or a domino.
struct TxPreviewBox
{
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> lower{-0.5f, -0.5f, -0.5f};
    std::array<float, 3> upper{0.5f, 0.5f, 0.5f};
    TxPreviewColour colour;
};

// A parrot, drawn as a small round mark at its position.
struct TxPreviewPoint
{
    float x = 0, y = 0, z = 0;
    TxPreviewColour colour;
};

struct TxPreviewScene
{
    std::vector<TxPreviewFloor> floors;
    std::vector<TxPreviewBox> shapes;
    std::vector<TxPreviewBox> dominoes;
    std::vector<TxPreviewPoint> parrots;
};

// Limits of what the rasteriser takes: a coordinate (a position, a box corner in its own frame,
// a floor edge) at most this far from the origin, and a matrix axis entry at most kTxPreviewMaxAxis.
inline constexpr float kTxPreviewMaxCoordinate = 1048576.0f;
inline constexpr float kTxPreviewMaxAxis = 256.0f;

// Draws the scene into rgba256 (resized to kTxPreviewBytes). Floors go first, highest last; then
// shapes and dominoes together, each painted over what lies below its top (a domino over a shape
// when their tops are level); the parrots last. A box too thin to cover a pixel's centre still
// colours the pixel under its middle, so no domino vanishes from a wide level. False, with the
// background alone in rgba256, for an empty scene or a value that is not finite or out of range.
bool TxRasterisePreview(const TxPreviewScene& scene, std::vector<std::uint8_t>& rgba256);

// A new material of the installed video module's engine holding the picture (kTxPreviewBytes of
// RGBA, rows top first) as its one texture, ready to be the level's preview thumbnail; the caller
// owns its one reference. Its GUID is derived from the pixels and its date is fixed, so that the
// same picture is saved as the same bytes. Null for a picture of the wrong size or without an
// engine.
CTxMaterial* TxMakePreviewMaterial(const std::vector<std::uint8_t>& rgba256);
