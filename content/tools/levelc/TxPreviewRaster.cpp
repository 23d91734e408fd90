// The preview rasteriser and the preview material.
//
// Every input value is turned once into a 16.16 fixed-point integer (exactly: a float times a
// power of two); from there the corners, the framing and the coverage are integer sums, products
// and floor divisions in a fixed order, and the picture is filled by pixel-centre tests against
// integer edge functions. No floating-point operation decides a pixel.
#include "TxPreviewRaster.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cmath>

#include "TxMaterial.h"
#include "TxRecords.h"
#include "zelGUID.h"
#include "zelVMaterial.h"
#include "zelVTexture.h"

namespace
{

using Fixed = std::int64_t;

// 16.16 fixed point for the scene's values.
constexpr int kFixedShift = 16;
constexpr double kFixedOne = 65536.0;
// Positions on the picture in sixteenths of a pixel.
constexpr Fixed kSub = 16;
constexpr Fixed kSide = kTxPreviewSide;
// Space left free on every side of what is framed, in pixels: room for a parrot's mark.
constexpr Fixed kMargin = 8;
// The smallest span framed, one level unit, so that a lone parrot or box is not blown up to fill
// the picture.
constexpr Fixed kMinSpan = Fixed(1) << kFixedShift;
// A parrot's mark: a dark ring and a coloured disc, radii in pixels.
constexpr Fixed kParrotRing = 4;
constexpr Fixed kParrotDisc = 3;

constexpr TxPreviewColour kBackground{24, 26, 32};

struct Point
{
    Fixed x = 0;
    Fixed z = 0;
};

struct Point3
{
    Fixed x = 0;
    Fixed y = 0;
    Fixed z = 0;
};

bool ToFixed(float value, float limit, Fixed& out)
{
    if (!std::isfinite(value) || std::fabs(value) > limit)
        return false;
    out = Fixed(std::llround(double(value) * kFixedOne));
    return true;
}

Fixed FloorDiv(Fixed a, Fixed b)
{
    const Fixed q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A box's eight corners in the level, or false for a value out of range.
bool BoxCorners(const TxPreviewBox& box, std::array<Point3, 8>& corners)
{
    Fixed m[12];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!ToFixed(box.matrix[std::size_t(row * 4 + column)], kTxPreviewMaxAxis, m[row * 3 + column]))
                return false;
    for (int column = 0; column < 3; ++column)
        if (!ToFixed(box.matrix[std::size_t(12 + column)], kTxPreviewMaxCoordinate, m[9 + column]))
            return false;
    Fixed lower[3], upper[3];
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (!ToFixed(box.lower[axis], kTxPreviewMaxCoordinate, lower[axis]) ||
            !ToFixed(box.upper[axis], kTxPreviewMaxCoordinate, upper[axis]))
            return false;
    for (int i = 0; i < 8; ++i)
    {
        const Fixed local[3] = {(i & 1) ? upper[0] : lower[0], (i & 2) ? upper[1] : lower[1],
                                (i & 4) ? upper[2] : lower[2]};
        Fixed world[3];
        for (int column = 0; column < 3; ++column)
        {
            const Fixed sum = local[0] * m[column] + local[1] * m[3 + column] + local[2] * m[6 + column];
            world[column] = (sum >> kFixedShift) + m[9 + column];
        }
        corners[std::size_t(i)] = Point3{world[0], world[1], world[2]};
    }
    return true;
}

// The convex hull of the points, counter-clockwise in (x, z), by the monotone chain.
std::vector<Point> Hull(std::vector<Point> points)
{
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.z < b.z; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.x == b.x && a.z == b.z; }),
                 points.end());
    if (points.size() < 3)
        return points;
    const auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    std::vector<Point> hull(points.size() * 2);
    std::size_t k = 0;
    for (const Point& p : points)
    {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    const std::size_t lowerEnd = k + 1;
    for (std::size_t i = points.size() - 1; i-- > 0;)
    {
        while (k >= lowerEnd && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// What is to be drawn, in level coordinates, before framing.
struct Item
{
    std::vector<Point> outline; // the convex outline seen from above
    Fixed top = 0;              // the highest point, for the painting order
    int kind = 0;               // floors 0, shapes 1, dominoes 2: the order among equal tops
    std::size_t index = 0;      // the order among items of one kind
    TxPreviewColour colour;
};

struct Parrot
{
    Point at;
    TxPreviewColour colour;
};

struct Bounds
{
    Fixed minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool any = false;

    void Add(const Point& p)
    {
        if (!any)
        {
            minX = maxX = p.x;
            minZ = maxZ = p.z;
            any = true;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
};

// Level (x, z) to the picture, in sixteenths of a pixel: the bounds' centre at the picture's
// centre, the larger span across the picture less its margins.
class Framing
{
public:
    explicit Framing(const Bounds& bounds)
        : m_SumX(bounds.minX + bounds.maxX), m_SumZ(bounds.minZ + bounds.maxZ),
          m_Span(std::max({bounds.maxX - bounds.minX, bounds.maxZ - bounds.minZ, kMinSpan}))
    {
    }

    Point ToPicture(const Point& p) const { return Point{Map(2 * p.x - m_SumX), Map(2 * p.z - m_SumZ)}; }

private:
    Fixed Map(Fixed twiceOffset) const
    {
        constexpr Fixed usable = (kSide - 2 * kMargin) * kSub;
        return FloorDiv(twiceOffset * usable, 2 * m_Span) + kSide * kSub / 2;
    }

    Fixed m_SumX;
    Fixed m_SumZ;
    Fixed m_Span;
};

class Canvas
{
public:
    explicit Canvas(std::vector<std::uint8_t>& rgba) : m_Rgba(rgba)
    {
        m_Rgba.assign(kTxPreviewBytes, 0);
        for (int y = 0; y < kTxPreviewSide; ++y)
            for (int x = 0; x < kTxPreviewSide; ++x)
                Set(x, y, kBackground);
    }

    void Set(Fixed x, Fixed y, const TxPreviewColour& colour)
    {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return;
        std::uint8_t* pixel = &m_Rgba[std::size_t((y * kSide + x) * 4)];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = 255;
    }

    // Every pixel whose centre lies inside or on the convex outline (counter-clockwise, in
    // sixteenths of a pixel); an outline that covers no centre colours the pixel under the
    // middle of its corners.
    void FillConvex(const std::vector<Point>& outline, const TxPreviewColour& colour)
    {
        if (outline.empty())
            return;
        Fixed minX = outline[0].x, maxX = minX, minY = outline[0].z, maxY = minY;
        Fixed sumX = 0, sumY = 0;
        for (const Point& p : outline)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.z);
            maxY = std::max(maxY, p.z);
            sumX += p.x;
            sumY += p.z;
        }
        bool covered = false;
        if (outline.size() >= 3)
        {
            const Fixed fromX = std::max<Fixed>(0, FloorDiv(minX - kSub / 2, kSub));
            const Fixed toX = std::min<Fixed>(kSide - 1, FloorDiv(maxX - kSub / 2, kSub) + 1);
            const Fixed fromY = std::max<Fixed>(0, FloorDiv(minY - kSub / 2, kSub));
            const Fixed toY = std::min<Fixed>(kSide - 1, FloorDiv(maxY - kSub / 2, kSub) + 1);
            for (Fixed y = fromY; y <= toY; ++y)
                for (Fixed x = fromX; x <= toX; ++x)
                    if (Inside(outline, Point{x * kSub + kSub / 2, y * kSub + kSub / 2}))
                    {
                        Set(x, y, colour);
                        covered = true;
                    }
        }
        if (!covered)
        {
            const auto count = Fixed(outline.size());
            Set(FloorDiv(FloorDiv(sumX, count), kSub), FloorDiv(FloorDiv(sumY, count), kSub), colour);
        }
    }

    // Every pixel whose centre lies within the radius (pixels) of the point.
    void FillDisc(const Point& centre, Fixed radius, const TxPreviewColour& colour)
    {
        const Fixed reach = radius * kSub;
        const Fixed fromX = FloorDiv(centre.x - reach, kSub), toX = FloorDiv(centre.x + reach, kSub);
        const Fixed fromY = FloorDiv(centre.z - reach, kSub), toY = FloorDiv(centre.z + reach, kSub);
        for (Fixed y = fromY; y <= toY; ++y)
            for (Fixed x = fromX; x <= toX; ++x)
            {
                const Fixed dx = x * kSub + kSub / 2 - centre.x;
                const Fixed dy = y * kSub + kSub / 2 - centre.z;
                if (dx * dx + dy * dy <= reach * reach)
                    Set(x, y, colour);
            }
    }

private:
    static bool Inside(const std::vector<Point>& outline, const Point& p)
    {
        for (std::size_t i = 0; i < outline.size(); ++i)
        {
            const Point& a = outline[i];
            const Point& b = outline[(i + 1) % outline.size()];
            if ((b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x) < 0)
                return false;
        }
        return true;
    }

    std::vector<std::uint8_t>& m_Rgba;
};

TxPreviewColour Darker(const TxPreviewColour& c)
{
    return TxPreviewColour{std::uint8_t(c.r / 3), std::uint8_t(c.g / 3), std::uint8_t(c.b / 3)};
}

bool BoxItem(const TxPreviewBox& box, int kind, std::size_t index, Item& item)
{
    std::array<Point3, 8> corners;
    if (!BoxCorners(box, corners))
        return false;
    std::vector<Point> flat;
    item.top = corners[0].y;
    for (const Point3& corner : corners)
    {
        flat.push_back(Point{corner.x, corner.z});
        item.top = std::max(item.top, corner.y);
    }
    item.outline = Hull(flat);
    item.kind = kind;
    item.index = index;
    item.colour = box.colour;
    return true;
}

// The scene's items and parrots in level coordinates, or false for a value out of range.
bool Gather(const TxPreviewScene& scene, std::vector<Item>& items, std::vector<Parrot>& parrots)
{
    for (std::size_t i = 0; i < scene.floors.size(); ++i)
    {
        // A floor is a box without height.
        const TxPreviewFloor& floor = scene.floors[i];
        TxPreviewBox box;
        box.matrix = floor.matrix;
        box.lower = {floor.minX, 0, floor.minZ};
        box.upper = {floor.maxX, 0, floor.maxZ};
        box.colour = floor.colour;
        if (!BoxItem(box, 0, i, items.emplace_back()))
            return false;
    }
    for (std::size_t i = 0; i < scene.shapes.size(); ++i)
        if (!BoxItem(scene.shapes[i], 1, i, items.emplace_back()))
            return false;
    for (std::size_t i = 0; i < scene.dominoes.size(); ++i)
        if (!BoxItem(scene.dominoes[i], 2, i, items.emplace_back()))
            return false;
    for (const TxPreviewPoint& parrot : scene.parrots)
    {
        Fixed x, y, z;
        if (!ToFixed(parrot.x, kTxPreviewMaxCoordinate, x) || !ToFixed(parrot.y, kTxPreviewMaxCoordinate, y) ||
            !ToFixed(parrot.z, kTxPreviewMaxCoordinate, z))
            return false;
        parrots.push_back(Parrot{Point{x, z}, parrot.colour});
    }
    return true;
}

// Floors under everything, then by top, then by kind and place in the scene.
bool PaintedBefore(const Item& a, const Item& b)
{
    if ((a.kind == 0) != (b.kind == 0))
        return a.kind == 0;
    if (a.top != b.top)
        return a.top < b.top;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    return a.index < b.index;
}

// The 16 bytes of a name-based GUID (SHA-1, version 5) over the picture, in the engine's layout.
zelGUID PictureGuid(const std::vector<std::uint8_t>& rgba)
{
    // Fixed bytes ahead of the pixels, so that no other name-based GUID of the system can equal
    // a preview's.
    static const char kNamespace[] = "level preview picture";
    std::vector<unsigned char> input(kNamespace, kNamespace + sizeof kNamespace);
    input.insert(input.end(), rgba.begin(), rgba.end());
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(input.data(), input.size(), digest);
    digest[6] = std::uint8_t((digest[6] & 0x0F) | 0x50);
    digest[8] = std::uint8_t((digest[8] & 0x3F) | 0x80);
    zelGUID guid{};
    guid.Data1 = std::uint32_t(digest[0]) << 24 | std::uint32_t(digest[1]) << 16 | std::uint32_t(digest[2]) << 8 |
                 std::uint32_t(digest[3]);
    guid.Data2 = std::uint16_t(digest[4] << 8 | digest[5]);
    guid.Data3 = std::uint16_t(digest[6] << 8 | digest[7]);
    std::copy(digest + 8, digest + 16, guid.Data4);
    return guid;
}

// The date a preview's texture is saved with: none, so that the file does not change with the
// day it is compiled.
constexpr std::int64_t kPreviewDate = 0;

} // namespace

bool TxRasterisePreview(const TxPreviewScene& scene, std::vector<std::uint8_t>& rgba256)
{
    Canvas canvas(rgba256);
    std::vector<Item> items;
    std::vector<Parrot> parrots;
    if (!Gather(scene, items, parrots) || (items.empty() && parrots.empty()))
        return false;

    Bounds bounds;
    for (const Item& item : items)
        for (const Point& p : item.outline)
            bounds.Add(p);
    for (const Parrot& parrot : parrots)
        bounds.Add(parrot.at);
    const Framing framing(bounds);

    std::sort(items.begin(), items.end(), PaintedBefore);
    for (Item& item : items)
    {
        for (Point& p : item.outline)
            p = framing.ToPicture(p);
        canvas.FillConvex(item.outline, item.colour);
    }
    for (const Parrot& parrot : parrots)
    {
        const Point at = framing.ToPicture(parrot.at);
        canvas.FillDisc(at, kParrotRing, Darker(parrot.colour));
        canvas.FillDisc(at, kParrotDisc, parrot.colour);
    }
    return true;
}

CTxMaterial* TxMakePreviewMaterial(const std::vector<std::uint8_t>& rgba256)
{
    if (rgba256.size() != kTxPreviewBytes)
        return nullptr;
    auto* material = new CTxMaterial();
    CZelVMaterial* engineMaterial = material->GetInternalData();
    if (engineMaterial == nullptr)
    {
        material->Release();
        return nullptr;
    }
    // The engine keeps pictures as blue, green, red, alpha with the bottom row first.
    std::vector<std::uint8_t> bgra(kTxPreviewBytes);
    for (std::size_t row = 0; row < std::size_t(kTxPreviewSide); ++row)
    {
        const std::uint8_t* in = &rgba256[row * kTxPreviewSide * 4];
        std::uint8_t* out = &bgra[(kTxPreviewSide - 1 - row) * kTxPreviewSide * 4];
        for (std::size_t x = 0; x < std::size_t(kTxPreviewSide); ++x)
        {
            out[x * 4 + 0] = in[x * 4 + 2];
            out[x * 4 + 1] = in[x * 4 + 1];
            out[x * 4 + 2] = in[x * 4 + 0];
            out[x * 4 + 3] = in[x * 4 + 3];
        }
    }
    CTxTexture* texture = material->CreateTexture(kTxPreviewSide, kTxPreviewSide, 32, bgra.data());
    if (texture == nullptr)
    {
        material->Release();
        return nullptr;
    }
    texture->GetInternalData()->SetLastModifiedDate(kPreviewDate);
    material->SetTexture(0, texture);
    texture->Release();
    engineMaterial->SetGUID(PictureGuid(rgba256));
    return material;
}
