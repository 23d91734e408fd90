// The world's constraint solver: Bullet's sequential impulses for contacts and
// joints, then an exact finish for the ball, hinge and slider joints.
//
// Bullet's iterations leave joints stretched when a light link carries a heavy
// load, along chains, and when a body turns fast. So once Bullet has solved a
// step, the joined bodies' velocities are freed of whatever would pull a joint
// apart or carry a body past a limit (before the motion is integrated); and once
// the bodies have moved, they are put back onto their joints, whose anchors drift
// off their arcs within a step, and their velocities are cleaned again
// (post-stabilisation). Each of these is one direct solve per group of joined
// bodies, so a rope holds a heavy weight as firmly as a pendulum holds its bob.
//
// Ball joint limits are enforced here only, as one-sided rows. Sleeping and
// static bodies are never moved. Work follows the order in which the joints
// were made, so equal scenes give equal results. A world without joints runs
// exactly Bullet's solver.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btActionInterface.h>
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>

class btDynamicsWorld;
class btRigidBody;

namespace newton {

class Joint;

class JointSolver : public btSequentialImpulseConstraintSolver {
public:
    JointSolver();
    ~JointSolver() override;
    JointSolver(const JointSolver&) = delete;
    JointSolver& operator=(const JointSolver&) = delete;

    // The world whose motion the position pass follows; set once it exists.
    void attach(btDynamicsWorld& dynamics) { m_dynamics = &dynamics; }

    void add(Joint* joint);
    void remove(Joint* joint);

    // Bullet calls this once every island is solved, before integrating.
    void allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    // Runs after Bullet has integrated the step's motion.
    class AfterMotion : public btActionInterface {
    public:
        explicit AfterMotion(JointSolver& owner) : m_owner(owner) {}
        void updateAction(btCollisionWorld*, btScalar timeStep) override { m_owner.afterMotion(timeStep); }
        void debugDraw(btIDebugDraw*) override {}

    private:
        JointSolver& m_owner;
    };

    struct BodyState {
        btRigidBody* rigid = nullptr;
        btVector3 position, linear, angular;
        btQuaternion orientation;
        btScalar invMass = 0;
        btVector3 invInertiaLocal;
        btMatrix3x3 invInertia;  // in world space, for the current orientation

        void refreshInertia();
    };

    // One scalar constraint between two bodies: J = (lin0, ang0, lin1, ang1).
    struct Row {
        int body[2] = {-1, -1};  // BodyState index, -1: does not move
        btVector3 lin[2], ang[2];
        btVector3 linW[2], angW[2];  // the inverse mass times J, per side
        btScalar error = 0;          // position error; a limit is violated above 0
        btScalar target = 0;         // the J.v the velocity pass aims for
        bool linear = false;         // measures a distance (else an angle)
        bool limit = false;          // one-sided
    };

    struct Link {
        Joint* joint;
        int child, parent;  // BodyState indices, -1: does not move
    };

    enum class Pass {
        Before,
        Positions,
        After
    };

    void gather();
    void afterMotion(btScalar timeStep);
    int stateOf(btRigidBody* rigid);
    btTransform transformOf(int state, const btRigidBody* rigid) const;
    void addRows(const Link& link, Pass pass);
    void addRow(const Link& link, const btVector3& lin0, const btVector3& ang0, const btVector3& lin1,
                const btVector3& ang1, btScalar error, bool linear, bool limit);
    void forEachGroup(void (JointSolver::*work)(const std::vector<Link>&));
    void collectMembers(const std::vector<Link>& links);
    btScalar positionRows(const std::vector<Link>& links);
    void moveGroup(const std::vector<Link>& links);
    void solvePositions(const std::vector<Link>& links);
    void solveVelocities(const std::vector<Link>& links);
    bool solveRows(std::vector<double>& rhs, std::vector<double>& lambda, double damping);
    int find(int i);

    btDynamicsWorld* m_dynamics = nullptr;
    AfterMotion m_afterMotion{*this};
    bool m_registered = false;
    Pass m_pass = Pass::Before;
    bool m_solved = false;  // the velocity pass ran this step; the states hold its start
    btScalar m_timeStep = 0;
    std::vector<Joint*> m_joints;  // in the order they were made

    // Scratch space of one step.
    std::vector<BodyState> m_states;
    std::unordered_map<const btRigidBody*, int> m_stateIndex;  // look-up only, never walked
    std::vector<int> m_parent;                                 // union-find over states
    std::vector<Link> m_links;
    std::vector<Row> m_rows;
    std::vector<double> m_matrix;  // the rows' envelopes one after another, factored in place
    std::vector<double> m_diagonal;
    std::vector<double> m_weight;              // K's diagonal before damping
    std::vector<int> m_first;                  // first column of each row's envelope
    std::vector<std::size_t> m_offset;         // where each row's envelope starts in m_matrix
    std::vector<int> m_firstRowOf;             // per state: the first row that moves it
    std::vector<btVector3> m_shift, m_turn;    // position pass: per-state moves
    std::vector<int> m_members;                // the states of one group
    std::vector<char> m_listed;                // per state: already among the members
    std::vector<int> m_groupOf;                // per link: its group
    std::vector<int> m_groupOfRoot;            // per state: the group of a root, -1 before it is met
    std::vector<std::vector<Link>> m_grouped;  // the links of each group; only the step's first groups count
    std::vector<double> m_rhs, m_lambda;       // one solve's
    std::vector<Row> m_savedRows;              // position pass: the rows before an attempt
    std::vector<std::pair<btVector3, btQuaternion>> m_saved;  // position pass: the members' places
};

}  // namespace newton
