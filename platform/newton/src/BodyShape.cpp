#include "BodyShape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "AffineConvexShape.h"
#include "Tuning.h"

namespace newton {
namespace {

struct BuiltPart {
    std::shared_ptr<btCollisionShape> shape;
    btTransform local;
    bool identity = true;
};

bool nearlyEqual(btScalar a, btScalar b)
{
    return btFabs(a - b) <= btScalar(1e-5) * btMax(btFabs(a), btFabs(b));
}

btScalar marginFor(btScalar smallestHalfExtent)
{
    return btMin(tuning::kConvexMargin, smallestHalfExtent * btScalar(0.2));
}

// The boxes made or found lately, the most recently used first: they outlive the
// world whose bodies used them, so a level loaded again (a restart, the level
// checker's dozens of runs) finds its boxes with their faces already built.
class KeptBoxes {
public:
    void use(const std::shared_ptr<btBoxShape>& box)
    {
        // Bodies come in runs of one size (a level's dominoes).
        if (!m_boxes.empty() && m_boxes.front() == box) return;
        auto found = std::find(m_boxes.begin(), m_boxes.end(), box);
        if (found == m_boxes.end()) {
            if (m_boxes.size() == std::size_t(tuning::kBoxShapesKept)) m_boxes.pop_back();
            m_boxes.insert(m_boxes.begin(), box);
        } else {
            std::rotate(m_boxes.begin(), found, found + 1);
        }
    }

private:
    std::vector<std::shared_ptr<btBoxShape>> m_boxes;
};

// Bodies made from boxes of one size share one box shape: its face data is the
// largest part of a box body's memory, and a level holds thousands of equal
// dominoes. Shapes never change once built; a shape goes with its last body or
// when it drops out of the kept boxes, whichever is later.
std::shared_ptr<btCollisionShape> sharedBox(const btVector3& half, btScalar margin)
{
    static std::mutex lock;
    static std::map<std::array<std::uint32_t, 4>, std::weak_ptr<btBoxShape>> boxes;
    static KeptBoxes kept;
    std::array<std::uint32_t, 4> key;
    const float values[4] = {float(half.x()), float(half.y()), float(half.z()), float(margin)};
    std::memcpy(key.data(), values, sizeof values);

    std::lock_guard<std::mutex> guard(lock);
    if (std::shared_ptr<btBoxShape> found = boxes[key].lock()) {
        kept.use(found);
        return found;
    }
    // Bullet's own allocation keeps the shape aligned.
    std::shared_ptr<btBoxShape> box(new btBoxShape(half));
    box->setMargin(margin);
    // With its faces known, a box meets another shape with faces by clipping
    // (a whole contact patch per step) instead of by GJK points, which let tall
    // boxes rock and creep. Mesh triangles it meets through the layer's own
    // contact (BoxTriangleCollision), which clips its face too.
    box->initializePolyhedralFeatures();
    boxes[key] = box;
    kept.use(box);
    // Sizes no body uses any more are dropped now and then.
    if ((boxes.size() & (boxes.size() - 1)) == 0) {
        for (auto it = boxes.begin(); it != boxes.end();) it = it->second.expired() ? boxes.erase(it) : std::next(it);
    }
    return box;
}

// Bodies made of one shared box, placed the same way in the body, share one
// compound around it as well: the compound, its child record and its bounding
// tree are read only once built, and a level of thousands of equal dominoes
// would otherwise hold thousands of equal copies.
std::shared_ptr<btCompoundShape> sharedCompound(const std::shared_ptr<btCollisionShape>& child,
                                                const btTransform& local)
{
    static std::mutex lock;
    static std::map<std::array<std::uint32_t, 14>, std::weak_ptr<btCompoundShape>> compounds;
    std::array<std::uint32_t, 14> key{};
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(child.get());
    key[0] = std::uint32_t(address);
    key[1] = std::uint32_t(std::uint64_t(address) >> 32);
    float values[12];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) values[r * 3 + c] = float(local.getBasis()[r][c]);
        values[9 + r] = float(local.getOrigin()[r]);
    }
    std::memcpy(key.data() + 2, values, sizeof values);

    std::lock_guard<std::mutex> guard(lock);
    if (std::shared_ptr<btCompoundShape> found = compounds[key].lock()) return found;
    auto* compound = new btCompoundShape(true, 1);
    compound->addChildShape(local, child.get());
    // The compound keeps its child alive.
    std::shared_ptr<btCompoundShape> shared(compound, [child](btCompoundShape* c) { delete c; });
    compounds[key] = shared;
    if ((compounds.size() & (compounds.size() - 1)) == 0) {
        for (auto it = compounds.begin(); it != compounds.end();)
            it = it->second.expired() ? compounds.erase(it) : std::next(it);
    }
    return shared;
}

// A part whose linear map is a rotation after a scale along the primitive's own
// axes maps onto a native Bullet shape with a rigid local transform; anything else
// (shear, or a scale the primitive cannot take) goes through its support function.
BuiltPart buildPart(const ConvexPart& part)
{
    BuiltPart out;
    const btMatrix3x3& l = part.placement.linear;
    btVector3 c[3] = {l.getColumn(0), l.getColumn(1), l.getColumn(2)};
    btScalar d[3] = {c[0].length(), c[1].length(), c[2].length()};
    if (!(d[0] > SIMD_EPSILON && d[1] > SIMD_EPSILON && d[2] > SIMD_EPSILON)) return out;

    bool orthogonal = true;
    for (int i = 0; i < 3 && orthogonal; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (btFabs(c[i].dot(c[j])) > btScalar(1e-5) * d[i] * d[j]) orthogonal = false;
        }
    }
    const btVector3& s = part.size;
    bool native = orthogonal;
    if (part.kind == PrimitiveKind::Sphere) native = native && nearlyEqual(d[0], d[1]) && nearlyEqual(d[0], d[2]);
    if (part.kind == PrimitiveKind::Cylinder) native = native && nearlyEqual(d[1], d[2]);

    if (!native) {
        btVector3 axisLengths(d[0], d[1], d[2]);
        btScalar smallest = (s * axisLengths).length() * btScalar(0.05);
        out.shape = std::make_unique<AffineConvexShape>(part, marginFor(smallest));
        out.local.setIdentity();
        out.identity = true;
        return out;
    }

    btMatrix3x3 rotation;
    btVector3 r0 = c[0] / d[0], r1 = c[1] / d[1], r2 = c[2] / d[2];
    // Every primitive is symmetric about its own planes, so a mirror is dropped.
    if (r0.cross(r1).dot(r2) < 0) r2 = -r2;
    rotation.setValue(r0.x(), r1.x(), r2.x(), r0.y(), r1.y(), r2.y(), r0.z(), r1.z(), r2.z());

    switch (part.kind) {
    case PrimitiveKind::Box: {
        btVector3 half(s.x() * d[0], s.y() * d[1], s.z() * d[2]);
        out.shape = sharedBox(half, marginFor(half[half.minAxis()]));
        break;
    }
    case PrimitiveKind::Sphere: out.shape = std::make_unique<btSphereShape>(s.x() * d[0]); break;
    case PrimitiveKind::Cylinder: {
        btVector3 half(s.x() * d[0], s.y() * d[1], s.y() * d[1]);
        auto cylinder = std::make_unique<btCylinderShapeX>(half);
        cylinder->setMargin(marginFor(btMin(half.x(), half.y())));
        out.shape = std::move(cylinder);
        break;
    }
    }
    out.local = btTransform(rotation, part.placement.origin);
    out.identity = part.placement.origin.fuzzyZero() && rotation == btMatrix3x3::getIdentity();
    return out;
}

}  // namespace

std::unique_ptr<BodyShape> BodyShape::fromParts(const std::vector<ConvexPart>& parts)
{
    if (parts.empty()) return nullptr;
    auto result = std::unique_ptr<BodyShape>(new BodyShape);
    std::vector<BuiltPart> built;
    for (const ConvexPart& part : parts) {
        BuiltPart b = buildPart(part);
        if (!b.shape) return nullptr;
        built.push_back(std::move(b));
    }
    // Even a single part goes into a compound: triangle meshes are compounds too
    // (see TreeCollision), and Bullet pairs two compounds through their bounding
    // trees, touching only the children that overlap, where a plain convex against
    // a compound would walk every triangle of the floor each step.
    if (built.size() == 1 && parts.front().kind == PrimitiveKind::Box) {
        std::shared_ptr<btCompoundShape> compound = sharedCompound(built.front().shape, built.front().local);
        result->m_root = compound.get();
        result->m_owned.push_back(std::move(compound));
        return result;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(built.size()));
    for (BuiltPart& b : built) {
        compound->addChildShape(b.local, b.shape.get());
        result->m_owned.push_back(std::move(b.shape));
    }
    result->m_root = compound.get();
    result->m_owned.push_back(std::move(compound));
    return result;
}

std::unique_ptr<BodyShape> BodyShape::borrow(btCollisionShape* shared)
{
    if (!shared) return nullptr;
    auto result = std::unique_ptr<BodyShape>(new BodyShape);
    result->m_root = shared;
    return result;
}

}  // namespace newton
