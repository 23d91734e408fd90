/*
 * Finds the contacts between a compound and a single other shape, child by child, with either body
 * allowed to be the compound. A step refreshes the contacts held, brings the cached child
 * placements up to date, and then either runs the children of the last walk again or walks the
 * compound's tree and drops the children that have parted. m_childAlgorithms keeps one slot per
 * child, null where there is no pair, and m_placed keeps world placements and boxes for as long as
 * the compound stands still. The creating function at the end falls back to Bullet's own algorithm
 * for a compound without a tree.
 */
#include "ConvexCompoundCollision.h"

#include <algorithm>
#include <cstring>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

#include "Standing.h"

namespace newton {

ConvexCompoundCollision::ConvexCompoundCollision(const btCollisionAlgorithmConstructionInfo& info,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(info, body0, body1), m_swapped(swapped), m_sharedManifold(info.m_manifold)
{
    // The swapped flag tells which body is the compound; it is fixed for the life of the pair, and
    // processCollision() relies on it.
    const btCompoundShape* compound = compoundOf(swapped ? body1 : body0);
    m_revision = compound->getUpdateRevision();
    // A compound with its tree makes its children's pairs only when their boxes meet.
    m_childAlgorithms.resize(compound->getNumChildShapes(), nullptr);
}

ConvexCompoundCollision::~ConvexCompoundCollision()
{
    removeChildAlgorithms();
}

void ConvexCompoundCollision::removeChildAlgorithms()
{
    for (int i = 0; i < m_childAlgorithms.size(); ++i) {
        if (!m_childAlgorithms[i]) continue;
        m_childAlgorithms[i]->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_childAlgorithms[i]);
        // The slot is nulled but the array keeps its length, so a caller that follows a changed
        // compound must resize it.
        m_childAlgorithms[i] = nullptr;
    }
    // The entries name algorithms that are now gone, so they may not be repeated.
    m_met.clear();
    m_canRepeat = false;
}

void ConvexCompoundCollision::getAllContactManifolds(btManifoldArray& manifolds)
{
    for (int i = 0; i < m_childAlgorithms.size(); ++i) {
        if (m_childAlgorithms[i]) m_childAlgorithms[i]->getAllContactManifolds(manifolds);
    }
}

// Looks the child up in a list sorted by index and fills it in on first use. With children 1 and 4
// present, a search for 3 stops at 4 and inserts before it, giving 1, 3, 4. A later call may
// insert and move the entries, so use the returned reference before calling again.
const ConvexCompoundCollision::Placed& ConvexCompoundCollision::placedOf(const btCollisionObjectWrapper* compound,
                                                                         int child)
{
    auto at = std::lower_bound(m_placed.begin(), m_placed.end(), child,
                               [](const Placed& placed, int c) { return placed.child < c; });
    if (at != m_placed.end() && at->child == child) return *at;
    const btCompoundShape* shape = compoundOf(compound);
    const btTransform& childPlace = shape->getChildTransform(child);
    Placed placed;
    placed.child = child;
    placed.place = compound->getWorldTransform() * childPlace;
    placed.preTransform = childPlace;
    // A compound that is itself nested brings a pre-transform of its own, which is joined to the
    // child's. The cached entry thus depends on it, and processCollision() checks it before
    // reusing the list.
    if (compound->m_preTransform) placed.preTransform = placed.preTransform * (*compound->m_preTransform);
    // The box is stored without any threshold, so one entry serves contact steps and queries
    // alike; Process() grows its own copy.
    shape->getChildShape(child)->getAabb(placed.place, placed.min, placed.max);
    return *m_placed.insert(at, placed);
}

void ConvexCompoundCollision::runChild(const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other,
                                       int child, const btDispatcherInfo& info, btManifoldResult* result)
{
    const btCompoundShape* shape = compoundOf(compound);
    const btCollisionShape* childShape = shape->getChildShape(child);
    // Copied: the list of placed children may grow while the child's pair runs.
    const Placed placed = placedOf(compound, child);
    btCollisionObjectWrapper wrap(compound, childShape, compound->getCollisionObject(), placed.place,
                                  placed.preTransform, -1, child);

    btCollisionAlgorithm* algorithm = nullptr;
    // A query uses a passing algorithm and leaves the child's slot alone. A contact step fills the
    // slot once and finds the same algorithm there on later steps.
    const bool query = result->m_closestPointDistanceThreshold > 0;
    if (query) {
        algorithm = m_dispatcher->findAlgorithm(&wrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    } else {
        if (!m_childAlgorithms[child])
            m_childAlgorithms[child] =
                m_dispatcher->findAlgorithm(&wrap, other, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        algorithm = m_childAlgorithms[child];
    }
    // The side is found by comparing collision objects and not from m_swapped, since the result
    // may hold the two bodies in its own order. Wrapper and child index must go to the same side.
    const bool first = result->getBody0Internal() == compound->getCollisionObject();
    const btCollisionObjectWrapper* before = first ? result->getBody0Wrap() : result->getBody1Wrap();
    if (first) {
        result->setBody0Wrap(&wrap);
        result->setShapeIdentifiersA(-1, child);
    } else {
        result->setBody1Wrap(&wrap);
        result->setShapeIdentifiersB(-1, child);
    }
    algorithm->processCollision(&wrap, other, info, result);
    // The child's wrapper is local to this call, so the result must stop pointing at it before the
    // call returns.
    if (result->getBody0Internal() == compound->getCollisionObject())
        result->setBody0Wrap(before);
    else
        result->setBody1Wrap(before);
    if (query) {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
    }
}

// The walk of the compound's tree, as Bullet's leaf callback: each child whose
// box meets the part's is run and noted.
struct ConvexCompoundCollision::Walk : btDbvt::ICollide {
    Walk(ConvexCompoundCollision& pair, const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other,
         const btDispatcherInfo& info, btManifoldResult* result)
        : m_pair(pair), m_compound(compound), m_other(other), m_info(info), m_result(result)
    {
    }

    void Process(const btDbvtNode* leaf) override
    {
        // A leaf of the compound's tree carries the index of its child.
        const int child = leaf->dataAsInt;
        const btCompoundShape* shape = compoundOf(m_compound);
        const btCollisionShape* childShape = shape->getChildShape(child);
        if (gCompoundChildShapePairCallback &&
            !gCompoundChildShapePairCallback(m_other->getCollisionShape(), childShape))
            return;
        const Placed& placed = m_pair.placedOf(m_compound, child);
        // Copies, so the cached box stays ungrown for the next user.
        btVector3 low0 = placed.min, high0 = placed.max;
        const btScalar t = m_result->m_closestPointDistanceThreshold;
        low0 -= btVector3(t, t, t);
        high0 += btVector3(t, t, t);
        // The tree was searched in the compound's space; this repeats the test with world boxes,
        // growing only the child's by the threshold.
        if (!TestAabbAgainstAabb2(low0, high0, m_pair.m_otherMin, m_pair.m_otherMax)) return;
        m_pair.runChild(m_compound, m_other, child, m_info, m_result);
        // Noted only in contact steps, because a query's algorithm is already destroyed and the
        // child's slot may be empty.
        if (!(t > 0)) m_pair.m_met.push_back({child, m_pair.m_childAlgorithms[child]});
    }

    ConvexCompoundCollision& m_pair;
    const btCollisionObjectWrapper* m_compound;
    const btCollisionObjectWrapper* m_other;
    const btDispatcherInfo& m_info;
    btManifoldResult* m_result;
};

// Relies on m_otherMin and m_otherMax from this same step. The boxes are not grown here, so a kept
// child 0.05 away is dropped even during a query with a threshold of 0.1.
bool ConvexCompoundCollision::dropPartedChildren(const btCollisionObjectWrapper* compound,
                                                 const btCollisionObjectWrapper* other)
{
    const btCompoundShape* shape = compoundOf(compound);
    bool droppedMet = false;
    for (int i = 0; i < m_childAlgorithms.size(); ++i) {
        btCollisionAlgorithm* algorithm = m_childAlgorithms[i];
        if (!algorithm) continue;
        const Placed& placed = placedOf(compound, i);
        if (TestAabbAgainstAabb2(placed.min, placed.max, m_otherMin, m_otherMax)) continue;
        // Checked before the algorithm is freed: a step that lost a child it had just run must not
        // be recorded for repeating.
        for (const Met& met : m_met) droppedMet = droppedMet || met.algorithm == algorithm;
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
        m_childAlgorithms[i] = nullptr;
    }
    return droppedMet;
}

void ConvexCompoundCollision::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                               btManifoldResult* result)
{
    const btCollisionObjectWrapper* compound = m_swapped ? body1 : body0;
    const btCollisionObjectWrapper* other = m_swapped ? body0 : body1;
    const btCompoundShape* shape = compoundOf(compound);
    // The compound changed since the pairs were made: they all go.
    if (shape->getUpdateRevision() != m_revision) {
        // Done before any slot is used, as the slots go by child index and the compound may now
        // have more, fewer or other children.
        removeChildAlgorithms();
        m_childAlgorithms.resize(shape->getNumChildShapes(), nullptr);
        m_revision = shape->getUpdateRevision();
    }
    if (m_childAlgorithms.size() == 0) return;

    // Every kept child's contacts first, in the children's order.
    for (int i = 0; i < m_childAlgorithms.size(); ++i) {
        if (!m_childAlgorithms[i]) continue;
        m_manifolds.resize(0);
        m_childAlgorithms[i]->getAllContactManifolds(m_manifolds);
        for (int m = 0; m < m_manifolds.size(); ++m) {
            if (!m_manifolds[m]->getNumContacts()) continue;
            // Set for the refresh and then taken away again, so that the child run next does not
            // find a foreign manifold in the result.
            result->setPersistentManifold(m_manifolds[m]);
            result->refreshContactPoints();
            result->setPersistentManifold(nullptr);
        }
    }
    // Emptied so that no pointer to a manifold outlives the refresh; its owner may be freed
    // further down.
    m_manifolds.resize(0);

    // Contact steps only: a query for closest points grows the boxes and keeps no pairs.
    const bool contactStep = result->m_closestPointDistanceThreshold == 0 && !gCompoundChildShapePairCallback;
    Standing now{};
    writePlace(compound->getWorldTransform(), now.places);
    writePlace(other->getWorldTransform(), now.places + 12);
    if (compound->m_preTransform) {
        writePlace(*compound->m_preTransform, now.prePlace);
        // Marks that a pre-transform is present, so that having none never compares equal to
        // having one.
        now.prePlace[12] = 1;
    }
    now.objects[0] = compound->getCollisionObject();
    now.objects[1] = other->getCollisionObject();
    now.shapes[0] = shape;
    now.shapes[1] = other->getCollisionShape();
    // The children's placements hold while the compound stands where it stood.
    if (std::memcmp(now.places, m_placedAt, sizeof m_placedAt) != 0 ||
        std::memcmp(now.prePlace, m_placedPre, sizeof m_placedPre) != 0 || shape != m_placedShape ||
        shape->getUpdateRevision() != m_placedRevision) {
        // The list and its four keys change together: a key left behind would let placedOf() hand
        // out boxes from an older place or revision. This comes before the repeat below, because
        // runChild() reads the list there too.
        m_placed.clear();
        std::memcpy(m_placedAt, now.places, sizeof m_placedAt);
        std::memcpy(m_placedPre, now.prePlace, sizeof m_placedPre);
        m_placedShape = shape;
        m_placedRevision = shape->getUpdateRevision();
    }
    // The compound's revision is not part of the record; a change has already cleared m_canRepeat
    // above. The children are run by index, and each finds its algorithm still in its slot.
    if (contactStep && m_canRepeat && std::memcmp(&now, &m_standing, sizeof now) == 0) {
        for (const Met& met : m_met) runChild(compound, other, met.child, info, result);
        return;
    }
    // Cleared before the walk refills m_met, so a query, which notes no children, leaves nothing
    // to repeat.
    m_canRepeat = false;
    m_met.clear();

    // Two boxes of the other shape are needed: this one in world space for the tests against
    // single children, and one in the compound's space for searching the tree.
    other->getCollisionShape()->getAabb(other->getWorldTransform(), m_otherMin, m_otherMax);
    btVector3 low, high;
    const btTransform otherInCompound = compound->getWorldTransform().inverse() * other->getWorldTransform();
    other->getCollisionShape()->getAabb(otherInCompound, low, high);
    const btScalar t = result->m_closestPointDistanceThreshold;
    // Only the box for the tree is grown; m_otherMin and m_otherMax stay as they are, since
    // Process() grows the child's box instead.
    low -= btVector3(t, t, t);
    high += btVector3(t, t, t);
    const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(low, high);
    Walk walk(*this, compound, other, info, result);
    const btDbvt* tree = shape->getDynamicAabbTree();
    // Calls walk.Process() for each leaf whose box meets the bounds. m_stack is passed in so that
    // its storage is reused between steps.
    tree->collideTVNoStackAlloc(tree->m_root, bounds, m_stack, walk);

    const bool droppedMet = dropPartedChildren(compound, other);
    // Set last, once the drop has shown that the children just run all kept their algorithms.
    if (contactStep && !droppedMet) {
        m_standing = now;
        m_canRepeat = true;
    }
}

// Expects at least one of the bodies to be a compound; if the first is not, the second is taken
// for it.
btCollisionAlgorithm* ConvexCompoundCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    const bool swapped = !body0->getCollisionShape()->isCompound();
    const btCompoundShape* compound = compoundOf(swapped ? body1 : body0);
    // The walk needs a tree to search, so a compound without one is left to Bullet's algorithm.
    if (!compound->getDynamicAabbTree()) {
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
        return new (memory) btCompoundCollisionAlgorithm(info, body0, body1, swapped);
    }
    // Freed by the dispatcher, which tells its own blocks from others.
    constexpr std::size_t size = sizeof(ConvexCompoundCollision);
    // The pool's blocks have a fixed size, so a larger object needs its own allocation. With
    // blocks of 300 bytes, an object of 280 would come from the dispatcher and one of 320 from
    // btAlignedAlloc.
    void* memory = size <= std::size_t(m_poolBlock) ? info.m_dispatcher1->allocateCollisionAlgorithm(int(size))
                                                    : btAlignedAlloc(size, 16);
    return new (memory) ConvexCompoundCollision(info, body0, body1, swapped);
}

}  // namespace newton
