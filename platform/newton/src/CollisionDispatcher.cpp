#include "CollisionDispatcher.h"

#include <utility>

#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btPoolAllocator.h>

#include "Body.h"
#include "CompoundCompoundCollision.h"
#include "ContactVeto.h"
#include "MaterialTable.h"
#include "OnePartCompoundCollision.h"

namespace newton {

CollisionDispatcher::CollisionDispatcher(btCollisionConfiguration* configuration, const MaterialTable& materials,
                                         const ContactVeto& veto)
    : btCollisionDispatcher(configuration), m_materials(materials), m_veto(veto)
{
    registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &m_compoundPairs);
    // A mesh triangle meets a box through the layer's own contact. The tree's
    // triangles sit in compounds, whose algorithm always puts its child first.
    registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &m_boxTriangle);
    // A sphere meets a mesh triangle through the layer's own pair, which knows the
    // edges inside a flat stretch of the mesh; spheres keep Bullet's own pair with spheres.
    registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, &m_sphereTriangle);
    registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &m_sphereTriangle);
    if (auto* bullet = dynamic_cast<btConvexConvexAlgorithm::CreateFunc*>(
            configuration->getCollisionAlgorithmCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE))) {
        m_convexTriangle = std::make_unique<ConvexTriangleCollision::CreateFunc>(
            *bullet, configuration->getCollisionAlgorithmPool()->getElementSize());
        for (int other : {CYLINDER_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE}) {
            registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, other, m_convexTriangle.get());
            registerCollisionCreateFunc(other, TRIANGLE_SHAPE_PROXYTYPE, m_convexTriangle.get());
        }
        // Two such parts (a gear's teeth against another gear's), or a box
        // against one (a domino against a gear's tooth), keep what Bullet's
        // pair reported while neither moves, where Bullet would use that same
        // pair. Two boxes stay with Bullet's box pair: two polyhedra are
        // searched another way.
        for (int a : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE}) {
            for (int b : {CYLINDER_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE}) {
                for (const auto& [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
                    if (configuration->getCollisionAlgorithmCreateFunc(first, second) == bullet)
                        registerCollisionCreateFunc(first, second, m_convexTriangle.get());
                }
            }
        }
    }
    m_convexCompound = std::make_unique<ConvexCompoundCollision::CreateFunc>(
        configuration->getCollisionAlgorithmPool()->getElementSize());
    for (int convex :
         {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE}) {
        registerCollisionCreateFunc(convex, COMPOUND_SHAPE_PROXYTYPE, m_convexCompound.get());
        registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, convex, m_convexCompound.get());
    }
    for (int other : {BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE}) {
        registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, other, &m_spherePairs);
        registerCollisionCreateFunc(other, SPHERE_SHAPE_PROXYTYPE, &m_spherePairs);
    }
}

btCollisionAlgorithm* CollisionDispatcher::CompoundPairs::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
{
    auto* first = static_cast<const btCompoundShape*>(a->getCollisionShape());
    auto* second = static_cast<const btCompoundShape*>(b->getCollisionShape());
    if (first->getNumChildShapes() == 1 || second->getNumChildShapes() == 1) {
        auto* dispatcher = static_cast<CollisionDispatcher*>(info.m_dispatcher1);
        // The dispatcher's pool holds blocks of one size, sized for Bullet's algorithms.
        const std::size_t size = sizeof(OnePartCompoundCollision);
        void* memory =
            size <= std::size_t(dispatcher->m_collisionConfiguration->getCollisionAlgorithmPool()->getElementSize())
                ? dispatcher->allocateCollisionAlgorithm(int(size))
                : btAlignedAlloc(size, 16);
        return new (memory) OnePartCompoundCollision(info);
    }
    if (first->getDynamicAabbTree() && second->getDynamicAabbTree()) {
        auto* dispatcher = static_cast<CollisionDispatcher*>(info.m_dispatcher1);
        const std::size_t size = sizeof(CompoundCompoundCollision);
        void* memory =
            size <= std::size_t(dispatcher->m_collisionConfiguration->getCollisionAlgorithmPool()->getElementSize())
                ? dispatcher->allocateCollisionAlgorithm(int(size))
                : btAlignedAlloc(size, 16);
        return new (memory) CompoundCompoundCollision(info, a, b);
    }
    bool swapped = first->getNumChildShapes() > second->getNumChildShapes();
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCompoundCompoundCollisionAlgorithm));
    return new (memory) btCompoundCompoundCollisionAlgorithm(info, a, b, swapped);
}

bool CollisionDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b)
{
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    if (m_veto.contains(a, b)) return false;
    const Body* ba = Body::of(a);
    const Body* bb = Body::of(b);
    if (!ba || !bb) return true;
    if (!m_materials.valid(ba->materialGroup) || !m_materials.valid(bb->materialGroup)) return true;
    return m_materials.pair(ba->materialGroup, bb->materialGroup).collidable;
}

}  // namespace newton
