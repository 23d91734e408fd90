#include "JointSolver.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "Body.h"
#include "Joint.h"

namespace newton {
namespace {

// Iterations of the position pass; each is a direct solve, so one or two
// usually close every joint, and only a fast, taut chain needs more.
constexpr int kPositionIterations = 10;
// Position errors below this (units or radians) are left alone.
constexpr btScalar kPositionTolerance = 1e-5f;
// The most one iteration of the position pass moves a joint back, so a body
// placed far from its joint by hand is drawn back over a few iterations.
constexpr btScalar kMaxLinearCorrection = 2.0f;
constexpr btScalar kMaxAngularCorrection = 0.25f;
// A group whose fastest body turns more than this in a step moves in substeps
// (at most kMaxSubsteps), each turning it at most this much.
constexpr btScalar kMaxSubstepTurn = 0.05f;
constexpr int kMaxSubsteps = 16;
// Damping of the position steps (relative to each row's own weight): the
// first try, and how many ten times stronger retries a failed step gets.
constexpr double kFirstDamping = 1e-6;
constexpr int kDampingRetries = 6;
// A limit closer than this counts as reached for the velocity pass.
constexpr btScalar kLimitSlop = 1e-3f;
// Limit angles below this hold the motion still (two-sided).
constexpr btScalar kLockedAngle = 1e-4f;
// Rounds of the velocity pass that drop limits which would pull a body back out.
constexpr int kActiveSetRounds = 4;
// A pivot below this fraction of its row's own weight marks a row that repeats
// others (a closed loop): it gets no impulse.
constexpr double kRedundantPivot = 1e-9;

bool movable(const btRigidBody& rigid)
{
    int state = rigid.getActivationState();
    return rigid.getInvMass() > 0 && state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

btScalar clampAbs(btScalar value, btScalar limit)
{
    return btMax(-limit, btMin(limit, value));
}

}  // namespace

void JointSolver::BodyState::refreshInertia()
{
    btMatrix3x3 r(orientation);
    invInertia = r.scaled(invInertiaLocal) * r.transpose();
}

JointSolver::JointSolver() = default;

JointSolver::~JointSolver()
{
    if (m_registered && m_dynamics) m_dynamics->removeAction(&m_afterMotion);
}

void JointSolver::add(Joint* joint)
{
    m_joints.push_back(joint);
    if (!m_registered && m_dynamics) {
        m_dynamics->addAction(&m_afterMotion);
        m_registered = true;
    }
}

void JointSolver::remove(Joint* joint)
{
    m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), joint), m_joints.end());
    // A world without joints pays nothing for the pass after the motion.
    if (m_joints.empty() && m_registered) {
        m_dynamics->removeAction(&m_afterMotion);
        m_registered = false;
    }
}

void JointSolver::allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    btSequentialImpulseConstraintSolver::allSolved(info, debugDrawer);
    m_solved = false;
    if (m_joints.empty()) return;
    m_pass = Pass::Before;
    m_timeStep = info.m_timeStep;
    gather();
    forEachGroup(&JointSolver::solveVelocities);
    for (const BodyState& s : m_states) {
        s.rigid->setLinearVelocity(s.linear);
        s.rigid->setAngularVelocity(s.angular);
    }
    // The states keep the placements at the start of the step for the motion.
    m_solved = true;
}

void JointSolver::afterMotion(btScalar timeStep)
{
    m_timeStep = timeStep;
    if (m_solved) {
        m_solved = false;
        forEachGroup(&JointSolver::moveGroup);
    } else {
        gather();
    }
    if (m_links.empty()) return;
    m_pass = Pass::Positions;
    forEachGroup(&JointSolver::solvePositions);
    m_pass = Pass::After;
    forEachGroup(&JointSolver::solveVelocities);
    for (const BodyState& s : m_states) {
        s.rigid->setCenterOfMassTransform(btTransform(s.orientation, s.position));
        s.rigid->setLinearVelocity(s.linear);
        s.rigid->setAngularVelocity(s.angular);
    }
}

// The step's motion of one group, from the placements at the start of the
// step. Bullet moves each body on its own, and a link turning fast about a
// joint drifts off its arc (Bullet also caps a step's turn); here the group
// moves in substeps, each followed by a velocity pass, so it follows its
// joints. A group where a body's sweep hit something keeps Bullet's motion.
void JointSolver::moveGroup(const std::vector<Link>& links)
{
    collectMembers(links);
    btScalar fastest = 0;
    bool swept = false;
    for (int index : m_members) {
        const BodyState& st = m_states[index];
        fastest = btMax(fastest, st.angular.length());
        swept = swept || st.rigid->getHitFraction() < 1;
    }
    if (swept) {
        for (int index : m_members) {
            BodyState& st = m_states[index];
            st.position = st.rigid->getWorldTransform().getOrigin();
            st.orientation = st.rigid->getWorldTransform().getRotation();
            st.refreshInertia();
        }
        return;
    }
    const btScalar dt = m_timeStep;
    int substeps = int(std::ceil(fastest * dt / kMaxSubstepTurn));
    substeps = std::max(1, std::min(kMaxSubsteps, substeps));
    const btScalar h = dt / substeps;
    // Bullet gave each body the push of its forces for the whole step at its
    // start; in substeps it is spread over them, so a fast swing does not gain
    // the energy that a push taken at the start of a long arc gives it.
    if (substeps > 1) {
        for (int index : m_members) {
            BodyState& st = m_states[index];
            st.linear -= st.rigid->getTotalForce() * (st.invMass * dt);
            st.angular -= st.invInertia * st.rigid->getTotalTorque() * dt;
        }
    }
    // Each substep's velocity pass lets a body reach a limit by its end.
    m_pass = Pass::Before;
    m_timeStep = h;
    for (int k = 0; k < substeps; ++k) {
        if (substeps > 1) {
            for (int index : m_members) {
                BodyState& st = m_states[index];
                st.linear += st.rigid->getTotalForce() * (st.invMass * h);
                st.angular += st.invInertia * st.rigid->getTotalTorque() * h;
            }
            solveVelocities(links);
        }
        for (int index : m_members) {
            BodyState& st = m_states[index];
            st.position += st.linear * h;
            btScalar angle = st.angular.length() * h;
            if (angle > SIMD_EPSILON) {
                st.orientation = btQuaternion(st.angular.normalized(), angle) * st.orientation;
                st.orientation.normalize();
                st.refreshInertia();
            }
        }
    }
    m_timeStep = dt;
}

int JointSolver::stateOf(btRigidBody* rigid)
{
    if (!rigid || !movable(*rigid)) return -1;
    auto found = m_stateIndex.find(rigid);
    if (found != m_stateIndex.end()) return found->second;
    BodyState s;
    s.rigid = rigid;
    s.position = rigid->getWorldTransform().getOrigin();
    s.orientation = rigid->getWorldTransform().getRotation();
    s.linear = rigid->getLinearVelocity();
    s.angular = rigid->getAngularVelocity();
    s.invMass = rigid->getInvMass();
    s.invInertiaLocal = rigid->getInvInertiaDiagLocal();
    s.refreshInertia();
    int index = int(m_states.size());
    m_states.push_back(s);
    m_stateIndex.emplace(rigid, index);
    m_parent.push_back(index);
    return index;
}

btTransform JointSolver::transformOf(int state, const btRigidBody* rigid) const
{
    if (state >= 0) return btTransform(m_states[state].orientation, m_states[state].position);
    return rigid ? rigid->getWorldTransform() : btTransform::getIdentity();
}

int JointSolver::find(int i)
{
    while (m_parent[i] != i) {
        m_parent[i] = m_parent[m_parent[i]];
        i = m_parent[i];
    }
    return i;
}

// The joints that can move something, with the state of every body they move.
void JointSolver::gather()
{
    m_states.clear();
    m_stateIndex.clear();
    m_parent.clear();
    m_links.clear();
    for (Joint* joint : m_joints) {
        if (joint->kind() == Joint::Kind::User) continue;
        int child = stateOf(&joint->childRigid());
        int parent = stateOf(joint->parent() ? &joint->parent()->rigid() : nullptr);
        if (child < 0 && parent < 0) continue;
        m_links.push_back({joint, child, parent});
        if (child >= 0 && parent >= 0) m_parent[find(child)] = find(parent);
    }
}

// Groups of joined bodies, each in the order its first joint was made.
void JointSolver::forEachGroup(void (JointSolver::*work)(const std::vector<Link>&))
{
    // Group number of each union-find root, in order of first appearance.
    m_groupOfRoot.assign(m_states.size(), -1);
    std::size_t groups = 0;
    m_groupOf.resize(m_links.size());
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        int root = find(m_links[i].child >= 0 ? m_links[i].child : m_links[i].parent);
        if (m_groupOfRoot[root] < 0) m_groupOfRoot[root] = int(groups++);
        m_groupOf[i] = m_groupOfRoot[root];
    }
    if (m_grouped.size() < groups) m_grouped.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) m_grouped[g].clear();
    for (std::size_t i = 0; i < m_links.size(); ++i) m_grouped[m_groupOf[i]].push_back(m_links[i]);
    for (std::size_t g = 0; g < groups; ++g) (this->*work)(m_grouped[g]);
}

void JointSolver::addRow(const Link& link, const btVector3& lin0, const btVector3& ang0, const btVector3& lin1,
                         const btVector3& ang1, btScalar error, bool linear, bool limit)
{
    Row row;
    row.body[0] = link.child;
    row.body[1] = link.parent;
    row.lin[0] = lin0;
    row.ang[0] = ang0;
    row.lin[1] = lin1;
    row.ang[1] = ang1;
    row.error = error;
    row.linear = linear;
    row.limit = limit;
    m_rows.push_back(row);
}

// The rows of one joint at the bodies' current placement. The child is side 0,
// the parent side 1; each row's J.v is the rate of change of its error.
void JointSolver::addRows(const Link& link, Pass pass)
{
    const Joint& joint = *link.joint;
    const btRigidBody* parentRigid = joint.parent() ? &joint.parent()->rigid() : nullptr;
    const btTransform a = transformOf(link.child, &joint.childRigid());
    const btTransform b = transformOf(link.parent, parentRigid);
    const btTransform fa = a * joint.frameInChild();
    const btTransform fb = b * joint.frameInParent();
    const btVector3 pa = fa.getOrigin(), pb = fb.getOrigin();
    const btVector3 ra = pa - a.getOrigin(), rb = pb - b.getOrigin();
    const btMatrix3x3& ba = fa.getBasis();
    const btMatrix3x3& bb = fb.getBasis();
    const btVector3 zero(0, 0, 0);

    // The pin of each side and the parent's two cross axes.
    const btVector3 pinA = ba.getColumn(0), pinB = bb.getColumn(0);
    auto alignPin = [&] {
        for (int k = 1; k < 3; ++k) {
            btVector3 across = bb.getColumn(k);
            btVector3 n = pinA.cross(across);
            addRow(link, zero, n, zero, -n, pinA.dot(across), false, false);
        }
    };

    if (joint.kind() == Joint::Kind::Slider) {
        // Same orientation on both sides: the rotation from the parent's frame to the child's.
        btQuaternion q = fa.getRotation() * fb.getRotation().inverse();
        if (q.getW() < 0) q = -q;
        btVector3 v(q.getX(), q.getY(), q.getZ());
        btScalar s = v.length();
        btVector3 angle = s > SIMD_EPSILON ? v * (2 * std::atan2(s, q.getW()) / s) : v * 2;
        for (int k = 0; k < 3; ++k) {
            btVector3 e(0, 0, 0);
            e[k] = 1;
            addRow(link, zero, e, zero, -e, angle[k], false, false);
        }
        // Off the line through the parent's pivot along its pin: two cross distances.
        btVector3 d = pa - pb;
        for (int k = 1; k < 3; ++k) {
            btVector3 n = bb.getColumn(k);
            addRow(link, n, ra.cross(n), -n, -(pa - b.getOrigin()).cross(n), d.dot(n), true, false);
        }
        return;
    }

    // Ball and hinge: the pivot points coincide.
    const btVector3 apart = pa - pb;
    for (int k = 0; k < 3; ++k) {
        btVector3 e(0, 0, 0);
        e[k] = 1;
        addRow(link, e, ra.cross(e), -e, -rb.cross(e), apart[k], true, false);
    }
    if (joint.kind() == Joint::Kind::Hinge) {
        alignPin();
        return;
    }
    if (!joint.limited()) return;

    // One-sided rows: the position pass takes those past their limit, the
    // velocity passes every candidate (they pick by speed, see solveVelocities).
    const bool all = pass != Pass::Positions;
    // Swing: the angle between the two pins, about the axis that turns one from the other.
    const btScalar cone = joint.coneLimit();
    if (cone < kLockedAngle) {
        alignPin();
    } else {
        btScalar swing = std::acos(btMax(btScalar(-1), btMin(btScalar(1), pinA.dot(pinB))));
        btVector3 n = pinB.cross(pinA);
        if ((all || swing > cone) && n.length2() > SIMD_EPSILON) {
            n.normalize();
            addRow(link, zero, n, zero, -n, swing - cone, false, true);
        }
    }
    // Twist: the child's turn about the pin relative to the parent, from the
    // relative rotation split into a swing and a twist about the pin.
    const btScalar twistLimit = joint.twistLimit();
    btQuaternion rel = fb.getRotation().inverse() * fa.getRotation();
    btScalar twist = 2 * std::atan2(rel.getX(), rel.getW());
    if (twist > SIMD_PI) twist -= SIMD_2_PI;
    if (twist < -SIMD_PI) twist += SIMD_2_PI;
    btVector3 t = pinA + pinB;
    t = t.length2() > SIMD_EPSILON ? t.normalized() : pinB;
    if (twistLimit < kLockedAngle) {
        addRow(link, zero, t, zero, -t, twist, false, false);
        return;
    }
    if (all || twist > twistLimit) addRow(link, zero, t, zero, -t, twist - twistLimit, false, true);
    if (all || -twist > twistLimit) addRow(link, zero, -t, zero, t, -twist - twistLimit, false, true);
}

// Solves (K + damping diag K) lambda = rhs for the rows, K = J M^-1 J^T, by an
// LDL^T factorisation kept to each row's envelope: from the first row that
// shares a body with it. Rows come joint by joint, so a chain made link by
// link gives a narrow band, and the work grows with the rows, not their square.
// Answers false when there is nothing to solve.
bool JointSolver::solveRows(std::vector<double>& rhs, std::vector<double>& lambda, double damping)
{
    const int n = int(m_rows.size());
    if (n == 0) return false;
    m_firstRowOf.assign(m_states.size(), -1);
    m_first.assign(n, 0);
    m_offset.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        Row& row = m_rows[i];
        m_first[i] = i;
        for (int s = 0; s < 2; ++s) {
            if (row.body[s] < 0) continue;
            const BodyState& st = m_states[row.body[s]];
            row.linW[s] = row.lin[s] * st.invMass;
            row.angW[s] = st.invInertia * row.ang[s];
            int& first = m_firstRowOf[row.body[s]];
            if (first < 0) first = i;
            m_first[i] = std::min(m_first[i], first);
        }
        m_offset[i + 1] = m_offset[i] + (i - m_first[i] + 1);
    }
    // Row i of the envelope holds columns m_first[i] .. i.
    auto at = [this](int i, int j) -> double& { return m_matrix[m_offset[i] + (j - m_first[i])]; };
    m_matrix.assign(m_offset[n], 0.0);
    m_diagonal.assign(n, 0.0);
    m_weight.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        const Row& ri = m_rows[i];
        for (int j = m_first[i]; j <= i; ++j) {
            const Row& rj = m_rows[j];
            double k = 0;
            for (int s = 0; s < 2; ++s) {
                if (ri.body[s] < 0) continue;
                for (int t = 0; t < 2; ++t) {
                    if (rj.body[t] == ri.body[s])
                        k += double(ri.lin[s].dot(rj.linW[t])) + double(ri.ang[s].dot(rj.angW[t]));
                }
            }
            at(i, j) = k;
        }
        m_weight[i] = at(i, i);
        at(i, i) *= 1 + damping;
    }

    // L (unit lower) in place of K's lower triangle, D apart.
    for (int i = 0; i < n; ++i) {
        for (int j = m_first[i]; j <= i; ++j) {
            double s = at(i, j);
            for (int k = std::max(m_first[i], m_first[j]); k < j; ++k) s -= at(i, k) * at(j, k) * m_diagonal[k];
            if (j < i) {
                at(i, j) = m_diagonal[j] != 0 ? s / m_diagonal[j] : 0;
            } else {
                m_diagonal[i] = s > kRedundantPivot * m_weight[i] ? s : 0;
            }
        }
    }
    lambda.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        double s = rhs[i];
        for (int k = m_first[i]; k < i; ++k) s -= at(i, k) * lambda[k];
        lambda[i] = s;
    }
    for (int i = 0; i < n; ++i) lambda[i] = m_diagonal[i] != 0 ? lambda[i] / m_diagonal[i] : 0;
    for (int i = n - 1; i >= 0; --i) {
        for (int k = m_first[i]; k < i; ++k) lambda[k] -= at(i, k) * lambda[i];
    }
    return true;
}

// The states the links move, each once, in the order the links name them.
void JointSolver::collectMembers(const std::vector<Link>& links)
{
    m_members.clear();
    m_listed.resize(m_states.size(), 0);
    for (const Link& link : links) {
        for (int index : {link.child, link.parent}) {
            if (index < 0 || m_listed[index]) continue;
            m_listed[index] = 1;
            m_members.push_back(index);
        }
    }
    for (int index : m_members) m_listed[index] = 0;
}

// Rebuilds the position rows; answers the largest error.
btScalar JointSolver::positionRows(const std::vector<Link>& links)
{
    m_rows.clear();
    for (const Link& link : links) addRows(link, Pass::Positions);
    btScalar worst = 0;
    for (const Row& row : m_rows) worst = btMax(worst, btFabs(row.error));
    return worst;
}

// Moves the bodies back onto their joints: Gauss-Newton iterations, each a
// direct solve. Near a straight, taut chain the plain step asks a heavy load's
// pull to turn light links far (it only pays off to first order), so a step
// that does not lower the largest error is retried with a damped system
// (Levenberg-Marquardt), which moves less along such costly directions.
void JointSolver::solvePositions(const std::vector<Link>& links)
{
    collectMembers(links);
    std::vector<double>& rhs = m_rhs;
    std::vector<double>& lambda = m_lambda;
    std::vector<std::pair<btVector3, btQuaternion>>& saved = m_saved;
    saved.resize(m_members.size());
    btScalar worst = positionRows(links);
    double damping = kFirstDamping;
    for (int iteration = 0; iteration < kPositionIterations && worst > kPositionTolerance; ++iteration) {
        for (std::size_t m = 0; m < m_members.size(); ++m)
            saved[m] = {m_states[m_members[m]].position, m_states[m_members[m]].orientation};
        m_savedRows = m_rows;
        bool better = false;
        for (int attempt = 0; attempt < kDampingRetries && !better; ++attempt) {
            m_rows = m_savedRows;
            rhs.resize(m_rows.size());
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                const Row& row = m_rows[i];
                rhs[i] = -clampAbs(row.error, row.linear ? kMaxLinearCorrection : kMaxAngularCorrection);
            }
            if (!solveRows(rhs, lambda, damping)) return;
            m_shift.assign(m_states.size(), btVector3(0, 0, 0));
            m_turn.assign(m_states.size(), btVector3(0, 0, 0));
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                const Row& row = m_rows[i];
                for (int s = 0; s < 2; ++s) {
                    if (row.body[s] < 0) continue;
                    m_shift[row.body[s]] += row.linW[s] * btScalar(lambda[i]);
                    m_turn[row.body[s]] += row.angW[s] * btScalar(lambda[i]);
                }
            }
            for (std::size_t m = 0; m < m_members.size(); ++m) {
                BodyState& st = m_states[m_members[m]];
                st.position = saved[m].first + m_shift[m_members[m]];
                btScalar angle = m_turn[m_members[m]].length();
                st.orientation = saved[m].second;
                if (angle > SIMD_EPSILON) {
                    st.orientation = btQuaternion(m_turn[m_members[m]] / angle, angle) * st.orientation;
                    st.orientation.normalize();
                }
                st.refreshInertia();
            }
            btScalar now = positionRows(links);
            better = now < worst;
            if (better) {
                worst = now;
                damping = btMax(kFirstDamping, damping / 10);
            } else {
                damping *= 10;
            }
        }
        if (!better) {
            for (std::size_t m = 0; m < m_members.size(); ++m) {
                BodyState& st = m_states[m_members[m]];
                st.position = saved[m].first;
                st.orientation = saved[m].second;
                st.refreshInertia();
            }
            return;
        }
    }
}

// Velocities: nothing may pull a joint apart, nor carry a body past a limit.
// Before the motion a limit row lets the body reach its limit by the end of the
// step and no further; after it, a body on or past a limit may not move out.
void JointSolver::solveVelocities(const std::vector<Link>& links)
{
    m_rows.clear();
    for (const Link& link : links) addRows(link, m_pass);
    auto speedOf = [&](const Row& row) {
        btScalar v = 0;
        for (int s = 0; s < 2; ++s) {
            if (row.body[s] < 0) continue;
            const BodyState& st = m_states[row.body[s]];
            v += row.lin[s].dot(st.linear) + row.ang[s].dot(st.angular);
        }
        return v;
    };
    const btScalar dt = m_timeStep;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (row.limit) {
            btScalar speed = speedOf(row);
            if (m_pass == Pass::Before) {
                // Inside, the gap to the limit may close within the step.
                row.target = row.error < 0 && dt > 0 ? -row.error / dt : 0;
                if (speed <= row.target) continue;
            } else {
                row.target = 0;
                if (row.error < -kLimitSlop || speed <= 0) continue;
            }
        }
        m_rows[keep++] = row;
    }
    m_rows.resize(keep);

    std::vector<double>& rhs = m_rhs;
    std::vector<double>& lambda = m_lambda;
    for (int round = 0; round < kActiveSetRounds; ++round) {
        rhs.resize(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) rhs[i] = m_rows[i].target - speedOf(m_rows[i]);
        if (!solveRows(rhs, lambda, 0)) return;
        // A limit may only push inwards (a negative impulse along its row).
        bool dropped = false;
        keep = 0;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].limit && lambda[i] > 0 && round + 1 < kActiveSetRounds) {
                dropped = true;
                continue;
            }
            m_rows[keep++] = m_rows[i];
        }
        if (!dropped) break;
        m_rows.resize(keep);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        for (int s = 0; s < 2; ++s) {
            if (row.body[s] < 0) continue;
            BodyState& st = m_states[row.body[s]];
            st.linear += row.linW[s] * btScalar(lambda[i]);
            st.angular += row.angW[s] * btScalar(lambda[i]);
        }
    }
}

}  // namespace newton
