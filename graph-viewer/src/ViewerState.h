// What the viewer's messages act on: the display list, the current tag, recording and its
// replay queue, the pause switch, and the run-once commands waiting for the drawing thread.
//
// Every connection thread hands its messages here one at a time; the drawing thread takes
// the same lock for a whole frame, so a frame never sees a half-applied message.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CommandFactory.h"
#include "DisplayList.h"

namespace scopewell {

// What the caller has to do after a message, outside the lock.
struct MessageOutcome {
  bool answerSync = false;  // send one zero byte back on the message's connection
  bool exit = false;        // end the process
};

// Room for messages recorded for a later replay: their payload bytes plus a fixed
// charge per message for its bookkeeping, so that many empty messages are bounded too.
struct RecordingLimits {
  size_t maxBytes = 64u << 20;
  size_t chargePerMessage = 64;
};

class ViewerState {
 public:
  explicit ViewerState(CommandFactory& factory, LogSink log = {}, RecordingLimits limits = {})
      : factory_(factory), log_(std::move(log)), recordingLimits_(limits) {}

  MessageOutcome receive(uint32_t type, std::vector<uint8_t> payload);

  // Drawing thread: when a redraw is due, clears the flag and calls draw with the display
  // list under the lock. Returns whether it drew.
  bool drawIfNeeded(const std::function<void(DisplayList&)>& draw);
  void requestRedraw();
  // Drawing thread: the run-once commands that arrived since the last call, in order.
  std::vector<std::unique_ptr<DrawCommand>> takeRunOnce();
  // Drawing thread: waits until a redraw is due or a run-once command arrived, at most
  // `timeout`; keeps an idle viewer from spinning.
  void waitForWork(std::chrono::milliseconds timeout);

  // For tests and the drawing thread alike: a look at the state under the lock.
  void inspect(const std::function<void(const DisplayList&)>& look);
  bool recording();
  bool paused();

 private:
  struct Queued {
    uint32_t type;
    std::vector<uint8_t> payload;
  };

  MessageOutcome handleLocked(uint32_t type, std::vector<uint8_t> payload);
  void replayLocked(MessageOutcome& outcome);
  void addCommandLocked(std::vector<uint8_t> payload);
  void markRedrawLocked();

  CommandFactory& factory_;
  LogSink log_;
  RecordingLimits recordingLimits_;
  size_t recordedBytes_ = 0;
  bool recordingOverflowLogged_ = false;
  std::mutex mutex_;
  std::condition_variable work_;
  DisplayList list_;
  uint32_t tag_ = 0;
  bool recording_ = false;
  bool paused_ = false;
  bool redraw_ = true;  // the first frame
  std::deque<Queued> replayQueue_;
  std::vector<std::unique_ptr<DrawCommand>> runOnce_;
};

}  // namespace scopewell
