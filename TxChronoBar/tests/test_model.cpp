// The time bar's properties: defaults, the active indexes growing the arrays, invalid indexes
// refused, and which setters repaint and mark the control modified.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "CTxChronoBarModel.h"

namespace
{

// Checks the model alone, with a counter in place of the control's repaint. Accessors for
// position, colour and bookmark work on the entry chosen by the active index, so what they do
// depends on the index set before. A table runs one access at a time through one shared rule: a
// property setter repaints once and marks the model modified, while index changes and refused
// calls do neither. The remaining tests follow the arrays as the indexes grow them, go negative
// and come back.
class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_model.SetRedrawHandler([this] { ++m_redraws; });
    }

    CTxChronoBarModel m_model;
    int m_redraws = 0;
};

TEST_F(ModelTest, StartsWithOneDarkBlueBarAtHalfAndOneHiddenBookmark)
{
    // The getters below read through the active index 0, so an empty array would make them throw.
    ASSERT_EQ(m_model.GetProgressBars().size(), 1u);
    EXPECT_EQ(m_model.GetPos(), 50.0f);
    EXPECT_EQ(m_model.GetProgressColor(), 0x7F0000u);
    ASSERT_EQ(m_model.GetBookmarks().size(), 1u);
    EXPECT_EQ(m_model.GetBookmarkPos(), 0.0f);
    EXPECT_FALSE(m_model.GetShowBookmark());
    EXPECT_EQ(m_model.GetMin(), 0.0f);
    EXPECT_EQ(m_model.GetMax(), 100.0f);
    EXPECT_EQ(m_model.GetUnit(), "%");
    EXPECT_FALSE(m_model.GetShowMinText() || m_model.GetShowMaxText() || m_model.GetShowUnits() ||
                 m_model.GetEnableTimewarp());
    // Both ends at 0 make a window that holds the single time 0, so a user of the control has to
    // widen it as well as enable it.
    EXPECT_EQ(m_model.GetTimewarpMin(), 0.0f);
    EXPECT_EQ(m_model.GetTimewarpMax(), 0.0f);
    EXPECT_EQ(m_model.GetActiveProgressBar(), 0);
    EXPECT_EQ(m_model.GetActiveBookmark(), 0);
    // Filling in the defaults does not count as a change.
    EXPECT_FALSE(m_model.IsModified());
}

// One access to the model and what it must cause. A case that throws expects no repaint either.
struct PropertyCase
{
    const char* name;
    std::function<void(CTxChronoBarModel&)> prepare; // runs before counting
    std::function<void(CTxChronoBarModel&)> access;
    bool throws;
    bool redraws; // and marks the control modified
};

// Lets GoogleTest show the case's name in a failure; the std::function members would print as raw
// bytes.
void PrintTo(const PropertyCase& c, std::ostream* os)
{
    *os << c.name;
}

const auto kNothing = [](CTxChronoBarModel&) {};
// A negative index is accepted and means that no bar is active, so the access that follows has
// nothing to work on.
const auto kNoActiveBar = [](CTxChronoBarModel& m) { m.SetActiveProgressBar(-1); };
const auto kNoActiveMark = [](CTxChronoBarModel& m) { m.SetActiveBookmark(-1); };

// Three groups: setters that repaint, index changes that do not, and calls that throw.
// kMaxActiveIndex + 1 is the first index refused. INT32_MAX is tried too, because the array size
// it asks for no longer fits in 32 bits. With nothing active, reads throw just as writes do.
const PropertyCase kPropertyCases[] = {
    {"Min", kNothing, [](CTxChronoBarModel& m) { m.SetMin(1.0f); }, false, true},
    {"Max", kNothing, [](CTxChronoBarModel& m) { m.SetMax(2.0f); }, false, true},
    {"Pos", kNothing, [](CTxChronoBarModel& m) { m.SetPos(3.0f); }, false, true},
    {"ProgressColor", kNothing, [](CTxChronoBarModel& m) { m.SetProgressColor(0x7F00); }, false, true},
    {"ShowMinText", kNothing, [](CTxChronoBarModel& m) { m.SetShowMinText(true); }, false, true},
    {"ShowMaxText", kNothing, [](CTxChronoBarModel& m) { m.SetShowMaxText(true); }, false, true},
    {"Unit", kNothing, [](CTxChronoBarModel& m) { m.SetUnit("s"); }, false, true},
    {"ShowUnits", kNothing, [](CTxChronoBarModel& m) { m.SetShowUnits(true); }, false, true},
    {"BookmarkPos", kNothing, [](CTxChronoBarModel& m) { m.SetBookmarkPos(4.0f); }, false, true},
    {"ShowBookmark", kNothing, [](CTxChronoBarModel& m) { m.SetShowBookmark(true); }, false, true},
    {"EnableTimewarp", kNothing, [](CTxChronoBarModel& m) { m.SetEnableTimewarp(true); }, false, true},
    {"TimewarpMin", kNothing, [](CTxChronoBarModel& m) { m.SetTimewarpMin(5.0f); }, false, true},
    {"TimewarpMax", kNothing, [](CTxChronoBarModel& m) { m.SetTimewarpMax(6.0f); }, false, true},
    {"ActiveProgressBarGrows", kNothing, [](CTxChronoBarModel& m) { m.SetActiveProgressBar(3); }, false, false},
    {"ActiveProgressBarNegative", kNothing, [](CTxChronoBarModel& m) { m.SetActiveProgressBar(-1); }, false, false},
    {"ActiveBookmarkGrows", kNothing, [](CTxChronoBarModel& m) { m.SetActiveBookmark(2); }, false, false},
    {"ActiveProgressBarHuge", kNothing,
     [](CTxChronoBarModel& m) { m.SetActiveProgressBar(CTxChronoBarModel::kMaxActiveIndex + 1); }, true, false},
    {"ActiveBookmarkHuge", kNothing, [](CTxChronoBarModel& m) { m.SetActiveBookmark(INT32_MAX); }, true, false},
    {"ReadPosWithoutBar", kNoActiveBar, [](CTxChronoBarModel& m) { (void)m.GetPos(); }, true, false},
    {"WritePosWithoutBar", kNoActiveBar, [](CTxChronoBarModel& m) { m.SetPos(1.0f); }, true, false},
    {"ReadColorWithoutBar", kNoActiveBar, [](CTxChronoBarModel& m) { (void)m.GetProgressColor(); }, true, false},
    {"WriteColorWithoutBar", kNoActiveBar, [](CTxChronoBarModel& m) { m.SetProgressColor(1); }, true, false},
    {"ReadMarkWithoutMark", kNoActiveMark, [](CTxChronoBarModel& m) { (void)m.GetBookmarkPos(); }, true, false},
    {"WriteMarkWithoutMark", kNoActiveMark, [](CTxChronoBarModel& m) { m.SetBookmarkPos(1.0f); }, true, false},
    {"ReadShownWithoutMark", kNoActiveMark, [](CTxChronoBarModel& m) { (void)m.GetShowBookmark(); }, true, false},
    {"WriteShownWithoutMark", kNoActiveMark, [](CTxChronoBarModel& m) { m.SetShowBookmark(true); }, true, false},
};

// ModelTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PropertyRuleTest : public ModelTest, public ::testing::WithParamInterface<PropertyCase>
{};

TEST_P(PropertyRuleTest, RepaintsAndRefusesAsTheRulesSay)
{
    const PropertyCase& c = GetParam();
    c.prepare(m_model);
    // Counting starts after the preparation, so only the access under test can show up in the
    // results.
    m_redraws = 0;
    m_model.ClearModified();
    // Taken after the preparation too, so a refused call is compared with the state it found, for
    // example an active index of -1.
    size_t bars = m_model.GetProgressBars().size();
    size_t marks = m_model.GetBookmarks().size();
    std::int32_t activeBar = m_model.GetActiveProgressBar();

    if (c.throws)
    {
        EXPECT_THROW(c.access(m_model), std::out_of_range);
        // A refused call must leave no trace: the index is checked before the array grows or the
        // index is stored.
        EXPECT_EQ(m_model.GetProgressBars().size(), bars);
        EXPECT_EQ(m_model.GetBookmarks().size(), marks);
        EXPECT_EQ(m_model.GetActiveProgressBar(), activeBar);
    }
    else
    {
        EXPECT_NO_THROW(c.access(m_model));
    }
    // Exactly one repaint, so a setter that notifies twice fails as well.
    EXPECT_EQ(m_redraws, c.redraws ? 1 : 0);
    // The modified mark goes together with the repaint, so one flag in the table covers both.
    EXPECT_EQ(m_model.IsModified(), c.redraws);
}

INSTANTIATE_TEST_SUITE_P(Properties, PropertyRuleTest, ::testing::ValuesIn(kPropertyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, ActiveIndexGrowsTheArraysWithBlackBarsAtZeroAndKeepsTheOthers)
{
    // Index 3 needs four entries, so three are added behind the default one, which keeps its value
    // and colour.
    m_model.SetActiveProgressBar(3);
    ASSERT_EQ(m_model.GetProgressBars().size(), 4u);
    EXPECT_EQ(m_model.GetProgressBars()[0].value, 50.0f);
    EXPECT_EQ(m_model.GetProgressBars()[0].color, 0x7F0000u);
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(m_model.GetProgressBars()[i].value, 0.0f) << i;
        EXPECT_EQ(m_model.GetProgressBars()[i].color, 0u) << i;
    }
    // Goes to bar 3, the active one, and is looked for there again after the index has moved.
    m_model.SetPos(7.0f);
    m_model.SetActiveProgressBar(1);
    EXPECT_EQ(m_model.GetProgressBars().size(), 4u) << "a smaller index never shrinks";
    // Bar 1 was added by the growth and never written, so it reads 0 and not the 7 of bar 3.
    EXPECT_EQ(m_model.GetPos(), 0.0f);
    EXPECT_EQ(m_model.GetProgressBars()[3].value, 7.0f);

    m_model.SetActiveBookmark(2);
    ASSERT_EQ(m_model.GetBookmarks().size(), 3u);
    // Added bookmarks start hidden, so growing the array puts nothing new on the bar.
    EXPECT_FALSE(m_model.GetShowBookmark());
    m_model.SetShowBookmark(true);
    // Showing the active bookmark must not touch the others.
    EXPECT_FALSE(m_model.GetBookmarks()[0].shown);
    EXPECT_TRUE(m_model.GetBookmarks()[2].shown);
}

TEST_F(ModelTest, NegativeActiveIndexIsStoredAndAValidOneRestoresAccess)
{
    m_model.SetActiveProgressBar(-1);
    EXPECT_EQ(m_model.GetActiveProgressBar(), -1);
    // A negative index neither adds nor removes entries, so the bar and its value are still there
    // when index 0 is chosen again.
    EXPECT_EQ(m_model.GetProgressBars().size(), 1u);
    m_model.SetActiveProgressBar(0);
    EXPECT_EQ(m_model.GetPos(), 50.0f);
}

} // namespace
