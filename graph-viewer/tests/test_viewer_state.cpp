// What each message type does to the viewer's state, including the order rules between
// recording, pausing and replaying.
#include <gtest/gtest.h>

#include "StateFixture.h"

namespace scopewell {
namespace {

using Names = std::vector<std::string>;

// GoogleTest builds a new object for each test, so no list, queue, tag or switch carries over from
// one test to the next. The helpers change the state only through receive, the way messages do.
class ViewerStateTest : public ::testing::Test, protected StateFixture {
 protected:
  MessageOutcome send(uint32_t type, Bytes payload = {}) { return state.receive(type, std::move(payload)); }
  MessageOutcome sendWord(uint32_t type, uint32_t word) { return send(type, Writer().word(word).bytes); }
  // A command takes its tag from the last kMsgSetTag before it, so tests send the tag first.
  void add(const std::string& name, uint32_t flags = 0) { send(kMsgDrawCommand, record(name, {}, flags)); }
};

TEST_F(ViewerStateTest, ClearEmptiesTheList) {
  add("a");
  add("b");
  send(kMsgClear);
  EXPECT_EQ(Names{}, names());
}

TEST_F(ViewerStateTest, RemoveTagLeavesTheOtherCommandsInOrder) {
  sendWord(kMsgSetTag, 5);
  add("five1");
  add("five2");
  sendWord(kMsgSetTag, 0);
  add("zero");
  sendWord(kMsgSetTag, 7);
  add("seven");
  // Tag 5 is used again after the survivors, so the removal has to match by tag and not by a
  // stretch of neighbours.
  sendWord(kMsgSetTag, 5);
  add("five3");
  sendWord(kMsgRemoveTag, 5);
  EXPECT_EQ((Names{"zero", "seven"}), names());
}

TEST_F(ViewerStateTest, WordMessagesWithoutTheirFourBytesDoNothing) {
  sendWord(kMsgSetTag, 3);
  add("three");
  // If these three bytes were taken as a tag, "still3" would get another tag and survive the
  // removal of tag 3 at the end.
  send(kMsgSetTag, {1, 0, 0});
  add("still3");
  // The first byte matches the tag in use, so acting on the short payload could empty the list.
  send(kMsgRemoveTag, {3, 0});
  send(kMsgRecord);
  send(kMsgPause, {1});
  EXPECT_EQ((Names{"three", "still3"}), names());
  EXPECT_FALSE(state.recording());
  EXPECT_FALSE(state.paused());
  sendWord(kMsgRemoveTag, 3);
  EXPECT_EQ(Names{}, names());
}

TEST_F(ViewerStateTest, RecordedClearHappensAtTheReplay) {
  add("before");
  sendWord(kMsgRecord, 1);
  send(kMsgClear);
  add("recorded");
  // Ending the recording has to act at once even while recording, or the queue could never be
  // closed.
  sendWord(kMsgRecord, 0);
  EXPECT_EQ(Names{"before"}, names());
  send(kMsgReplay);
  // The queued clear runs first and takes "before" with it; then "recorded" is added.
  EXPECT_EQ(Names{"recorded"}, names());
  send(kMsgReplay);  // the queue was emptied
  EXPECT_EQ(Names{"recorded"}, names());
}

TEST_F(ViewerStateTest, RecordingQueuesEvenReplaySyncAndPause) {
  sendWord(kMsgRecord, 1);
  EXPECT_FALSE(send(kMsgSync).answerSync);
  sendWord(kMsgPause, 1);
  EXPECT_FALSE(state.paused());
  send(kMsgReplay);  // queued; replayed later it finds the queue already taken
  add("a");
  sendWord(kMsgRecord, 0);
  EXPECT_EQ(Names{}, names());

  // The replayed sync answers no one; the replayed pause then drops "a".
  const MessageOutcome outcome = send(kMsgReplay);
  EXPECT_FALSE(outcome.answerSync);
  EXPECT_TRUE(state.paused());
  EXPECT_EQ(Names{}, names());
}

// The queue holds a, replay, b. The outer replay takes it whole before handing it on, so the inner
// one finds nothing and each command is added once.
TEST_F(ViewerStateTest, RecordedReplayDoesNotReplayItself) {
  sendWord(kMsgRecord, 1);
  add("a");
  send(kMsgReplay);
  add("b");
  sendWord(kMsgRecord, 0);
  send(kMsgReplay);
  EXPECT_EQ((Names{"a", "b"}), names());
}

TEST_F(ViewerStateTest, PauseDropsRatherThanDefers) {
  sendWord(kMsgPause, 1);
  add("lost");
  send(kMsgClear);
  EXPECT_FALSE(send(kMsgSync).answerSync);
  EXPECT_FALSE(send(kMsgExit).exit);
  sendWord(kMsgRecord, 1);  // dropped too: only the pause switch gets through
  EXPECT_FALSE(state.recording());
  sendWord(kMsgPause, 0);
  // Still empty after the pause ends, so "lost" was not kept for later.
  EXPECT_EQ(Names{}, names());
  add("kept");
  EXPECT_EQ(Names{"kept"}, names());
}

// Recording comes before pausing: both switches are queued with the commands and take effect in
// order at the replay, where only "b" falls between them.
TEST_F(ViewerStateTest, PauseDropsWhatAReplayHandsOn) {
  sendWord(kMsgRecord, 1);
  add("a");
  sendWord(kMsgPause, 1);
  add("b");
  sendWord(kMsgPause, 0);
  add("c");
  sendWord(kMsgRecord, 0);
  send(kMsgReplay);
  EXPECT_EQ((Names{"a", "c"}), names());
}

TEST_F(ViewerStateTest, SyncAndExitAreLeftToTheConnection) {
  EXPECT_TRUE(send(kMsgSync).answerSync);
  EXPECT_TRUE(send(kMsgExit).exit);
  sendWord(kMsgRecord, 1);
  send(kMsgExit);
  add("never");
  sendWord(kMsgRecord, 0);
  EXPECT_TRUE(send(kMsgReplay).exit);
  EXPECT_EQ(Names{}, names()) << "the replay stops at the exit";
}

TEST_F(ViewerStateTest, MeaninglessTypesDoNothing) {
  add("a");
  for (uint32_t type : {0u, 1u, 3u, 4u, 5u, 14u, 0xFFFFFFFFu}) {
    // Eight bytes are more than a word message needs, so it is the type and not a short payload
    // that makes these do nothing.
    const MessageOutcome outcome = send(type, Bytes(8, 0xFF));
    EXPECT_FALSE(outcome.answerSync || outcome.exit) << type;
  }
  EXPECT_EQ(Names{"a"}, names());
}

TEST_F(ViewerStateTest, RunOnceCommandsWaitForTheDrawingThread) {
  add("kept");
  add("once", kRunOnceFlag);
  EXPECT_EQ(Names{"kept"}, names());
  auto once = state.takeRunOnce();
  ASSERT_EQ(1u, once.size());
  EXPECT_EQ("once", once[0]->name);
  EXPECT_TRUE(state.takeRunOnce().empty());
}

TEST_F(ViewerStateTest, MalformedRecordIsSkippedAndLogged) {
  send(kMsgDrawCommand, {'a', 'b'});
  send(kMsgDrawCommand, Writer().text("x").word(0).word(1).word(100).bytes);
  EXPECT_EQ(Names{}, names());
  EXPECT_EQ(2u, log.size());
}

TEST_F(ViewerStateTest, RedrawOnlyAfterChangesThatShow) {
  // The callback draws nothing; the test only needs the answer whether a frame was due.
  auto draw = [this] { return state.drawIfNeeded([](DisplayList&) {}); };
  EXPECT_TRUE(draw()) << "the first frame";
  EXPECT_FALSE(draw());
  sendWord(kMsgSetTag, 1);
  // A new tag affects later commands only, so nothing on screen has changed yet.
  EXPECT_FALSE(draw());
  add("a");
  EXPECT_TRUE(draw());
  sendWord(kMsgRemoveTag, 1);
  EXPECT_TRUE(draw());
  send(kMsgClear);
  EXPECT_TRUE(draw());
}

// The replay queue holds a bounded amount: past it recorded messages are dropped (and
// said once), and a replay makes room again.
TEST(ViewerStateRecording, QueueIsBoundedAndAReplayMakesRoom) {
  StateFixture fixture;
  std::vector<std::string> lines;
  // Room for three empty-argument records of this size and their charge, not four.
  const size_t recordSize = record("c0", {}).size();
  // With S for recordSize, a queued record costs S + 10. Three cost 3S + 30 and leave 5 of the
  // limit, too little for a fourth.
  ViewerState state(
      fixture.factory, [&](std::string_view line) { lines.emplace_back(line); },
      RecordingLimits{3 * (recordSize + 10) + 5, 10});
  auto names = [&] {
    Names out;
    state.inspect([&](const DisplayList& list) {
      for (const auto& command : list) out.push_back(command->name);
    });
    return out;
  };
  auto recordRound = [&](int count) {
    state.receive(kMsgRecord, Writer().word(1).bytes);
    // Counts stay below ten, so every name has two characters and every record has the measured
    // size.
    for (int i = 0; i < count; ++i) state.receive(kMsgDrawCommand, record("c" + std::to_string(i), {}));
    state.receive(kMsgRecord, Writer().word(0).bytes);
    state.receive(kMsgReplay, {});
  };
  recordRound(6);
  EXPECT_EQ((Names{"c0", "c1", "c2"}), names());
  // Three records (c3, c4, c5) were dropped, yet only one line was logged.
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("recording queue full"));

  // Empties the list, so the names checked next come from the second round alone.
  state.receive(kMsgClear, {});
  recordRound(2);
  EXPECT_EQ((Names{"c0", "c1"}), names()) << "the replay emptied the queue's account";
  EXPECT_EQ(1u, lines.size());
}

}  // namespace
}  // namespace scopewell
