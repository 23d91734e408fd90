// The see-through parts of the game core's sprites, as the loads that read them see them: a
// picture loaded without a colour key (texture flags 0) must carry an alpha channel that is 0
// where whatever lies behind it shows (the menu logo's corners, the locked hint star's
// background), and a picture loaded with the key (flags 4) must use the key colour exactly there.
#include <cstdint>
#include <string>
#include <vector>

#include "CxImage.h"
#include "content_test_support.h"

namespace
{

struct Texel
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Decoded
{
    int width = 0, height = 0;
    bool alpha = false;
    std::vector<Texel> pixels; // top row first

    const Texel& AtUV(double u, double v) const
    {
        const int x = std::min(width - 1, std::max(0, int(u * width)));
        const int y = std::min(height - 1, std::max(0, int(v * height)));
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

bool DecodeSurface(std::uint32_t id, Decoded& out)
{
    for (const CatalogueEntry& e : ReadCatalogueRows())
    {
        if (e.module != "tumblemgr" || e.type != "SURFACE" || e.id != id || e.status != "final")
            continue;
        const auto packed = Packed(e);
        std::vector<unsigned char> bytes(packed.begin(), packed.end());
        CxImage image;
        if (!image.Decode(bytes.data(), bytes.size(), ZEL_IMAGE_FORMAT_UNKNOWN))
            return false;
        out.width = int(image.GetWidth());
        out.height = int(image.GetHeight());
        out.alpha = image.AlphaIsValid();
        out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
            {
                Texel& p = out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)];
                image.GetPixelColor(std::uint32_t(x), std::uint32_t(out.height - 1 - y), p.r, p.g, p.b, p.a);
            }
        return true;
    }
    return false;
}

struct SpriteCase
{
    std::uint32_t id;
    int flags;             // texture flags of the game's load
    double clearU, clearV; // a point that must let the background show
    double solidU, solidV; // a point of the sprite itself
};

TEST(PictureAlpha, SpritesLetTheBackgroundShowAsTheirLoadsReadThem)
{
    const SpriteCase cases[] = {
        {147, 0, 0.005, 0.02, 0.5, 0.5}, // the menu logo's plate: its corners
        {292, 0, 0.03, 0.03, 0.5, 0.55}, // the locked hint star on the heads-up display
        {283, 4, 0.03, 0.03, 0.5, 0.42}, // a parrot's thought balloon (keyed)
        {291, 4, 0.97, 0.03, 0.5, 0.42},
    };
    for (const SpriteCase& c : cases)
    {
        SCOPED_TRACE("SURFACE " + std::to_string(c.id));
        Decoded p;
        ASSERT_TRUE(DecodeSurface(c.id, p));
        const Texel& clear = p.AtUV(c.clearU, c.clearV);
        const Texel& solid = p.AtUV(c.solidU, c.solidV);
        if (c.flags == 0)
        {
            ASSERT_TRUE(p.alpha) << "loaded without a colour key: only an alpha channel can make it see-through";
            EXPECT_EQ(clear.a, 0);
            EXPECT_EQ(solid.a, 255);
        }
        else
        {
            EXPECT_TRUE(clear.r <= 2 && clear.g <= 2 && clear.b <= 2)
                << int(clear.r) << "," << int(clear.g) << "," << int(clear.b) << " is not the key";
            EXPECT_FALSE(solid.r <= 2 && solid.g <= 2 && solid.b <= 2);
        }
    }
}

} // namespace
