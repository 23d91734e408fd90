// The enumerated properties' texts both ways, "<Unknown>" for values outside the tables, and the
// texture matrix of layer 0.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "TxMatrix.h"
#include "TxWorldObjectValues.h"

TEST(TxWorldObjectValues, EnumeratedTextsBothWays)
{
    // Each row pairs a number-to-text function with its text-to-number partner, so one loop can
    // check both directions for three different properties.
    struct Case
    {
        const char* (*text)(std::int32_t);
        int (*value)(const char*, std::int32_t*);
        std::int32_t number;
        const char* shown;
    };
    // The numbers are not list positions: body types start at 1, and collision sounds go 0, 1, 2,
    // 4, so "Wood" is number 4. An empty text is a proper collision sound, number 0, not a missing
    // one.
    const Case known[] = {
        {TxBodyTypeText, TxBodyTypeFromText, 1, "Interactive"},
        {TxBodyTypeText, TxBodyTypeFromText, 2, "Immobile"},
        {TxBodyTypeText, TxBodyTypeFromText, 3, "Scenic"},
        {TxLaserBehaviorText, TxLaserBehaviorFromText, 0, "Block"},
        {TxLaserBehaviorText, TxLaserBehaviorFromText, 1, "Reflect"},
        {TxLaserBehaviorText, TxLaserBehaviorFromText, 2, "Transparent"},
        {TxCollisionSoundText, TxCollisionSoundFromText, 0, ""},
        {TxCollisionSoundText, TxCollisionSoundFromText, 1, "Marble"},
        {TxCollisionSoundText, TxCollisionSoundFromText, 2, "Metal"},
        {TxCollisionSoundText, TxCollisionSoundFromText, 4, "Wood"},
    };
    for (const Case& row : known)
    {
        EXPECT_EQ(std::string(row.shown), row.text(row.number));
        // Starts at -5, which no row uses, so a reader that returns 1 without storing a number
        // fails the last comparison.
        std::int32_t value = -5;
        EXPECT_EQ(1, row.value(row.shown, &value)) << row.shown;
        EXPECT_EQ(row.number, value);
    }

    // Values outside the tables show "<Unknown>"; texts outside them change nothing.
    for (std::int32_t outside : {-1, 0, 4, 7})
        EXPECT_EQ(std::string("<Unknown>"), TxBodyTypeText(outside));
    for (std::int32_t outside : {-1, 3, 7})
        EXPECT_EQ(std::string("<Unknown>"), TxLaserBehaviorText(outside));
    // 3 is tested here because it lies inside the range of collision sounds yet has no text of its
    // own.
    for (std::int32_t outside : {3, 5, 6, 8, -1})
        EXPECT_EQ(std::string("<Unknown>"), TxCollisionSoundText(outside));
    // The whole text must match, case included: a small first letter or a trailing blank is
    // refused, as are the empty text and null. The 42 must still be there after both readers
    // refuse.
    for (const char* text : std::initializer_list<const char*>{"<Unknown>", "immobile", "Scenic ", "", nullptr})
    {
        std::int32_t value = 42;
        EXPECT_EQ(0, TxBodyTypeFromText(text, &value));
        EXPECT_EQ(0, TxLaserBehaviorFromText(text, &value));
        EXPECT_EQ(42, value);
    }
    std::int32_t bits = 42;
    EXPECT_EQ(0, TxCollisionSoundFromText("wood", &bits));
    EXPECT_EQ(0, TxCollisionSoundFromText(nullptr, &bits));
    EXPECT_EQ(42, bits);

    // The permitted lists, in their order.
    EXPECT_EQ(std::string("Interactive"), TX_BODY_TYPE_TEXTS[0]);
    EXPECT_EQ(std::string("Scenic"), TX_BODY_TYPE_TEXTS[2]);
    EXPECT_EQ(std::string("Transparent"), TX_LASER_BEHAVIOR_TEXTS[2]);
    EXPECT_EQ(std::string(""), TX_COLLISION_SOUND_TEXTS[0]);
    // Index 3 holds the text of number 4, so a position in this list must not be used as the
    // sound's number.
    EXPECT_EQ(std::string("Wood"), TX_COLLISION_SOUND_TEXTS[3]);
}

TEST(TxWorldObjectValues, TextureLayerMatrixRotatesThenScalesThenMoves)
{
    struct Case
    {
        float uOrigin, vOrigin, uRepeat, vRepeat, degrees;
        VTriple point, expected;
    };
    // Take origin (0.5, 0), repeat (2, 1), 90 degrees and the point (1, 0): rotation gives (0,
    // -1), scaling leaves it there, and the move gives (0.5, -1). In the last row (0, 1) turns to
    // (1, 0) and then doubles to (2, 0); scaling first would give (1, 0).
    const Case cases[] = {
        {0, 0, 1, 1, 0, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}},
        {1, 1, 1, 1, 0, {0, 0, 0}, {1, 1, 0}}, // rotation alone: repeat 1 and origin (1, 1)
        {0, 0, 2, 3, 0, {0.5f, 0.5f, 0}, {1, 1.5f, 0}},
        {0, 0, 1, 1, 90, {1, 0, 0}, {0, -1, 0}},       // rows: element 1 is -sin
        {0.5f, 0, 2, 1, 90, {1, 0, 0}, {0.5f, -1, 0}}, // rotated, then scaled, then moved
        {0, 0, 2, 1, 90, {0, 1, 0}, {2, 0, 0}},
    };
    for (const Case& row : cases)
    {
        float m[16];
        TxBuildTextureLayerMatrix(row.uOrigin, row.vOrigin, row.uRepeat, row.vRepeat, row.degrees, m);
        VTriple out;
        MatTransformVertices(&row.point, &out, m, 1);
        EXPECT_NEAR(row.expected.x, out.x, 1e-5f) << row.degrees;
        EXPECT_NEAR(row.expected.y, out.y, 1e-5f) << row.degrees;
        EXPECT_NEAR(row.expected.z, out.z, 1e-5f);
        // The layer works in the u-v plane, so the z scale and the last diagonal element must stay
        // exactly 1.
        EXPECT_EQ(1.0f, m[10]);
        EXPECT_EQ(1.0f, m[15]);
    }
}

TEST(TxWorldObjectValues, SystemPropertiesAreKnownWhateverTheirCase)
{
    for (const char* name : TX_SYSTEM_PROPERTIES)
    {
        std::string upper(name), lower(name);
        // The cast to unsigned char matters: toupper and tolower are undefined for a negative char
        // other than EOF.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(TxIsSystemProperty(name)) << name;
        EXPECT_TRUE(TxIsSystemProperty(upper.c_str())) << upper;
        EXPECT_TRUE(TxIsSystemProperty(lower.c_str())) << lower;
    }
    EXPECT_TRUE(TxIsSystemProperty("radius"));
    EXPECT_TRUE(TxIsSystemProperty("checkpoint key"));
    // Case is forgiven, spacing is not: "checkpoint key" is known, but two blanks or none between
    // the words is refused. Null must give false.
    for (const char* other : std::initializer_list<const char*>{"Mass", "Widths", "Widt", "Checkpoint  Key",
                                                                "CheckpointKey", "Hinge_vX", "Name", "", nullptr})
        EXPECT_FALSE(TxIsSystemProperty(other)) << (other != nullptr ? other : "(null)");
}
