#include "OnePartCompoundCollision.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include "Standing.h"

namespace newton {
namespace {

// A child of the compound, or a child of its child `outer`.
std::int64_t keyOf(int outer, int child)
{
    return outer < 0 ? std::int64_t(child) << 32 : (std::int64_t(outer) << 32) | std::int64_t(child + 1);
}

struct Leaves : btDbvt::ICollide {
    explicit Leaves(std::vector<const btDbvtNode*>& out) : leaves(out) {}
    void Process(const btDbvtNode* leaf) override { leaves.push_back(leaf); }
    std::vector<const btDbvtNode*>& leaves;
};

// How far a walk's box reaches past the part's box on every side, as a share
// of the part's box's longest side: a part moving less than that in a step
// meets leaves among the ones kept.
constexpr btScalar kNearbyReach = btScalar(0.25);

bool contains(const btDbvtVolume& outer, const btDbvtVolume& inner)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!(outer.Mins()[axis] <= inner.Mins()[axis] && inner.Maxs()[axis] <= outer.Maxs()[axis])) return false;
    }
    return true;
}

}  // namespace

OnePartCompoundCollision::OnePartCompoundCollision(const btCollisionAlgorithmConstructionInfo& info)
    : btCollisionAlgorithm(info)
{
}

OnePartCompoundCollision::~OnePartCompoundCollision()
{
    for (const ChildPair& pair : m_pairs) release(pair.algorithm);
}

void OnePartCompoundCollision::release(btCollisionAlgorithm* algorithm)
{
    algorithm->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algorithm);
}

void OnePartCompoundCollision::getAllContactManifolds(btManifoldArray& manifolds)
{
    for (const ChildPair& pair : m_pairs) pair.algorithm->getAllContactManifolds(manifolds);
}

// Contacts that drifted apart go even when their child pair is not looked at.
void OnePartCompoundCollision::refreshContacts(btManifoldResult* result)
{
    for (const ChildPair& pair : m_pairs) {
        m_manifolds.resize(0);
        pair.algorithm->getAllContactManifolds(m_manifolds);
        for (int m = 0; m < m_manifolds.size(); ++m) {
            if (!m_manifolds[m]->getNumContacts()) continue;
            result->setPersistentManifold(m_manifolds[m]);
            result->refreshContactPoints();
            result->setPersistentManifold(nullptr);
        }
    }
}

void OnePartCompoundCollision::checkStill(const btCollisionObject* many, const btCompoundShape* shape,
                                          const btTransform& world)
{
    btScalar place[12];
    writePlace(world, place);
    if (many == m_manyObject && shape == m_manyShape && shape->getUpdateRevision() == m_manyRevision &&
        std::memcmp(place, m_manyPlace, sizeof place) == 0)
        return;
    // The kept leaves are in the trees' own spaces: only another shape drops them.
    if (shape != m_manyShape || shape->getUpdateRevision() != m_manyRevision) m_nearby.clear();
    std::memcpy(m_manyPlace, place, sizeof place);
    m_manyObject = many;
    m_manyShape = shape;
    m_manyRevision = shape->getUpdateRevision();
    m_regions.clear();
    for (ChildPair& pair : m_pairs) pair.placed = false;
}

OnePartCompoundCollision::Placed OnePartCompoundCollision::placeOf(std::int64_t key, const btCompoundShape* manyShape,
                                                                   const btTransform& manyWorld,
                                                                   const ChildPair* kept) const
{
    if (kept && kept->placed) return kept->place;
    const int high = int(key >> 32), low = int(std::uint32_t(key)) - 1;
    const int child = low < 0 ? high : low;
    const btCompoundShape* owner = manyShape;
    Placed placed;
    placed.ownerWorld = manyWorld;
    if (low >= 0) {
        owner = static_cast<const btCompoundShape*>(manyShape->getChildShape(high));
        placed.ownerWorld = placed.ownerWorld * manyShape->getChildTransform(high);
    }
    placed.world = placed.ownerWorld * owner->getChildTransform(child);
    owner->getChildShape(child)->getAabb(placed.world, placed.min, placed.max);
    return placed;
}

OnePartCompoundCollision::Nearby& OnePartCompoundCollision::nearbyFor(int outer)
{
    auto at = std::lower_bound(m_nearby.begin(), m_nearby.end(), outer,
                               [](const Nearby& nearby, int o) { return nearby.outer < o; });
    if (at != m_nearby.end() && at->outer == outer) return *at;
    Nearby fresh;
    fresh.outer = outer;
    return *m_nearby.insert(at, std::move(fresh));
}

const OnePartCompoundCollision::Region& OnePartCompoundCollision::regionOf(int child, const btCompoundShape* manyShape,
                                                                           const btTransform& manyWorld)
{
    auto at = std::lower_bound(m_regions.begin(), m_regions.end(), child,
                               [](const Region& region, int c) { return region.child < c; });
    if (at != m_regions.end() && at->child == child) return *at;
    Region region;
    region.child = child;
    region.world = manyWorld * manyShape->getChildTransform(child);
    manyShape->getChildShape(child)->getAabb(region.world, region.min, region.max);
    return *m_regions.insert(at, region);
}

void OnePartCompoundCollision::processCollision(const btCollisionObjectWrapper* body0,
                                                const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                                btManifoldResult* result)
{
    auto* compound0 = static_cast<const btCompoundShape*>(body0->getCollisionShape());
    auto* compound1 = static_cast<const btCompoundShape*>(body1->getCollisionShape());
    // With one part on both sides, the part that is not a compound itself is the one.
    const bool firstIsOne = compound0->getNumChildShapes() == 1 &&
                            (compound1->getNumChildShapes() != 1 || !compound0->getChildShape(0)->isCompound());
    const btCollisionObjectWrapper* one = firstIsOne ? body0 : body1;
    const btCollisionObjectWrapper* many = firstIsOne ? body1 : body0;
    auto* oneShape = firstIsOne ? compound0 : compound1;
    auto* manyShape = firstIsOne ? compound1 : compound0;

    refreshContacts(result);
    checkStill(many->getCollisionObject(), manyShape, many->getWorldTransform());

    const btCollisionShape* part = oneShape->getChildShape(0);
    const btTransform partWorld = one->getWorldTransform() * oneShape->getChildTransform(0);
    btVector3 partMin, partMax;
    part->getAabb(partWorld, partMin, partMax);
    const btScalar threshold = result->m_closestPointDistanceThreshold;
    partMin -= btVector3(threshold, threshold, threshold);
    partMax += btVector3(threshold, threshold, threshold);

    // The children whose bounds in the compound's own space meet the part's, by
    // child; a child that is itself a compound (a floor's region) is looked into
    // the same way, and its children are paired with the part one by one, in
    // the order its tree gives them (the order Bullet would meet them in, which
    // is the order their contacts are made and solved in).
    auto gather = [&](const btCompoundShape* compound, const btTransform& world, int outer,
                      std::vector<std::int64_t>& out) {
        const btDbvt* tree = compound->getDynamicAabbTree();
        if (tree && tree->m_root && compound->getNumChildShapes() > 1) {
            btVector3 localMin, localMax;
            part->getAabb(world.inverse() * partWorld, localMin, localMax);
            localMin -= btVector3(threshold, threshold, threshold);
            localMax += btVector3(threshold, threshold, threshold);
            const btDbvtVolume bounds = btDbvtVolume::FromMM(localMin, localMax);
            // The leaves the walk with `bounds` would meet, in its order: those
            // of a walk with a larger box that meet `bounds` (a leaf's box lies
            // inside every box above it in the tree).
            Nearby& nearby = nearbyFor(outer);
            if (nearby.tree != tree || !contains(nearby.reach, bounds)) {
                const btScalar grow =
                    (localMax - localMin).absolute()[(localMax - localMin).absolute().maxAxis()] * kNearbyReach;
                const btVector3 margin(grow, grow, grow);
                nearby.tree = tree;
                nearby.reach = btDbvtVolume::FromMM(localMin - margin, localMax + margin);
                nearby.leaves.clear();
                Leaves collector(nearby.leaves);
                tree->collideTVNoStackAlloc(tree->m_root, nearby.reach, m_stack, collector);
            }
            for (const btDbvtNode* leaf : nearby.leaves) {
                if (Intersect(leaf->volume, bounds)) out.push_back(keyOf(outer, leaf->dataAsInt));
            }
        } else {
            for (int i = 0; i < compound->getNumChildShapes(); ++i) out.push_back(keyOf(outer, i));
        }
    };
    m_children.clear();
    gather(manyShape, many->getWorldTransform(), -1, m_children);
    std::sort(m_children.begin(), m_children.end());
    m_near.clear();
    for (std::int64_t key : m_children) {
        const int child = int(key >> 32);
        const btCollisionShape* shape = manyShape->getChildShape(child);
        if (!shape->isCompound()) {
            m_near.push_back(key);
            continue;
        }
        // Copied: the list of regions may grow in the gather.
        const Region region = regionOf(child, manyShape, many->getWorldTransform());
        if (TestAabbAgainstAabb2(partMin, partMax, region.min, region.max))
            gather(static_cast<const btCompoundShape*>(shape), region.world, child, m_near);
    }

    m_kept.clear();
    for (std::int64_t key : m_near) {
        btCollisionAlgorithm* algorithm = nullptr;
        auto found = std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                      [](const ChildPair& pair, std::int64_t k) { return pair.key < k; });
        if (found != m_pairs.end() && found->key == key) std::swap(algorithm, found->algorithm);

        // The child, or the region and its child.
        const int high = int(key >> 32), low = int(std::uint32_t(key)) - 1;
        const int child = low < 0 ? high : low;
        const btCompoundShape* owner =
            low < 0 ? manyShape : static_cast<const btCompoundShape*>(manyShape->getChildShape(high));
        const Placed placed = placeOf(key, manyShape, many->getWorldTransform(), algorithm ? &*found : nullptr);
        const btTransform& ownerWorld = placed.ownerWorld;
        const btCollisionShape* other = owner->getChildShape(child);
        const btTransform& otherWorld = placed.world;
        // A pair that parted goes with the others left over, after the new ones
        // are made, as in Bullet (the order the world's contact lists keep).
        if (!TestAabbAgainstAabb2(partMin, partMax, placed.min, placed.max)) {
            if (algorithm) found->algorithm = algorithm;
            continue;
        }
        btCollisionObjectWrapper regionWrap(many, owner, many->getCollisionObject(), ownerWorld, -1, high);
        btCollisionObjectWrapper partWrap(one, part, one->getCollisionObject(), partWorld, -1, 0);
        btCollisionObjectWrapper otherWrap(low < 0 ? many : &regionWrap, other, many->getCollisionObject(), otherWorld,
                                           -1, child);
        const btCollisionObjectWrapper* wrap0 = firstIsOne ? &partWrap : &otherWrap;
        const btCollisionObjectWrapper* wrap1 = firstIsOne ? &otherWrap : &partWrap;
        // A region's child goes first whatever the bodies' order, as in Bullet's
        // algorithm for a compound against one shape (the layer's box against a
        // triangle is made for that order); the result keeps the bodies' order.
        const btCollisionObjectWrapper* first = low < 0 ? wrap0 : &otherWrap;
        const btCollisionObjectWrapper* second = low < 0 ? wrap1 : &partWrap;
        if (!algorithm) algorithm = m_dispatcher->findAlgorithm(first, second, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        if (!algorithm) continue;
        m_kept.push_back({key, algorithm, true, placed});

        const btCollisionObjectWrapper* saved0 = result->getBody0Wrap();
        const btCollisionObjectWrapper* saved1 = result->getBody1Wrap();
        result->setBody0Wrap(wrap0);
        result->setBody1Wrap(wrap1);
        result->setShapeIdentifiersA(-1, firstIsOne ? 0 : child);
        result->setShapeIdentifiersB(-1, firstIsOne ? child : 0);
        algorithm->processCollision(first, second, info, result);
        result->setBody0Wrap(saved0);
        result->setBody1Wrap(saved1);
    }
    for (const ChildPair& pair : m_pairs) {
        if (pair.algorithm) release(pair.algorithm);
    }
    std::sort(m_kept.begin(), m_kept.end(), [](const ChildPair& x, const ChildPair& y) { return x.key < y.key; });
    m_pairs.swap(m_kept);
}

}  // namespace newton
