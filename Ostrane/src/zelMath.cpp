/*
 * Provides the geometry and colour arithmetic: reciprocal square roots, ray tests, matrix and
 * quaternion work, RGB and HSL conversion, vertex indexing and curve sampling. Vectors are
 * measured and normalised through InvSqrt, which refines a guess taken from a 128-byte table. That
 * table is the one piece of changing shared state; it is built on first use or by
 * zelBuildInvSqrtTable and handed back by zelFreeInvSqrtTable. The other functions work on their
 * arguments alone.
 */
#include "zelMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "zelMathTables.h"
#include "zelMemory.h"

namespace
{

// The table lives in the library's allocator so that zelDestroy can hand it back before the
// allocator goes. It is published atomically: a first InvSqrt on two threads at once builds it
// twice and keeps one.
std::atomic<unsigned char*> g_pInvSqrtTable{nullptr};

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules.
std::uint32_t FloatBits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

float BitsFloat(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}

unsigned char* BuildTable()
{
    auto* table = static_cast<unsigned char*>(zelAllocateBuffer(128, "zelMath", 37));
    if (table == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < 128; ++i)
    {
        // 0.5 to 2: the lowest exponent bit and six mantissa bits come from i.
        const float x = BitsFloat((i | 0x1F80u) << 17);
        const float y = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
        // Keeps the top eight mantissa bits of the rounded root. For i = 0, x is 0.5, its
        // reciprocal root is about 1.4142, and 0.4142 * 256 gives the entry 106.
        table[i] = static_cast<unsigned char>(((FloatBits(y) + 0x2000u) >> 15) & 0xFFu);
    }
    // 1.0 itself would give a zero mantissa under an exponent one too small.
    table[64] = 0xFF;
    return table;
}

unsigned char* GetTable()
{
    unsigned char* table = g_pInvSqrtTable.load(std::memory_order_acquire);
    if (table != nullptr)
        return table;
    unsigned char* built = BuildTable();
    if (built == nullptr)
        return nullptr;
    // On failure the exchange loads the winner's pointer into table, so the loser frees its own
    // copy and returns the published one.
    if (g_pInvSqrtTable.compare_exchange_strong(table, built, std::memory_order_acq_rel))
        return built;
    zelFree(built);
    return table;
}

VTriple Add(const VTriple& a, const VTriple& b)
{
    return VTriple{a.x + b.x, a.y + b.y, a.z + b.z};
}

VTriple Scale(const VTriple& a, float k)
{
    return VTriple{a.x * k, a.y * k, a.z * k};
}

// Lengths below the square root of 1e-5 count as 0, which is what the callers' parallel tests use.
float Length(const VTriple& v)
{
    const float sq = VTripleDot(v, v);
    if (sq < 0.00001f)
        return 0.0f;
    // InvSqrt yields 1 / length, so this is the length with that function's small approximation
    // error.
    return 1.0f / InvSqrt(sq);
}

// No guard for a zero vector: callers test the length first.
VTriple Normalise(const VTriple& v)
{
    return Scale(v, InvSqrt(VTripleDot(v, v)));
}

// Moves the candidate onto the plane (normal n, offset d) when the ray meets it ahead of the origin.
void IntersectPlane(const VTriple& origin, const VTriple& direction, const VTriple& normal, float offset,
                    VTriple& candidate)
{
    // The plane is the set of points where dot(normal, p) + offset is 0. A ray parallel to it, or
    // one that meets it behind the origin, leaves the candidate as it was.
    const float denom = VTripleDot(normal, direction);
    if (denom == 0.0f)
        return;
    const float t = -(VTripleDot(normal, origin) + offset) / denom;
    if (t >= 0.0f)
        candidate = Add(origin, Scale(direction, t));
}

double Binomial(int a, int k)
{
    // Uses the symmetry of the coefficients to shorten the loop: 4 over 3 is computed as 4 over 1.
    if (k > a / 2)
        k = a - k;
    if (k <= 0)
        return 1.0;
    double r = 1.0;
    // For 5 over 2 the factors are 5 / 2 and 4 / 1, giving 2.5 and then 10. Working in double lets
    // the intermediate value be fractional.
    for (int i = 0; i < k; ++i)
        r = (static_cast<double>(a - i) / static_cast<double>(k - i)) * r;
    return r;
}

// Vertices are equal when all twelve floats compare equal, so +0 and -0 must hash alike and a NaN
// must never find a partner.
struct VertexKey
{
    // Points into the caller's vertex array, so that vertex must stay unchanged for as long as the
    // key is in the map.
    const PolyVert* pVertex;
};

const float* Floats(const PolyVert* v)
{
    return reinterpret_cast<const float*>(v);
}

struct VertexHash
{
    std::size_t operator()(const VertexKey& key) const
    {
        const float* f = Floats(key.pVertex);
        std::size_t h = 1469598103934665603ull;
        for (int i = 0; i < 12; ++i)
        {
            const float value = f[i] == 0.0f ? 0.0f : f[i];
            h = (h ^ FloatBits(value)) * 1099511628211ull;
        }
        return h;
    }
};

struct VertexEqual
{
    bool operator()(const VertexKey& a, const VertexKey& b) const
    {
        const float* fa = Floats(a.pVertex);
        const float* fb = Floats(b.pVertex);
        // The negated equality makes a NaN count as a difference, even when a vertex is compared
        // with itself.
        for (int i = 0; i < 12; ++i)
            if (!(fa[i] == fb[i]))
                return false;
        return true;
    }
};

} // namespace

// Hashing and comparison read a vertex as a plain float array. Padding or an extra member would
// make them read the wrong data, so the build stops instead.
static_assert(sizeof(PolyVert) == 12 * sizeof(float), "a vertex is twelve floats");

void zelBuildInvSqrtTable()
{
    // The result is not needed here. If the allocation fails the pointer stays null and the next
    // InvSqrt tries again.
    GetTable();
}

void zelFreeInvSqrtTable()
{
    // Swapping in null first means that a second call finds nothing to free, and a later InvSqrt
    // builds a new table. No other thread may be inside InvSqrt at this moment, since it reads the
    // table without a lock.
    unsigned char* table = g_pInvSqrtTable.exchange(nullptr, std::memory_order_acq_rel);
    if (table != nullptr)
        zelFree(table);
}

float InvSqrt(float x)
{
    const unsigned char* table = GetTable();
    const std::uint32_t b = FloatBits(x);
    // The index is the lowest exponent bit followed by the top six mantissa bits, the same layout
    // BuildTable uses. Without a table the entry is 0 and the result is much coarser: about 0.869
    // for x = 1.
    const std::uint32_t entry = table != nullptr ? table[(b >> 17) & 0x7Fu] : 0u;
    // Halves and negates the exponent, then puts the table entry in as the mantissa. For x = 4 the
    // exponent field is 129, (380 - 129) / 2 gives 125, and entry 64 (0xFF) makes the first guess
    // 0.49902.
    float a = BitsFloat((((380u - ((b >> 23) & 0xFFu)) << 22) & 0xFF800000u) | (entry << 15));
    // Two Newton steps follow, each computing a * (3 - x * a * a) / 2. The first brings 0.49902
    // for x = 4 to about 0.499997.
    float aa = a * a;
    float aax = aa * x;
    float k = 3.0f - aax;
    float ak = a * k;
    a = ak * 0.5f;
    aa = a * a;
    float xaa = x * aa;
    k = 3.0f - xaa;
    ak = a * k;
    a = ak * 0.5f;
    return a;
}

namespace
{

// Cofactors in the element type the caller asks for, so a double caller keeps its precision.
template <typename T>
T Adjugate(const T* m, T* adjugate)
{
    // The cofactors are collected in a local array first, so the input and output may be the same
    // matrix.
    T inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    for (int i = 0; i < 16; ++i)
        adjugate[i] = inv[i];
    // Returns the determinant, expanded from the cofactors just computed. Dividing the adjugate by
    // it gives the inverse; the division is left to the caller, who must check for 0.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

} // namespace

float MatrixAdjugate(const float m[16], float adjugate[16])
{
    return Adjugate(m, adjugate);
}

double MatrixAdjugate(const double m[16], double adjugate[16])
{
    return Adjugate(m, adjugate);
}

void MatrixToQuaternion(const float m[16], Quat& q)
{
    // For a rotation matrix this sum equals 4 * w * w, so it is 4 for the identity and 0 for a
    // half turn.
    const float t = m[0] + m[5] + m[10] + 1.0f;
    if (t > 0.0f)
    {
        // s is 1 / (4w). For the identity t is 4, s is about 0.25 and w comes out as about 1.
        const float s = InvSqrt(t) * 0.5f;
        q.w = 0.25f / s;
        q.x = (m[6] - m[9]) * s;
        q.y = (m[8] - m[2]) * s;
        q.z = (m[1] - m[4]) * s;
        return;
    }
    // Element (row r, column c) is m[4c + r]. Each branch divides by the largest component, which
    // keeps the division well away from 0.
    if (m[0] > m[5] && m[0] > m[10])
    {
        // For a half turn about x the diagonal is 1, -1, -1, so s = sqrt(4) * 2 = 4 and q.x = 1.
        const float s = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 2.0f;
        q.x = 0.25f * s;
        q.y = (m[4] + m[1]) / s;
        q.z = (m[8] + m[2]) / s;
        q.w = (m[6] - m[9]) / s;
    }
    else if (m[5] > m[10])
    {
        const float s = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 2.0f;
        q.x = (m[4] + m[1]) / s;
        q.y = 0.25f * s;
        q.z = (m[9] + m[6]) / s;
        q.w = (m[8] - m[2]) / s;
    }
    else
    {
        const float s = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 2.0f;
        q.x = (m[8] + m[2]) / s;
        q.y = (m[9] + m[6]) / s;
        q.z = 0.25f * s;
        q.w = (m[1] - m[4]) / s;
    }
}

int PointIntersectsBox(const VTriple& p, const VBox& box)
{
    // Points on a face count as inside, and a NaN coordinate fails the comparisons.
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
                   p.z <= box.max.z
               ? 1
               : 0;
}

int RayIntersectsBox(const VTriple& origin, const VTriple& direction, const VBox& box, VTriple* point)
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};

    bool interval = false;
    float tNear = 0.0f;
    float tFar = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (d[axis] != 0.0f)
        {
            // Each axis gives the span of t in which the ray lies between two opposite faces; the
            // ray is inside the box where the three spans overlap. From x = -2 with direction 1
            // and a box from 0 to 1, the span is 2 to 3.
            float t1 = (lo[axis] - o[axis]) / d[axis];
            float t2 = (hi[axis] - o[axis]) / d[axis];
            // A negative direction meets the high face first, so the two are put in order.
            if (t1 > t2)
                std::swap(t1, t2);
            if (!interval)
            {
                tNear = t1;
                tFar = t2;
                interval = true;
            }
            else
            {
                tNear = std::max(tNear, t1);
                tFar = std::min(tFar, t2);
            }
            // An empty overlap means a miss, and a negative tFar means that the box lies wholly
            // behind the origin.
            if (tFar < tNear || tFar < 0.0f)
                return 0;
        }
        else if (o[axis] < lo[axis] || o[axis] > hi[axis])
        {
            return 0;
        }
    }

    if (point == nullptr)
        return 1;
    // No axis had any direction, so the ray is a single point, already found to be inside the box.
    if (!interval)
    {
        *point = origin;
        return 1;
    }
    // A negative tNear means that the origin is inside the box, and the exit point is reported
    // instead.
    if (tNear >= 0.0f)
        *point = Add(origin, Scale(direction, tNear));
    else if (tFar >= 0.0f)
        *point = Add(origin, Scale(direction, tFar));
    else
        return 0;
    return 1;
}

int RayIntersectsSphere(const VTriple& origin, const VTriple& direction, const VTriple& centre, float radius,
                        VTriple* point)
{
    const VTriple v = VTripleSub(origin, centre);
    // The quadratic is solved without its leading coefficient, so direction must have unit length.
    // From (-5, 0, 0) along x towards a unit sphere at the origin, b is -5, c is 24, the
    // discriminant is 1 and t is 4.
    const float b = VTripleDot(direction, v);
    const float rr = radius * radius;
    const float c = VTripleDot(v, v) - rr;
    const float bb = b * b;
    const float disc = bb - c;
    // A ray that merely touches the sphere has a discriminant of 0 and counts as a miss.
    if (disc <= 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    // Both crossings behind the origin: the ray itself never reaches the sphere.
    if (-b + root < 0.0f)
        return 0;
    const float t = -b - root;
    if (point != nullptr)
        *point = Add(origin, Scale(direction, t));
    return 1;
}

int RayIntersectsCylinder(const VTriple& origin, const VTriple& direction, const VTriple& axis, const VTriple& centre,
                          float radius, float height, VTriple* point)
{
    // centre is the middle of the cylinder, with height / 2 on either side along axis. Both axis
    // and direction are expected to have unit length, since dot products with them are used as
    // distances.
    const VTriple rc = VTripleSub(origin, centre);
    VTriple n = VTripleCross(direction, axis);
    const float ln = Length(n);

    if (ln == 0.0f)
    {
        // Along the axis: inside or outside the radius decides, and there is no single entry point.
        const VTriple offAxis = VTripleSub(rc, Scale(axis, VTripleDot(axis, rc)));
        // Returns 1 without writing point, so a caller must not read it after a hit along the
        // axis.
        return radius >= Length(offAxis) ? 1 : 0;
    }

    n = Normalise(n);
    // n is perpendicular to both lines, so this is the shortest distance between the ray's line
    // and the axis. Beyond the radius there can be no hit.
    const float dist = std::fabs(VTripleDot(rc, n));
    if (!(radius >= dist))
        return 0;

    // Position along the ray where it passes closest to the axis. The entry into the endless
    // cylinder lies before it by the half chord s, corrected for the ray's slant.
    const float t = -VTripleDot(VTripleCross(rc, axis), n) / ln;
    const VTriple o = Normalise(VTripleCross(n, axis));
    const float s = std::sqrt(radius * radius - dist * dist);
    const float tIn = t - std::fabs(s / VTripleDot(o, direction));
    const VTriple hit = Add(origin, Scale(direction, tIn));

    const float halfHeight = height / 2.0f;
    const VTriple top = Add(centre, Scale(axis, halfHeight));
    const VTriple bottom = VTripleSub(centre, Scale(axis, halfHeight));
    // Compares positions along the axis: between the two cap planes the side hit counts, otherwise
    // the caps are tried.
    const float along = VTripleDot(axis, hit);
    if (along < VTripleDot(axis, top) && along > VTripleDot(axis, bottom))
    {
        if (point != nullptr)
            *point = hit;
        return 1;
    }

    // The candidate carries over from plane to plane: a cap plane behind the ray leaves the
    // previous candidate in place for that cap's distance test.
    VTriple candidate = hit;
    IntersectPlane(origin, direction, axis, -VTripleDot(axis, top), candidate);
    // The hit on a cap counts when it lies closer to the cap's centre than the radius.
    if (radius > Length(VTripleSub(top, candidate)))
    {
        if (point != nullptr)
            *point = candidate;
        return 1;
    }
    const VTriple down = Scale(axis, -1.0f);
    IntersectPlane(origin, direction, down, -VTripleDot(down, bottom), candidate);
    if (radius > Length(VTripleSub(bottom, candidate)))
    {
        if (point != nullptr)
            *point = candidate;
        return 1;
    }
    return 0;
}

VTriple CalculateVectorOfReflection(const VTriple& v, const VTriple& n)
{
    // Computes v - 2 * dot(v, n) * n, which needs a unit normal. For v = (1, -1, 0) and n = (0, 1,
    // 0), k is -1 and the result is (1, 1, 0).
    const float k = VTripleDot(v, n);
    return VTriple{v.x - (2.0f * n.x) * k, v.y - k * (2.0f * n.y), v.z - k * (2.0f * n.z)};
}

VTriple CalculateVectorOfReflection(const VTriple& v, const Plane4& plane)
{
    // A direction has no position, so the plane's offset plays no part.
    return CalculateVectorOfReflection(v, VTriple{plane.a, plane.b, plane.c});
}

HSL4 RGB2HSL(const Color4& c)
{
    const float maxC = std::max(c.r, std::max(c.g, c.b));
    const float minC = std::min(c.r, std::min(c.g, c.b));
    HSL4 out{};
    out.l = (maxC + minC) * 0.5f;
    const float delta = maxC - minC;

    out.s = 0.0f;
    // Black and white are left at saturation 0, which also keeps both divisors below away from 0.
    if (out.l > 0.0f && out.l < 1.0f)
    {
        if (out.l < 0.5f)
            out.s = delta / (2.0f * out.l);
        else
            out.s = delta / (2.0f - 2.0f * out.l);
    }

    out.h = 0.0f;
    if (delta > 0.0f)
    {
        // The second test in each condition settles ties. Yellow (1, 1, 0) skips the red case and
        // takes the green one: -1 + 2 = 1, or 60 degrees. When the three are equal delta is 0 and
        // the hue stays 0.
        if (c.r == maxC && c.g != maxC)
            out.h = (c.g - c.b) / delta;
        else if (c.g == maxC && c.b != maxC)
            out.h = (c.b - c.r) / delta + 2.0f;
        else if (c.b == maxC && c.r != maxC)
            out.h = (c.r - c.g) / delta + 4.0f;
        out.h = out.h * 60.0f;
    }
    out.a = c.a;
    return out;
}

Color4 HSL2RGB(const HSL4& h)
{
    float r, g, b;
    // RGB2HSL leaves hues between magenta and red negative; the sectors below cover 0 to 360 only,
    // so the hue is brought into that turn first.
    float hue = std::fmod(h.h, 360.0f);
    if (hue < 0.0f)
        hue += 360.0f;
    // Each channel ramps up and down across its sector and is cut at 1 below, which creates the
    // flat stretches. A hue of 30 gives red 1.5, cut to 1, green 0.5 and blue 0.
    if (hue < 120.0f)
    {
        r = (120.0f - hue) / 60.0f;
        g = hue / 60.0f;
        b = 0.0f;
    }
    else if (hue < 240.0f)
    {
        r = 0.0f;
        g = (240.0f - hue) / 60.0f;
        b = (hue - 120.0f) / 60.0f;
    }
    else
    {
        r = (hue - 240.0f) / 60.0f;
        g = 0.0f;
        b = (360.0f - hue) / 60.0f;
    }
    r = std::min(r, 1.0f);
    g = std::min(g, 1.0f);
    b = std::min(b, 1.0f);

    // Spreads the channels around 1 by the saturation: at 0 they all become 1, at 1 they cover 0
    // to 2.
    const float s2 = 2.0f * h.s;
    const float grey = 1.0f - h.s;
    r = grey + s2 * r;
    g = grey + s2 * g;
    b = grey + s2 * b;

    const float l = h.l;
    Color4 out{};
    if (l < 0.5f)
    {
        // In the dark half lightness simply scales the channels. The light half uses 2l - 1 +
        // channel * (1 - l), so a channel of 2 gives 1 and a grey channel of 1 gives l.
        out.r = l * r;
        out.g = l * g;
        out.b = l * b;
    }
    else
    {
        const float l2 = 2.0f * l;
        const float rest = 1.0f - l;
        out.r = l2 + r * rest - 1.0f;
        out.g = l2 + g * rest - 1.0f;
        out.b = l2 + b * rest - 1.0f;
    }
    out.a = h.a;
    return out;
}

int ZelIsIdentityMatrix(const float m[16])
{
    static const float kIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Compares bytes without tolerance, so a matrix holding -0 or a slightly rounded 1 is not
    // reported as the identity.
    return std::memcmp(m, kIdentity, sizeof(kIdentity)) == 0 ? 1 : 0;
}

void zelGenerateIndicesFromVertexList(PolyVert* vertices, ZELDWORD& count, ZELWORD* indices, ZELDWORD& indexCount)
{
    // The upper limit keeps the largest index at 65534. On refusal count keeps its value and only
    // indexCount is set to 0.
    if (vertices == nullptr || indices == nullptr || count == 0 || count > 65535)
    {
        indexCount = 0;
        return;
    }

    // Distinct vertices are compacted to the front in place: the k-th distinct vertex lands at
    // k, which is never past the vertex being read. The map finds an earlier equal vertex without
    // a search over every distinct one.
    std::unordered_map<VertexKey, ZELWORD, VertexHash, VertexEqual> seen;
    seen.reserve(count);
    ZELDWORD unique = 0;
    indexCount = 0;
    for (ZELDWORD i = 0; i < count; ++i)
    {
        const auto found = seen.find(VertexKey{&vertices[i]});
        if (found != seen.end())
        {
            indices[indexCount++] = found->second;
            continue;
        }
        if (unique != i)
            vertices[unique] = vertices[i];
        // The key refers to the compacted slot, which is never written again because unique only
        // grows. For A, B, A, C the vertices become A, B, C, the indices 0, 1, 0, 2, and count 3.
        seen.emplace(VertexKey{&vertices[unique]}, static_cast<ZELWORD>(unique));
        indices[indexCount++] = static_cast<ZELWORD>(unique);
        ++unique;
    }
    count = unique;
}

float DistanceFromSegment(const VTriple& p, const VTriple& a, const VTriple& b)
{
    const VTriple ab = VTripleSub(b, a);
    const VTriple dir = Normalise(ab);
    const float len = Length(ab);
    // k is how far along the segment the foot of the perpendicular from p lies. Below 0 or beyond
    // the length the nearer end is the closest point.
    const float k = VTripleDot(dir, VTripleSub(p, a));
    VTriple closest;
    if (k < 0.0f)
        closest = a;
    else if (k > len)
        closest = b;
    else
        closest = Add(a, Scale(dir, k));
    return Length(VTripleSub(closest, p));
}

void MatBuildFromVector(const VTriple& from, const VTriple& to, float m[16])
{
    // This is the cross product of to and from, in that order; the signs of the sine terms below
    // match it. From x to y the axis is (0, 0, -1), and the first four elements come out as about
    // (0, 1, 0, 0), which is y.
    VTriple axis{from.z * to.y - from.y * to.z, from.x * to.z - to.x * from.z, from.y * to.x - from.x * to.y};
    if (Length(axis) < 0.00001f)
    {
        static const float kIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(m, kIdentity, sizeof(kIdentity));
        return;
    }
    axis = Normalise(axis);
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    // The dot product is the cosine of the angle only for unit vectors, so both inputs must be
    // normalised.
    const float angle = std::acos(VTripleDot(from, to));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float e = 1.0f - c;
    const float xye = x * y * e;
    const float xze = x * z * e;
    const float yze = y * z * e;
    m[0] = c + x * x * e;
    m[1] = xye - z * s;
    m[2] = xze + y * s;
    m[3] = 0.0f;
    m[4] = xye + z * s;
    m[5] = c + y * y * e;
    m[6] = yze - x * s;
    m[7] = 0.0f;
    m[8] = xze - y * s;
    m[9] = yze + x * s;
    m[10] = c + z * z * e;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void zelBuildBezierCurve(const T_ZELArray<VTriple>& controlPoints, T_ZELArray<VTriple>& output, int count)
{
    // Clearing comes first, so output must not be the same array as controlPoints.
    output.Clear();
    const ZELDWORD n = controlPoints.GetSize();
    if (n == 0)
        return;

    T_ZELArray<double> weights;
    weights.SetSize(n);
    // The weights are written by index below, so a SetSize that did not reach n ends the call with
    // an empty output.
    if (weights.GetSize() != n)
        return;
    for (ZELDWORD j = 0; j < n; ++j)
        weights[j] = Binomial(static_cast<int>(n - 1), static_cast<int>(j));

    output.Add(controlPoints[0]);
    for (int i = 1; i < count; ++i)
    {
        const double t = (1.0 / count) * i;
        // c begins as (1 - t) to the power n - 1 and is multiplied by t / (1 - t) for each further
        // control point. With three points and t = 0.5 the weights are 0.25, 0.5 and 0.25.
        double c = std::pow(1.0 - t, static_cast<double>(n - 1));
        // i stops before count, so t stays below 1 and the divisor is not 0. The last control
        // point is added directly after the loop, giving count + 1 points for a count of 1 or
        // more.
        const double q = t / (1.0 - t);
        long double x = 0.0L, y = 0.0L, z = 0.0L;
        for (ZELDWORD j = 0; j < n; ++j)
        {
            const long double w = static_cast<long double>(weights[j] * c);
            x += w * controlPoints[j].x;
            y += w * controlPoints[j].y;
            z += w * controlPoints[j].z;
            c *= q;
        }
        output.Add(VTriple{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
    output.Add(controlPoints[n - 1]);
}

void zelBuildLinearCurve(const T_ZELArray<VTriple>& points, T_ZELArray<VTriple>& output, int count)
{
    // A count of 1 would divide 0 by 0 for its single sample.
    if (points.GetSize() < 2 || count < 2)
        return;
    const float pi = 3.1415927f;
    // Samples are appended to whatever output already holds, and the size of points is read again
    // on each turn, so the two must be different arrays.
    for (ZELDWORD k = 0; k + 1 < points.GetSize(); ++k)
    {
        const VTriple a = points[k];
        const VTriple b = points[k + 1];
        for (int i = 0; i < count; ++i)
        {
            // Both ends of a segment are sampled, so an inner point appears twice: three points
            // with a count of 3 give six samples.
            const float f = static_cast<float>(i) / static_cast<float>(count - 1);
            // The cosine eases the motion, with samples crowding near the ends of a segment. At f
            // = 0.25 the share of a is still about 0.854, where a straight blend would give 0.75.
            const float c = (std::cos(f * pi) + 1.0f) * 0.5f;
            const float rest = 1.0f - c;
            output.Add(Add(Scale(a, c), Scale(b, rest)));
        }
    }
}
