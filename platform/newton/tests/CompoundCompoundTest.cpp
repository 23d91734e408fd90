// Two compounds of several parts each, and one part against a compound: the
// layer's pairs must leave every child pair's contacts exactly as Bullet's
// algorithms for compounds do, step after step, whether the two moved since
// the last step or stood still.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>

#include "CompoundCompoundCollision.h"
#include "ConvexCompoundCollision.h"
#include "OnePartCompoundCollision.h"

namespace newton_test {
namespace {

using newton::CompoundCompoundCollision;
using newton::ConvexCompoundCollision;
using newton::OnePartCompoundCollision;

// A gear-like wheel: a hub and eight teeth around it, in the plane x = 0.
struct Wheel {
    Wheel() : hub(btVector3(0.5f, 2, 2)), tooth(btVector3(0.5f, 0.4f, 0.8f)), shape(true, 9)
    {
        shape.addChildShape(btTransform::getIdentity(), &hub);
        for (int i = 0; i < 8; ++i) {
            const btScalar angle = SIMD_2_PI * btScalar(i) / 8;
            btTransform place(btQuaternion(btVector3(1, 0, 0), angle), btVector3(0, 0, 0));
            place.setOrigin(place.getBasis() * btVector3(0, 0, 2.6f));
            shape.addChildShape(place, &tooth);
        }
    }
    btCylinderShapeX hub;
    btBoxShape tooth;
    btCompoundShape shape;
};

// A block of four boxes side by side along z, its top at y = 0.
struct Block {
    Block() : part(btVector3(3, 1, 2)), shape(true, 4)
    {
        for (int i = 0; i < 4; ++i)
            shape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, -6 + 4 * btScalar(i))),
                                &part);
    }
    btBoxShape part;
    btCompoundShape shape;
};

class CompoundCompoundTest : public ::testing::Test {
protected:
    CompoundCompoundTest() : dispatcher(&configuration)
    {
        wheelObject.setCollisionShape(&wheel.shape);
        blockObject.setCollisionShape(&block.shape);
    }

    // Runs one pair where its bodies stand and returns its manifolds.
    btManifoldArray run(btCollisionAlgorithm& pair, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1)
    {
        btManifoldResult result(w0, w1);
        pair.processCollision(w0, w1, info, &result);
        btManifoldArray manifolds;
        pair.getAllContactManifolds(manifolds);
        return manifolds;
    }

    static void expectSame(const btManifoldArray& bullet, const btManifoldArray& layer)
    {
        ASSERT_EQ(bullet.size(), layer.size());
        for (int m = 0; m < bullet.size(); ++m) {
            const btPersistentManifold& a = *bullet[m];
            const btPersistentManifold& b = *layer[m];
            ASSERT_EQ(a.getNumContacts(), b.getNumContacts()) << "manifold " << m;
            for (int i = 0; i < a.getNumContacts(); ++i) {
                const btManifoldPoint& p = a.getContactPoint(i);
                const btManifoldPoint& q = b.getContactPoint(i);
                EXPECT_EQ(p.m_index0, q.m_index0);
                EXPECT_EQ(p.m_index1, q.m_index1);
                EXPECT_EQ(p.m_lifeTime, q.m_lifeTime);
                EXPECT_EQ(p.getDistance(), q.getDistance());
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(p.m_positionWorldOnB[k], q.m_positionWorldOnB[k]);
                    EXPECT_EQ(p.m_normalWorldOnB[k], q.m_normalWorldOnB[k]);
                    EXPECT_EQ(p.m_localPointA[k], q.m_localPointA[k]);
                }
            }
        }
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDispatcherInfo info;
    Wheel wheel;
    Block block;
    btCollisionObject wheelObject;
    btCollisionObject blockObject;
};

// The wheel comes down onto the block, stands still there for a few steps,
// turns a little, rolls off the block's end and stands again: every step both
// pairs hold the same contacts in the same order.
TEST_F(CompoundCompoundTest, GivesBulletsContactsWhetherItMovedOrNot)
{
    struct Step {
        const char* name;
        btScalar height;  // of the wheel's axis above the block's top
        btScalar z;
        btScalar turn;  // about the axis
        int repeats;
    };
    const Step steps[] = {
        {"well above", 5, 0, 0, 2},
        {"teeth just touching", 3.35f, 0, 0.1f, 1},
        {"resting", 3.3f, 0, 0.1f, 4},
        {"turned a little", 3.3f, 0.2f, 0.3f, 3},
        {"resting on a tooth's corner", 3.1f, 0.3f, 0.45f, 3},
        {"off the block's end", 3.3f, 12, 0.5f, 2},
        {"back on", 3.3f, 1, 0.6f, 3},
    };
    btCollisionObjectWrapper w0(nullptr, &wheel.shape, &wheelObject, wheelObject.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, &block.shape, &blockObject, blockObject.getWorldTransform(), -1, -1);
    btCollisionAlgorithmConstructionInfo construction(&dispatcher, 0);
    btCompoundCompoundCollisionAlgorithm bullet(construction, &w0, &w1, false);
    CompoundCompoundCollision layer(construction, &w0, &w1);
    int contacts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        wheelObject.setWorldTransform(
            btTransform(btQuaternion(btVector3(1, 0, 0), s.turn), btVector3(0, s.height, s.z)));
        for (int r = 0; r < s.repeats; ++r) {
            SCOPED_TRACE(r);
            btManifoldArray a = run(bullet, &w0, &w1);
            btManifoldArray b = run(layer, &w0, &w1);
            expectSame(a, b);
            for (int m = 0; m < a.size(); ++m) contacts += a[m]->getNumContacts();
        }
    }
    EXPECT_GT(contacts, 0) << "the wheel never touched the block";
}

// One tooth alone against the block, the block first or second, as it comes
// down, rests, slides along the block over the seams of its parts and leaves it.
TEST_F(CompoundCompoundTest, OnePartGetsBulletsContactsWhetherItMovedOrNot)
{
    struct Step {
        const char* name;
        btScalar height;  // of the tooth's centre above the block's top
        btScalar z;
        int repeats;
    };
    const Step steps[] = {
        {"well above", 3, 0, 2},       {"just touching", 0.42f, -1.5f, 1},   {"resting", 0.38f, -1.5f, 4},
        {"over a seam", 0.38f, -2, 3}, {"sunk in a little", 0.3f, -2.1f, 3}, {"off the end", 0.38f, 9, 2},
        {"back on", 0.38f, 2, 3},
    };
    for (bool blockFirst : {true, false}) {
        SCOPED_TRACE(blockFirst ? "block first" : "block second");
        btCollisionObject toothObject;
        toothObject.setCollisionShape(&wheel.tooth);
        btCollisionObjectWrapper blockWrap(nullptr, &block.shape, &blockObject, blockObject.getWorldTransform(), -1,
                                           -1);
        btCollisionObjectWrapper toothWrap(nullptr, &wheel.tooth, &toothObject, toothObject.getWorldTransform(), -1,
                                           -1);
        const btCollisionObjectWrapper* w0 = blockFirst ? &blockWrap : &toothWrap;
        const btCollisionObjectWrapper* w1 = blockFirst ? &toothWrap : &blockWrap;
        btCollisionAlgorithmConstructionInfo construction(&dispatcher, 0);
        btCompoundCollisionAlgorithm bullet(construction, w0, w1, !blockFirst);
        ConvexCompoundCollision layer(construction, w0, w1, !blockFirst);
        int contacts = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            toothObject.setWorldTransform(
                btTransform(btQuaternion(btVector3(0, 1, 0), 0.2f), btVector3(0, s.height, s.z)));
            for (int r = 0; r < s.repeats; ++r) {
                SCOPED_TRACE(r);
                btManifoldArray a = run(bullet, w0, w1);
                btManifoldArray l = run(layer, w0, w1);
                expectSame(a, l);
                for (int m = 0; m < a.size(); ++m) contacts += a[m]->getNumContacts();
            }
        }
        EXPECT_GT(contacts, 0) << "the tooth never touched the block";
    }
}

// One tooth held still while the block moves under it, rests, and moves on:
// where the block's parts stand is taken again only while the block stays.
TEST_F(CompoundCompoundTest, OnePartUnderWhichTheBlockMovesGetsBulletsContacts)
{
    struct Step {
        const char* name;
        btScalar y, z;  // the block's place
        int repeats;
    };
    const Step steps[] = {
        {"at rest", 0, 0, 3},          {"slid a little", 0, 0.4f, 2}, {"at rest again", 0, 0.4f, 3},
        {"under a seam", 0, -0.5f, 2}, {"risen", 0.06f, -0.5f, 2},    {"dropped away", -3, -0.5f, 2},
        {"back under", 0, 0, 3},
    };
    btCollisionObject toothObject;
    toothObject.setCollisionShape(&wheel.tooth);
    toothObject.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.2f), btVector3(0, 0.38f, -1.5f)));
    btCollisionObjectWrapper blockWrap(nullptr, &block.shape, &blockObject, blockObject.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper toothWrap(nullptr, &wheel.tooth, &toothObject, toothObject.getWorldTransform(), -1, -1);
    btCollisionAlgorithmConstructionInfo construction(&dispatcher, 0);
    btCompoundCollisionAlgorithm bullet(construction, &blockWrap, &toothWrap, false);
    ConvexCompoundCollision layer(construction, &blockWrap, &toothWrap, false);
    int contacts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        blockObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, s.y, s.z)));
        for (int r = 0; r < s.repeats; ++r) {
            SCOPED_TRACE(r);
            btManifoldArray a = run(bullet, &blockWrap, &toothWrap);
            btManifoldArray l = run(layer, &blockWrap, &toothWrap);
            expectSame(a, l);
            for (int m = 0; m < a.size(); ++m) contacts += a[m]->getNumContacts();
        }
    }
    EXPECT_GT(contacts, 0) << "the tooth never touched the block";
}

// A body of one box resting on the block while the block itself moves under
// it, stands still, and moves again: where the block's kept parts stand is
// taken again only while the block has not moved, and the contacts stay
// Bullet's at every step.
TEST_F(CompoundCompoundTest, OnePartFollowsAManyPartBodyThatMoves)
{
    struct Step {
        const char* name;
        btScalar y, z;  // the block's place
        int repeats;
    };
    const Step steps[] = {
        {"at rest", 0, 0, 3},
        {"slid a little", 0, 0.3f, 2},
        {"at rest again", 0, 0.3f, 3},
        {"risen into the box", 0.05f, 0.3f, 2},
        {"slid back", 0.05f, -0.2f, 2},
        {"dropped away", -3, -0.2f, 2},
        {"back under", 0, 0, 3},
        {"onto the next part", 0, -2.2f, 2},
        {"across the seam", 0, -1.8f, 2},
        {"back again", 0, 0, 2},
    };
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btCompoundShape one(true, 1);
    one.addChildShape(btTransform::getIdentity(), &box);
    btCollisionObject boxObject;
    boxObject.setCollisionShape(&one);
    boxObject.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.4f, 0.49f, -6)));
    for (bool blockFirst : {true, false}) {
        SCOPED_TRACE(blockFirst ? "block first" : "block second");
        btCollisionObjectWrapper blockWrap(nullptr, &block.shape, &blockObject, blockObject.getWorldTransform(), -1,
                                           -1);
        btCollisionObjectWrapper boxWrap(nullptr, &one, &boxObject, boxObject.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper* w0 = blockFirst ? &blockWrap : &boxWrap;
        const btCollisionObjectWrapper* w1 = blockFirst ? &boxWrap : &blockWrap;
        btCollisionAlgorithmConstructionInfo construction(&dispatcher, 0);
        btCompoundCompoundCollisionAlgorithm bullet(construction, w0, w1, false);
        OnePartCompoundCollision layer(construction);
        int contacts = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            blockObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, s.y, s.z)));
            for (int r = 0; r < s.repeats; ++r) {
                SCOPED_TRACE(r);
                btManifoldArray a = run(bullet, w0, w1);
                btManifoldArray l = run(layer, w0, w1);
                expectSame(a, l);
                for (int m = 0; m < a.size(); ++m) contacts += a[m]->getNumContacts();
            }
        }
        EXPECT_GT(contacts, 0) << "the box never touched the block";
    }
}

}  // namespace
}  // namespace newton_test
