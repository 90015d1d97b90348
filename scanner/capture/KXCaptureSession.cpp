/*
 * Drives frames from a camera source to the frame sink and the metadata outputs, one queued step
 * at a time. A start, a commit or an added input begins a chain: a step on the session's serial
 * queue that reads one frame, delivers it and posts the next step. Each chain carries a generation
 * number, and a newer number makes it end. Callers change inputs, outputs and flags under the
 * mutex, while the streaming input is touched on the queue. A process-wide list of weak references
 * lets all sessions be stopped together.
 */
#include "scanner/capture/KXCaptureSession.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace {

// Weak references, so being listed does not keep a session alive. Once `stopped` is set nothing
// clears it.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<KXCaptureSession>> sessions;
  bool stopped = false;
};

// Used on the main thread only (making, starting and stopping sessions).
Registry& registry() {
  static Registry shared;
  return shared;
}

}  // namespace

std::shared_ptr<KXCaptureSession> KXCaptureSession::create() {
  auto session = std::make_shared<KXCaptureSession>();
  session->queue_ = std::make_shared<foundation::SerialQueue>("com.kolvane.scanner.capture-session");
  auto& all = registry();
  std::lock_guard<std::mutex> lock(all.mutex);
  // Entries of destroyed sessions are dropped here, so the list does not grow with each session
  // made.
  all.sessions.erase(std::remove_if(all.sessions.begin(), all.sessions.end(), [](const auto& s) { return s.expired(); }),
                     all.sessions.end());
  all.sessions.push_back(session);
  return session;
}

void KXCaptureSession::stopAllSessions() {
  std::vector<std::shared_ptr<KXCaptureSession>> live;
  {
    auto& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.stopped = true;
    for (const auto& weak : all.sessions) {
      if (auto session = weak.lock()) live.push_back(session);
    }
  }
  // Every session is told to stop before the first wait, so they wind down side by side. Both
  // loops run after the registry lock is released, on strong references that keep the sessions
  // alive meanwhile.
  for (const auto& session : live) session->stopRunning();
  for (const auto& session : live) session->waitUntilIdle();
}

KXCaptureSession::~KXCaptureSession() {
  // The capture thread may still hold the streaming input: stop it there, after its last frame.
  queue_->async([input = std::move(streaming_)] {
    if (input) input->source().stopStreaming();
  });
}

bool KXCaptureSession::canAddInput(const std::shared_ptr<KXCaptureDeviceInput>& input) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return input && inputs_.empty();
}

void KXCaptureSession::addInput(const std::shared_ptr<KXCaptureDeviceInput>& input) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Calls canAddInput with the mutex already held, which works because the mutex is recursive.
  if (!canAddInput(input)) return;
  inputs_.push_back(input);
  // A chain that finds no input ends, so a running session needs a new one here. Inside a
  // configuration the commit starts it instead.
  if (configuring_ == 0 && running_) schedulePump();
}

// Leaves the source streaming: the next step sees that the input differs from `streaming_` and
// stops it on the capture thread.
void KXCaptureSession::removeInput(const std::shared_ptr<KXCaptureDeviceInput>& input) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
}

std::vector<std::shared_ptr<KXCaptureDeviceInput>> KXCaptureSession::inputs() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return inputs_;
}

bool KXCaptureSession::canAddOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

// No new chain is needed, since each step copies the list of outputs afresh.
void KXCaptureSession::addOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!canAddOutput(output)) return;
  outputs_.push_back(output);
  output->setAttached(true);
}

// A step already under way works on its own copy of the list, so the output may still get that one
// frame.
void KXCaptureSession::removeOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = std::find(outputs_.begin(), outputs_.end(), output);
  if (found == outputs_.end()) return;
  output->setAttached(false);
  outputs_.erase(found);
}

void KXCaptureSession::beginConfiguration() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++configuring_;
}

void KXCaptureSession::commitConfiguration() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Pairs may nest: after two begins the first commit goes from 2 to 1 and starts nothing, the
  // second reaches 0 and starts a chain. A commit without a begin leaves the count at 0.
  if (configuring_ > 0) --configuring_;
  if (configuring_ == 0 && running_) schedulePump();
}

void KXCaptureSession::startRunning() {
  {
    auto& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.stopped) return;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  schedulePump();
}

void KXCaptureSession::stopRunning() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!running_) return;
  running_ = false;
  // Outdates the current chain even if the session is started again before its next step.
  ++generation_;
  std::weak_ptr<KXCaptureSession> weakSelf = weak_from_this();
  // The source is stopped on the queue, after any step in progress, so it is not stopped in the
  // middle of a read.
  queue_->async([weakSelf] {
    auto self = weakSelf.lock();
    if (!self || !self->streaming_) return;
    {
      std::lock_guard<std::recursive_mutex> lock(self->mutex_);
      if (self->running_) return;  // started again meanwhile: keep streaming
    }
    self->streaming_->source().stopStreaming();
    self->streaming_.reset();
  });
}

bool KXCaptureSession::isRunning() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return running_;
}

void KXCaptureSession::setFrameSink(FrameSink sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sink_ = std::move(sink);
}

void KXCaptureSession::waitUntilIdle() {
  {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    // The wait releases the recursive mutex one level only, so the caller must not hold it
    // already. The queue is waited for afterwards, because the last step may still be returning
    // and the task that stops the source may still be queued.
    chainsEnded_.wait(lock, [this] { return chains_ == 0; });
  }
  queue_->waitUntilIdle();
}

// Every path on which a step posts no successor must come through here exactly once, or
// waitUntilIdle waits forever or returns early.
void KXCaptureSession::endChain() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (chains_ > 0) --chains_;
  if (chains_ == 0) chainsEnded_.notify_all();
}

int KXCaptureSession::framesRead() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return framesRead_;
}

// A new chain of frames; the chain before it ends at its next step.
void KXCaptureSession::schedulePump() {
  // Starting a new session gives generation 1; a commit while it runs gives 2, and the chain
  // holding 1 ends at its next check. For a moment `chains_` is 2.
  const std::uint64_t generation = ++generation_;
  ++chains_;
  std::weak_ptr<KXCaptureSession> weakSelf = weak_from_this();
  queue_->async([weakSelf, generation] {
    if (auto self = weakSelf.lock()) self->pump(generation);
  });
}

void KXCaptureSession::pump(std::uint64_t generation) {
  std::shared_ptr<KXCaptureDeviceInput> input;
  std::vector<std::shared_ptr<KXCaptureMetadataOutput>> outputs;
  FrameSink sink;
  {
    // Works on copies from here on, so the mutex is free while a frame is awaited and delivered,
    // and delegates may call the session.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_ || generation != generation_ || configuring_ > 0) return endChain();
    if (!inputs_.empty()) input = inputs_.front();
    outputs = outputs_;
    sink = sink_;
  }
  // Also true when the input was removed and `input` is null, so this must come before the return
  // below. The old source stops before a new one starts.
  if (streaming_ && streaming_ != input) {
    streaming_->source().stopStreaming();
    streaming_.reset();
  }
  if (!input) return endChain();
  if (!streaming_) {
    if (auto started = input->source().startStreaming(); !started.ok()) {
      foundation::Log::error("Camera cannot stream: ", started.error().message);
      return endChain();
    }
    streaming_ = input;
  }
  KXVideoFrame frame;
  switch (input->source().readFrame(frame, kFrameWaitSeconds)) {
    case KXFrameSource::Read::Frame: {
      {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ++framesRead_;
      }
      if (sink) sink(frame);
      for (const auto& output : outputs) output->processFrame(frame);
      break;
    }
    // No frame in time is no failure: the chain goes on, and its next step notices a stop or a
    // changed input.
    case KXFrameSource::Read::Timeout:
      break;
    case KXFrameSource::Read::Ended:
      return endChain();
    case KXFrameSource::Read::Failed:
      foundation::Log::error("Camera stopped delivering frames: ", input->device()->localizedName());
      return endChain();
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!running_ || generation != generation_) return endChain();
  std::weak_ptr<KXCaptureSession> weakSelf = weak_from_this();
  // Posting the next step instead of looping lets other queued tasks run between frames. It is the
  // same chain, so `chains_` stays as it is, and the weak reference lets the session be destroyed
  // in between.
  queue_->async([weakSelf, generation] {
    if (auto self = weakSelf.lock()) self->pump(generation);
  });
}
