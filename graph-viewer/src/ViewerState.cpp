#include "ViewerState.h"

#include <utility>

namespace scopewell {
namespace {

// Messages that carry a switch or a tag have no effect without their 4 bytes.
bool hasWord(const std::vector<uint8_t>& payload) { return payload.size() >= 4; }

}  // namespace

MessageOutcome ViewerState::receive(uint32_t type, std::vector<uint8_t> payload) {
  std::lock_guard lock(mutex_);
  // Recording is tested before pausing: while recording even replay, sync and pause are
  // queued. The record switch itself is never queued.
  if (recording_ && type != kMsgRecord) {
    const size_t cost = payload.size() + recordingLimits_.chargePerMessage;
    if (cost > recordingLimits_.maxBytes - recordedBytes_) {
      // Dropped, like a message during a pause; said once per full queue.
      if (!recordingOverflowLogged_ && log_)
        log_("recording queue full (" + std::to_string(recordingLimits_.maxBytes) +
             " bytes): later messages are dropped until a replay empties it");
      recordingOverflowLogged_ = true;
      return {};
    }
    recordedBytes_ += cost;
    replayQueue_.push_back(Queued{type, std::move(payload)});
    return {};
  }
  return handleLocked(type, std::move(payload));
}

MessageOutcome ViewerState::handleLocked(uint32_t type, std::vector<uint8_t> payload) {
  MessageOutcome outcome;
  // A pause drops everything but the pause switch, also what a replay hands on.
  if (paused_ && type != kMsgPause) return outcome;
  switch (type) {
    case kMsgClear:
      list_.clear();
      markRedrawLocked();
      break;
    case kMsgDrawCommand:
      addCommandLocked(std::move(payload));
      break;
    case kMsgExit:
      outcome.exit = true;
      break;
    case kMsgSetTag:
      if (hasWord(payload)) tag_ = readWord(payload.data());
      break;
    case kMsgRemoveTag:
      if (hasWord(payload)) {
        list_.removeTag(readWord(payload.data()));
        markRedrawLocked();
      }
      break;
    case kMsgRecord:
      if (hasWord(payload)) recording_ = readWord(payload.data()) != 0;
      break;
    case kMsgReplay:
      replayLocked(outcome);
      break;
    case kMsgSync:
      outcome.answerSync = true;
      break;
    case kMsgPause:
      if (hasWord(payload)) paused_ = readWord(payload.data()) != 0;
      break;
    default:
      break;  // no operation, and types without meaning
  }
  return outcome;
}

void ViewerState::replayLocked(MessageOutcome& outcome) {
  // The queue is taken out before its entries run, so a replay message that was itself
  // recorded finds an empty queue instead of replaying the queue it is part of forever.
  std::deque<Queued> queue;
  queue.swap(replayQueue_);
  recordedBytes_ = 0;
  recordingOverflowLogged_ = false;
  for (Queued& entry : queue) {
    // A recorded sync answers to no connection.
    const MessageOutcome inner = handleLocked(entry.type, std::move(entry.payload));
    if (inner.exit) {
      outcome.exit = true;
      return;
    }
  }
}

void ViewerState::addCommandLocked(std::vector<uint8_t> payload) {
  std::unique_ptr<DrawCommand> command = factory_.create(std::move(payload));
  if (!command) return;
  if (command->flags & kRunOnceFlag) {
    // Run once, but on the drawing thread: no other thread has an OpenGL context.
    runOnce_.push_back(std::move(command));
    work_.notify_all();
    return;
  }
  command->tag = tag_;
  list_.append(std::move(command));
  markRedrawLocked();
}

void ViewerState::markRedrawLocked() {
  redraw_ = true;
  work_.notify_all();
}

bool ViewerState::drawIfNeeded(const std::function<void(DisplayList&)>& draw) {
  std::lock_guard lock(mutex_);
  if (!redraw_) return false;
  redraw_ = false;
  draw(list_);
  return true;
}

void ViewerState::requestRedraw() {
  std::lock_guard lock(mutex_);
  markRedrawLocked();
}

std::vector<std::unique_ptr<DrawCommand>> ViewerState::takeRunOnce() {
  std::lock_guard lock(mutex_);
  return std::exchange(runOnce_, {});
}

void ViewerState::waitForWork(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  work_.wait_for(lock, timeout, [this] { return redraw_ || !runOnce_.empty(); });
}

void ViewerState::inspect(const std::function<void(const DisplayList&)>& look) {
  std::lock_guard lock(mutex_);
  look(list_);
}

bool ViewerState::recording() {
  std::lock_guard lock(mutex_);
  return recording_;
}

bool ViewerState::paused() {
  std::lock_guard lock(mutex_);
  return paused_;
}

}  // namespace scopewell
