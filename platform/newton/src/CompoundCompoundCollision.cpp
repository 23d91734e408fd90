/*
 * Finds the contacts between two compounds, one pair of children at a time. Each step first
 * refreshes the contacts already held, then either runs the child pairs of the previous walk again
 * or walks both bounding trees anew, and after a walk frees the pairs whose boxes have parted.
 * m_childPairs keeps the child algorithms from step to step, while m_met only points at those the
 * last walk ran. Whatever frees an algorithm must therefore also make sure that m_met is not run
 * again, which is what m_canRepeat guards.
 */
#include "CompoundCompoundCollision.h"

#include <cstring>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btAabbUtil2.h>

#include "Standing.h"

namespace newton {
namespace {

// Whether node b, placed by `place` in a's space and grown by `threshold`, meets node a.
bool nodesMeet(const btDbvtAabbMm& a, const btDbvtAabbMm& b, const btTransform& place, btScalar threshold)
{
    // Growing one of the two boxes is enough: a threshold of 0.5 bridges a gap of 0.3. The box
    // drawn around a turned box is looser than its content, so a yes here still needs the finer
    // test in leaves().
    btVector3 low, high;
    btTransformAabb(b.Mins(), b.Maxs(), 0.f, place, low, high);
    low -= btVector3(threshold, threshold, threshold);
    high += btVector3(threshold, threshold, threshold);
    return Intersect(a, btDbvtAabbMm::FromMM(low, high));
}

}  // namespace

// No child pair is made here; the first walk makes them. The revisions are noted at once so that
// the first step does not take an unchanged compound for a changed one.
CompoundCompoundCollision::CompoundCompoundCollision(const btCollisionAlgorithmConstructionInfo& info,
                                                     const btCollisionObjectWrapper* body0,
                                                     const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(info, body0, body1), m_sharedManifold(info.m_manifold),
      m_revision0(compoundOf(body0)->getUpdateRevision()), m_revision1(compoundOf(body1)->getUpdateRevision())
{
}

CompoundCompoundCollision::~CompoundCompoundCollision()
{
    removeChildAlgorithms();
}

void CompoundCompoundCollision::removeChildAlgorithms()
{
    btSimplePairArray& pairs = m_childPairs.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        if (auto* algorithm = static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)) {
            // The memory came from the dispatcher, so the destructor is called by hand and the
            // block is handed back instead of being deleted.
            algorithm->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(algorithm);
        }
    }
    m_childPairs.removeAllPairs();
    // m_met holds bare pointers to the algorithms just freed. It is emptied with them, and
    // repeating is barred until a new walk has filled it.
    m_met.clear();
    m_canRepeat = false;
}

void CompoundCompoundCollision::getAllContactManifolds(btManifoldArray& manifolds)
{
    btSimplePairArray& pairs = m_childPairs.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        if (pairs[i].m_userPointer)
            static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)->getAllContactManifolds(manifolds);
    }
}

// Every kept child pair's contacts, in the order the pairs are kept.
void CompoundCompoundCollision::refreshContacts(btManifoldResult* result)
{
    btSimplePairArray& pairs = m_childPairs.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].m_userPointer) continue;
        // The children add to the list without emptying it, so it starts empty for each one;
        // otherwise earlier manifolds would be refreshed again.
        m_manifolds.resize(0);
        static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)->getAllContactManifolds(m_manifolds);
        for (int m = 0; m < m_manifolds.size(); ++m) {
            if (!m_manifolds[m]->getNumContacts()) continue;
            // The result works on whichever manifold it is set to. It is lent each one in turn and
            // set back to null, so that no child run later starts with another child's manifold.
            result->setPersistentManifold(m_manifolds[m]);
            result->refreshContactPoints();
            result->setPersistentManifold(nullptr);
        }
    }
    m_manifolds.resize(0);
}

CompoundCompoundCollision::Standing CompoundCompoundCollision::standingOf(const btCollisionObjectWrapper* body0,
                                                                          const btCollisionObjectWrapper* body1) const
{
    // Zeroed first because two of these records are compared as raw bytes.
    Standing s{};
    writePlace(body0->getWorldTransform(), s.places);
    writePlace(body1->getWorldTransform(), s.places + 12);
    // Objects and shapes belong to the record, so that another body or a replaced shape at the
    // very same place does not pass for a repeat.
    s.objects[0] = body0->getCollisionObject();
    s.objects[1] = body1->getCollisionObject();
    s.shapes[0] = compoundOf(body0);
    s.shapes[1] = compoundOf(body1);
    return s;
}

// The algorithm is the known one of a repeated step, a passing one for a query, the one kept for
// this pair, or a new one that is then kept. Only the passing one is destroyed here.
btCollisionAlgorithm* CompoundCompoundCollision::runChildPair(const btCollisionObjectWrapper* body0,
                                                              const btCollisionObjectWrapper* body1, int child0,
                                                              int child1, btCollisionAlgorithm* known,
                                                              const btDispatcherInfo& info, btManifoldResult* result)
{
    const btCompoundShape* compound0 = compoundOf(body0);
    const btCompoundShape* compound1 = compoundOf(body1);
    const btCollisionShape* shape0 = compound0->getChildShape(child0);
    const btCollisionShape* shape1 = compound1->getChildShape(child1);
    // The body's placement comes first, then the child's: an unturned body at x = 10 with a child
    // offset by 2 puts that child at x = 12.
    const btTransform place0 = body0->getWorldTransform() * compound0->getChildTransform(child0);
    const btTransform place1 = body1->getWorldTransform() * compound1->getChildTransform(child1);
    btCollisionObjectWrapper wrap0(body0, shape0, body0->getCollisionObject(), place0, -1, child0);
    btCollisionObjectWrapper wrap1(body1, shape1, body1->getCollisionObject(), place1, -1, child1);

    btCollisionAlgorithm* algorithm = known;
    bool query = false;
    if (!algorithm) {
        btSimplePair* pair = m_childPairs.findPair(child0, child1);
        if (result->m_closestPointDistanceThreshold > 0) {
            // Not entered in m_childPairs and given no shared manifold, so it lives for this one
            // call.
            algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
            query = true;
        } else if (pair) {
            algorithm = static_cast<btCollisionAlgorithm*>(pair->m_userPointer);
        } else {
            algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
            // Stored under the two child indices, so that the next step finds the same algorithm
            // with the contacts it holds.
            m_childPairs.addOverlappingPair(child0, child1)->m_userPointer = algorithm;
        }
    }
    // While the children run, the result must speak of them and not of the compounds. The old
    // wrappers have to be put back afterwards, because wrap0 and wrap1 end with this call.
    const btCollisionObjectWrapper* before0 = result->getBody0Wrap();
    const btCollisionObjectWrapper* before1 = result->getBody1Wrap();
    result->setBody0Wrap(&wrap0);
    result->setBody1Wrap(&wrap1);
    result->setShapeIdentifiersA(-1, child0);
    result->setShapeIdentifiersB(-1, child1);
    algorithm->processCollision(&wrap0, &wrap1, info, result);
    result->setBody0Wrap(before0);
    result->setBody1Wrap(before1);
    if (query) {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
        // Null keeps the destroyed algorithm out of m_met.
        return nullptr;
    }
    return algorithm;
}

// Walks both bounding trees as Bullet does, depth first, running each pair of
// children whose boxes meet.
class CompoundCompoundCollision::Walk {
public:
    Walk(CompoundCompoundCollision& pair, const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
         const btDispatcherInfo& info, btManifoldResult* result)
        : m_pair(pair), m_body0(body0), m_body1(body1), m_info(info), m_result(result)
    {
    }

    // The last pair pushed is taken first: of the four pushed for two inner nodes, (1, 1) is
    // handled first, then (0, 1), (1, 0) and (0, 0). This settles the order of m_met, and so the
    // order in which a repeated step runs the pairs; reordering the pushes reorders the contacts.
    void run(const btDbvtNode* root0, const btDbvtNode* root1)
    {
        if (!root0 || !root1) return;
        // Takes body 1's space into body 0's, so the first tree's boxes are used as stored and
        // only the second's are transformed.
        const btTransform place = m_body0->getWorldTransform().inverse() * m_body1->getWorldTransform();
        const btScalar threshold = m_result->m_closestPointDistanceThreshold;
        // Borrowed from the owner, so that its capacity lasts from one step to the next.
        std::vector<btDbvt::sStkNN>& stack = m_pair.m_stack;
        stack.clear();
        stack.emplace_back(root0, root1);
        while (!stack.empty()) {
            // Copied, since the pushes below may move the stack's storage.
            const btDbvt::sStkNN p = stack.back();
            stack.pop_back();
            if (!nodesMeet(p.a->volume, p.b->volume, place, threshold)) continue;
            if (p.a->isinternal() && p.b->isinternal()) {
                stack.emplace_back(p.a->childs[0], p.b->childs[0]);
                stack.emplace_back(p.a->childs[1], p.b->childs[0]);
                stack.emplace_back(p.a->childs[0], p.b->childs[1]);
                stack.emplace_back(p.a->childs[1], p.b->childs[1]);
            } else if (p.a->isinternal()) {
                // Only the inner node is opened; the leaf is held against both of its children.
                stack.emplace_back(p.a->childs[0], p.b);
                stack.emplace_back(p.a->childs[1], p.b);
            } else if (p.b->isinternal()) {
                stack.emplace_back(p.a, p.b->childs[0]);
                stack.emplace_back(p.a, p.b->childs[1]);
            } else {
                leaves(p.a->dataAsInt, p.b->dataAsInt);
            }
        }
    }

private:
    void leaves(int child0, int child1)
    {
        // The tree was tested in compound 0's space with boxes around boxes. Here each child gives
        // its own box in world space, which can refuse a pair the tree let through.
        const btCompoundShape* compound0 = compoundOf(m_body0);
        const btCompoundShape* compound1 = compoundOf(m_body1);
        const btCollisionShape* shape0 = compound0->getChildShape(child0);
        const btCollisionShape* shape1 = compound1->getChildShape(child1);
        btVector3 low0, high0, low1, high1;
        shape0->getAabb(m_body0->getWorldTransform() * compound0->getChildTransform(child0), low0, high0);
        shape1->getAabb(m_body1->getWorldTransform() * compound1->getChildTransform(child1), low1, high1);
        const btScalar t = m_result->m_closestPointDistanceThreshold;
        low0 -= btVector3(t, t, t);
        high0 += btVector3(t, t, t);
        // The callback may answer differently from step to step, so processCollision() records no
        // repeat while one is set.
        if (gCompoundCompoundChildShapePairCallback && !gCompoundCompoundChildShapePairCallback(shape0, shape1)) return;
        if (!TestAabbAgainstAabb2(low0, high0, low1, high1)) return;
        if (btCollisionAlgorithm* algorithm =
                m_pair.runChildPair(m_body0, m_body1, child0, child1, nullptr, m_info, m_result))
            m_pair.m_met.push_back({child0, child1, algorithm});
    }

    CompoundCompoundCollision& m_pair;
    const btCollisionObjectWrapper* m_body0;
    const btCollisionObjectWrapper* m_body1;
    const btDispatcherInfo& m_info;
    btManifoldResult* m_result;
};

// Drops the kept pairs whose boxes, each grown by the threshold, no longer
// meet; true when one of them was met in this step's walk.
bool CompoundCompoundCollision::dropPartedPairs(const btCollisionObjectWrapper* body0,
                                                const btCollisionObjectWrapper* body1, btManifoldResult* result)
{
    // Both boxes are grown here, but only the first in leaves(). With a threshold of 0.1 and a gap
    // of 0.15, leaves() runs nothing, yet a kept pair stays because its grown boxes overlap by
    // 0.05.
    const btCompoundShape* compound0 = compoundOf(body0);
    const btCompoundShape* compound1 = compoundOf(body1);
    const btScalar t = result->m_closestPointDistanceThreshold;
    const btVector3 grow(t, t, t);
    bool droppedMet = false;
    btSimplePairArray& pairs = m_childPairs.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* algorithm = static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer);
        if (!algorithm) continue;
        btVector3 low0, high0, low1, high1;
        compound0->getChildShape(pairs[i].m_indexA)
            ->getAabb(body0->getWorldTransform() * compound0->getChildTransform(pairs[i].m_indexA), low0, high0);
        low0 -= grow;
        high0 += grow;
        compound1->getChildShape(pairs[i].m_indexB)
            ->getAabb(body1->getWorldTransform() * compound1->getChildTransform(pairs[i].m_indexB), low1, high1);
        low1 -= grow;
        high1 += grow;
        if (TestAabbAgainstAabb2(low0, high0, low1, high1)) continue;
        // If m_met points at this algorithm, repeating the step would run a freed one, so the
        // caller is told not to record the step.
        for (const Met& met : m_met) droppedMet = droppedMet || met.algorithm == algorithm;
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
        // Removal waits for the end of the loop: the cache fills a gap by moving another pair into
        // it, and the loop would pass over that pair.
        m_removePairs.push_back(btSimplePair(pairs[i].m_indexA, pairs[i].m_indexB));
    }
    for (int i = 0; i < m_removePairs.size(); ++i)
        m_childPairs.removeOverlappingPair(m_removePairs[i].m_indexA, m_removePairs[i].m_indexB);
    m_removePairs.clear();
    return droppedMet;
}

void CompoundCompoundCollision::processCollision(const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                                 btManifoldResult* result)
{
    const btCompoundShape* compound0 = compoundOf(body0);
    const btCompoundShape* compound1 = compoundOf(body1);
    // A compound changed since the pairs were made: they all go.
    if (compound0->getUpdateRevision() != m_revision0 || compound1->getUpdateRevision() != m_revision1) {
        // This has to come before the refresh below. Pairs are kept by child index, and after a
        // change an index may name another child or none.
        removeChildAlgorithms();
        m_revision0 = compound0->getUpdateRevision();
        m_revision1 = compound1->getUpdateRevision();
    }
    refreshContacts(result);

    // Contact steps only: a query for closest points grows the boxes and keeps no pairs.
    const bool contactStep = result->m_closestPointDistanceThreshold == 0 && !gCompoundCompoundChildShapePairCallback;
    const Standing now = standingOf(body0, body1);
    // The revisions need no comparing here, as a change in either has already cleared m_canRepeat
    // above. A difference in any byte costs no more than a fresh walk.
    if (contactStep && m_canRepeat && std::memcmp(&now, &m_standing, sizeof now) == 0) {
        for (const Met& met : m_met) runChildPair(body0, body1, met.child0, met.child1, met.algorithm, info, result);
        return;
    }
    // Cleared together with m_met, or a later step could repeat an empty list. A closest-point
    // query passes here too, so the contact step after it walks again.
    m_canRepeat = false;
    m_met.clear();
    Walk(*this, body0, body1, info, result)
        .run(compound0->getDynamicAabbTree()->m_root, compound1->getDynamicAabbTree()->m_root);
    const bool droppedMet = dropPartedPairs(body0, body1, result);
    // Recorded only after the drop, when each algorithm in m_met is known to be still alive.
    // Dropping a kept pair that this walk did not run does no harm, since m_met does not point at
    // it.
    if (contactStep && !droppedMet) {
        m_standing = now;
        m_canRepeat = true;
    }
}

}  // namespace newton
