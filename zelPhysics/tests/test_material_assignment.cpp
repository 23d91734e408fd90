/*
 * Checks that assigning one material to another through the base interface copies elasticity and
 * the two frictions by way of the virtual setters. A recording subclass stores the values and
 * appends one letter per setter call, so the test sees both what was written and in which order.
 * Softness and group differ between the two objects, so a copy of either would show.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelPhysics.h"

namespace
{

// A material that records the order in which its setters were called.
class RecordingMaterial : public CZelPMaterial
{
public:
    RecordingMaterial(int group, float elasticity, float softness, float staticFriction, float kineticFriction)
        : m_group(group), m_elasticity(elasticity), m_softness(softness), m_static(staticFriction),
          m_kinetic(kineticFriction)
    {
    }

    int GetGroupID() override { return m_group; }
    float GetElasticity() override { return m_elasticity; }
    void SetElasticity(float value) override
    {
        m_elasticity = value;
        m_order += 'e';
    }
    float GetSoftness() override { return m_softness; }
    void SetSoftness(float value) override
    {
        m_softness = value;
        m_order += 's';
    }
    float GetStaticFriction() override { return m_static; }
    void SetStaticFriction(float value) override
    {
        m_static = value;
        m_order += 'f';
    }
    float GetKineticFriction() override { return m_kinetic; }
    void SetKineticFriction(float value) override
    {
        m_kinetic = value;
        m_order += 'k';
    }

    std::string m_order;

private:
    int m_group;
    float m_elasticity, m_softness, m_static, m_kinetic;
};

} // namespace

TEST(MaterialAssignment, CopiesElasticityAndBothFrictionsOnly)
{
    auto* source = new RecordingMaterial(3, 0.9f, 0.7f, 0.6f, 0.3f);
    auto* target = new RecordingMaterial(5, 0.1f, 0.2f, 0.1f, 0.05f);

    // Through the interface, as callers copy materials; a derived class's own implicit
    // assignment would also copy its fields.
    CZelPMaterial& to = *target;
    to = *source;

    EXPECT_FLOAT_EQ(target->GetElasticity(), 0.9f);
    EXPECT_FLOAT_EQ(target->GetStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(target->GetKineticFriction(), 0.3f);
    EXPECT_FLOAT_EQ(target->GetSoftness(), 0.2f);
    EXPECT_EQ(target->GetGroupID(), 5);
    // Elasticity, then kinetic, then static friction; an 's' here would mean softness was written
    // too.
    EXPECT_EQ(target->m_order, "ekf");
    // The count belongs to the object, not to its values, so assignment must leave it alone.
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_TRUE(source->m_order.empty());

    to = to; // self-assignment writes nothing
    EXPECT_EQ(target->m_order, "ekf");

    source->Release();
    target->Release();
}
