// Vector and matrix helpers, boxes, cameras and collision blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "zelVBox.h"
#include "zelVCamera.h"
#include "zelVCollisionInfo.h"
#include "zelVMath.h"

namespace
{

// A quarter turn is passed as kPi / 2, so its cosine comes out near zero rather than exactly zero,
// and results built on it need a tolerance.
constexpr float kPi = 3.14159265f;

// Both pointers must reach 16 floats, as nothing here checks it. A tolerance of 0.0f turns
// EXPECT_NEAR into a demand for equal values, which callers use where no rounding is allowed.
void ExpectMatrix(const float* got, const float* want, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// The offset sits in elements 12 to 14, the last row of the array, so the point (0,0,0) lands on
// (x, y, z).
void Translation(float* m, float x, float y, float z)
{
    MatrixIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

TEST(VideoMath, MatrixMultiplyAppliesTheFirstArgumentFirst)
{
    float translate[16], rotate[16], out[16];
    Translation(translate, 1.0f, 0.0f, 0.0f);
    MatrixRotationAxis(VTriple{0.0f, 0.0f, 1.0f}, kPi / 2, rotate);
    // Translate by x, then rotate: (0,0,0) -> (1,0,0) -> rotated.
    MatrixMultiply(translate, rotate, out);
    // The origin tells the two orders apart. Translated first it becomes (1,0,0) and then turns a
    // quarter about Z; rotated first it would stay put and end at (1,0,0).
    const VTriple origin{0.0f, 0.0f, 0.0f};
    VTriple result;
    TransformPoints(&origin, &result, out, 1);
    float rotated[16];
    MatrixCopy(rotated, rotate);
    VTriple viaRotation;
    const VTriple moved{1.0f, 0.0f, 0.0f};
    TransformPoints(&moved, &viaRotation, rotated, 1);
    EXPECT_NEAR(result.x, viaRotation.x, 1e-5f);
    EXPECT_NEAR(result.y, viaRotation.y, 1e-5f);
    float identity[16];
    MatrixIdentity(identity);
    MatrixMultiply(identity, rotate, out);
    ExpectMatrix(out, rotate);
}

TEST(VideoMath, RotationAxisIsElementForElementAsWritten)
{
    const VTriple axis{0.6f, 0.0f, 0.8f};
    const float angle = 0.7f;
    float m[16];
    MatrixRotationAxis(axis, angle, m);
    // The comparison at the end has no tolerance, so these expressions must round just as the
    // library's do. Regrouping a term on either side can change the last bit and fail the test.
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // The signs fix the direction of turn: for the axis (0,0,1) the second element is -s and the
    // fifth is +s.
    const float want[16] = {c + x * x * t,
                            x * y * t - z * s,
                            y * s + x * z * t,
                            0,
                            x * y * t + z * s,
                            c + y * y * t,
                            y * z * t - x * s,
                            0,
                            x * z * t - y * s,
                            y * z * t + x * s,
                            c + z * z * t,
                            0,
                            0,
                            0,
                            0,
                            1};
    ExpectMatrix(m, want, 0.0f);
}

TEST(VideoMath, InverseTransposeAndPointTransforms)
{
    float m[16], inverse[16], want[16];
    Translation(m, 1, 2, 3);
    MatrixInverse(m, inverse);
    Translation(want, -1, -2, -3);
    ExpectMatrix(inverse, want);
    float transposed[16];
    MatrixTranspose(m, transposed);
    // Element 12 of m holds the x offset 1 and element 3 holds 0, so after the transpose the two
    // values have changed places.
    EXPECT_EQ(transposed[3], 1.0f);
    EXPECT_EQ(transposed[12], 0.0f);
    MatrixTranspose(transposed, transposed); // in place
    ExpectMatrix(transposed, m, 0.0f);

    float flat[16];
    MatrixIdentity(flat);
    flat[15] = 0.0f; // last column zero: w is 0 for every point
    const VTriple points[2] = {{1, 2, 3}, {4, 5, 6}};
    // The expected result for w = 0 is the zero vector, compared exactly. A plain division by w
    // would give infinities or NaN here.
    VTriple out[2];
    TransformPoints(points, out, flat, 2);
    EXPECT_TRUE((out[0] == VTriple{0, 0, 0}));
    EXPECT_TRUE((out[1] == VTriple{0, 0, 0}));
}

TEST(VideoMath, VectorsAndPlanes)
{
    VTriple v{3.0f, 0.0f, 4.0f};
    VectorNormalize(v);
    EXPECT_NEAR(v.x, 0.6f, 1e-3f);
    EXPECT_NEAR(v.z, 0.8f, 1e-3f);
    // The true length is about 0.0017, yet exactly 0 is expected: very short vectors count as
    // having no length.
    EXPECT_EQ(VectorLength(VTriple{0.001f, 0.001f, 0.001f}), 0.0f);
    EXPECT_NEAR(VectorLength(VTriple{0.0f, 3.0f, 4.0f}), 5.0f, 1e-2f);
    VTriple cross;
    VectorCrossProduct(cross, VTriple{1, 0, 0}, VTriple{0, 1, 0});
    EXPECT_TRUE((cross == VTriple{0, 0, 1}));
    const Plane4 plane{0.0f, 1.0f, 0.0f, 100.0f};
    // The dot product is 0*5 + 1*2 + 0*7 = 2; with d added it would be 102.
    EXPECT_EQ(PlaneNormalDot(VTriple{5, 2, 7}, plane), 2.0f); // d is not added
    Plane4 p{0.0f, 2.0f, 0.0f, 4.0f};
    // The normal has length 2, so b becomes 1, and d is divided along with it, 4 / 2 = 2, which
    // keeps the plane in the same place.
    PlaneNormalize(p);
    EXPECT_NEAR(p.b, 1.0f, 1e-3f);
    EXPECT_NEAR(p.d, 2.0f, 1e-2f);
    EXPECT_TRUE((VDouble{1, 2} * 2.0f + VDouble{1, 1}).x == 3.0f);
    EXPECT_TRUE((Color4{1, 2, 3, 4} != Color4{1, 2, 3, 5}));
}

// Counts how often the virtual two-corner SetBounds is reached. The using declaration is needed
// because the override would otherwise hide the base's six-float overload of the same name.
class WatchingBox : public CZelVBox
{
public:
    using CZelVBox::SetBounds;
    void SetBounds(const VTriple& low, const VTriple& high) override
    {
        ++calls;
        CZelVBox::SetBounds(low, high);
    }
    int calls = 0;
};

TEST(VideoBounds, SixFloatBoundsReachTheOverrideAndStayUnordered)
{
    WatchingBox box;
    box.AddRef();
    // The low corner (1,2,3) lies above the high corner (0,0,0) on each axis. The values must come
    // back as given, so callers that need ordered corners have to order them first.
    box.SetBounds(1, 2, 3, 0, 0, 0);
    EXPECT_EQ(box.calls, 1);
    EXPECT_TRUE((box.GetMin() == VTriple{1, 2, 3}));
    EXPECT_TRUE((box.GetMax() == VTriple{0, 0, 0}));
    CZelVBox copy(box);
    EXPECT_TRUE((copy.GetMin() == VTriple{1, 2, 3}));
    copy.AddRef();
    // The third argument is the up vector. The second camera is built from the first alone, so its
    // GetUp shows that copying carries the vector over.
    CZelVCamera camera(VTriple{1, 2, 3}, VTriple{0, 0, 0}, VTriple{0, 1, 0});
    camera.AddRef();
    CZelVCamera other(camera);
    other.AddRef();
    EXPECT_TRUE((other.GetUp() == VTriple{0, 1, 0}));
}

TEST(VideoBounds, ClonesCarryTheThreeFaceArraysOnly)
{
    CZelVCollisionInfo* info = new CZelVCollisionInfo();
    ASSERT_EQ(info->Allocate(3), 1);
    info->faceRecords[5] = 2.5f;
    info->faceShorts[2] = 7;
    // Pointing owner at the block itself gives the clone a non-null value to copy by mistake; the
    // null expected below shows that the link stays behind.
    info->owner = info;
    CZelVCollisionInfo* clone = info->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->faceCount, 3u);
    EXPECT_EQ(clone->faceRecords[5], 2.5f);
    EXPECT_EQ(clone->faceShorts[2], 7);
    EXPECT_EQ(clone->owner, nullptr);
    EXPECT_EQ(clone->next, nullptr);
    EXPECT_EQ(clone->faceWords, nullptr);
    clone->Release();
    // A block that was never allocated must still give a clone, with a face count of 0 and no
    // arrays, rather than a null result.
    CZelVCollisionInfo empty;
    empty.AddRef();
    CZelVCollisionInfo* emptyClone = empty.Clone();
    ASSERT_NE(emptyClone, nullptr);
    EXPECT_EQ(emptyClone->faceCount, 0u);
    EXPECT_EQ(emptyClone->faceWords, nullptr);
    emptyClone->Release();
    info->Release();
}

} // namespace
