// The time-warp drag: which mouse input fires which event, in which order, with the vetoes and
// the time a Finishing handler may change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CTxTimewarpDrag.h"

namespace
{

// Feeds the drag logic with times instead of pixels and writes down each call it makes to its
// listener, so order and values can be compared as text. The listener's flags play the part of an
// application that vetoes or changes the time. Each table case sets up a model and a listener,
// runs its steps through a new drag and expects it to be idle at the end. The last test watches
// the cursor and hover state, which moves alone decide.
class RecordingListener : public ITxTimewarpListener
{
public:
    // The two allow flags are the answers to Starting and Finishing; false is a veto.
    bool allowStart = true;
    bool allowCommit = true;
    bool changeTime = false;
    float changedTime = 0.0f;
    std::vector<std::string> log;

    bool OnTimewarpStarting(float t) override
    {
        Record("Starting", t);
        return allowStart;
    }
    void OnTimewarpChanging(float t) override { Record("Changing", t); }
    bool OnTimewarpFinishing(float& t) override
    {
        // Logged before the change, so the log holds the time the drag offered and Finished shows
        // the one that replaced it.
        Record("Finishing", t);
        if (changeTime)
            t = changedTime;
        return allowCommit;
    }
    void OnTimewarpFinished(float t) override { Record("Finished", t); }

private:
    void Record(const char* what, float t)
    {
        char line[64];
        // %g drops trailing zeros, so the tables can say "Starting 2" and "Finishing 0.5".
        std::snprintf(line, sizeof line, "%s %g", what, static_cast<double>(t));
        log.push_back(line);
    }
};

enum class Input
{
    Move,
    Down,
    Up,
    // Not a mouse input: it turns time warp off in the model between two steps.
    Disable,
};

struct Step
{
    Input input;
    // Has a default because Disable carries no time.
    float t = 0.0f;
};

// Inputs, the answers of the listener and the log expected from them. The answers come last with
// defaults that accept everything, so plain cases leave them out.
struct DragCase
{
    const char* name;
    bool enabled;
    float windowMin;
    float windowMax;
    std::vector<Step> steps;
    std::vector<std::string> expected;
    bool allowStart = true;
    bool allowCommit = true;
    bool changeTime = false;
    float changedTime = 0.0f;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

// A press starts a drag only if an earlier move was inside the window and time warp is still
// enabled. During a drag, moves outside the window, such as 12 in 0 to 10, report nothing but do
// not end it. The release ends it at any time, unclamped: 50 is passed on as 50. After a vetoed
// start, later moves and the release stay silent.
const DragCase kDragCases[] = {
    {"FullDrag",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Move, 5}, {Input::Move, 12}, {Input::Move, 8}, {Input::Up, 8}},
     {"Starting 2", "Changing 2", "Changing 5", "Changing 8", "Finishing 8", "Finished 8"}},
    {"ReleaseOutsideTheWindowStillEnds",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Move, 50}, {Input::Up, 50}, {Input::Move, 3}, {Input::Up, 3}},
     {"Starting 2", "Changing 2", "Finishing 50", "Finished 50"}},
    {"TimewarpDisabled", false, 0, 10, {{Input::Move, 2}, {Input::Down, 2}, {Input::Up, 2}}, {}},
    {"PressOutsideTheWindow", true, 0, 10, {{Input::Move, 12}, {Input::Down, 12}, {Input::Up, 12}}, {}},
    {"PressWithoutAMoveFirst", true, 0, 10, {{Input::Down, 2}, {Input::Up, 2}}, {}},
    {"StartVetoed",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Move, 3}, {Input::Up, 3}},
     {"Starting 2"},
     false},
    {"CommitVetoed",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Up, 4}},
     {"Starting 2", "Changing 2", "Finishing 4"},
     true,
     false},
    {"FinishingChangesTheTime",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Up, 4}},
     {"Starting 2", "Changing 2", "Finishing 4", "Finished 6"},
     true,
     true,
     true,
     6},
    {"WindowOfTheSingleTimeZero",
     true,
     0,
     0,
     {{Input::Move, 0.5f},
      {Input::Down, 0.5f},
      {Input::Move, 0},
      {Input::Down, 0},
      {Input::Move, 0.5f},
      {Input::Up, 0.5f}},
     {"Starting 0", "Changing 0", "Finishing 0.5", "Finished 0.5"}},
    {"DisabledMidDragEndsOnlyAtRelease",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Down, 2}, {Input::Disable}, {Input::Move, 3}, {Input::Up, 5}},
     {"Starting 2", "Changing 2", "Finishing 5", "Finished 5"}},
    {"DisabledAfterHoverStartsNothing",
     true,
     0,
     10,
     {{Input::Move, 2}, {Input::Disable}, {Input::Down, 2}, {Input::Up, 2}},
     {}},
};

class TimewarpDragTest : public ::testing::TestWithParam<DragCase>
{};

TEST_P(TimewarpDragTest, FiresTheEventsInOrder)
{
    const DragCase& c = GetParam();
    CTxChronoBarModel model;
    model.SetEnableTimewarp(c.enabled);
    model.SetTimewarpMin(c.windowMin);
    model.SetTimewarpMax(c.windowMax);
    RecordingListener listener;
    listener.allowStart = c.allowStart;
    listener.allowCommit = c.allowCommit;
    listener.changeTime = c.changeTime;
    listener.changedTime = c.changedTime;

    // New for each case, since the drag remembers hovering and dragging between calls.
    CTxTimewarpDrag drag;
    for (const Step& step : c.steps)
    {
        switch (step.input)
        {
        case Input::Move: drag.MouseMove(model, step.t, listener); break;
        case Input::Down: drag.ButtonDown(model, step.t, listener); break;
        // The release takes no model, so neither the window nor disabling can keep a running drag
        // from ending.
        case Input::Up: drag.ButtonUp(step.t, listener); break;
        case Input::Disable: model.SetEnableTimewarp(false); break;
        }
    }
    EXPECT_EQ(listener.log, c.expected);
    // Also holds after a vetoed commit: the veto drops the time, not the end of the drag.
    EXPECT_FALSE(drag.IsDragging());
}

INSTANTIATE_TEST_SUITE_P(Drags, TimewarpDragTest, ::testing::ValuesIn(kDragCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimewarpCursor, FollowsTheWindowOnlyWhileEnabled)
{
    CTxChronoBarModel model;
    // Min stays 0, so the window is 0 to 10, but time warp is still off for the first move.
    model.SetTimewarpMax(10.0f);
    RecordingListener listener;
    CTxTimewarpDrag drag;

    drag.MouseMove(model, 5.0f, listener);
    EXPECT_EQ(drag.GetCursor(), TxChronoCursor::Arrow) << "disabled: nothing changes";
    model.SetEnableTimewarp(true);
    drag.MouseMove(model, 5.0f, listener);
    EXPECT_EQ(drag.GetCursor(), TxChronoCursor::Timewarp);
    EXPECT_TRUE(drag.IsOverWindow());
    drag.MouseMove(model, 10.5f, listener);
    EXPECT_EQ(drag.GetCursor(), TxChronoCursor::Arrow);
    EXPECT_FALSE(drag.IsOverWindow());
    // The upper end belongs to the window, so this move brings the time-warp cursor back.
    drag.MouseMove(model, 10.0f, listener);
    model.SetEnableTimewarp(false);
    // 50 is far outside, but with time warp off the move is ignored and the cursor is not reset.
    drag.MouseMove(model, 50.0f, listener);
    EXPECT_EQ(drag.GetCursor(), TxChronoCursor::Timewarp) << "disabled: the cursor keeps what it was";
    // Moving without a press fires no events, whatever the cursor does.
    EXPECT_TRUE(listener.log.empty());
}

} // namespace
