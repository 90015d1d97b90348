#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Queues.h"
#include "scanner/capture/KXCaptureDeviceInput.h"
#include "scanner/capture/KXCaptureMetadataOutput.h"
#include "scanner/capture/KXVideoFrame.h"

// Runs frames from one device input to its outputs on a capture thread of its own. Inputs and
// outputs change between beginConfiguration and commitConfiguration (or one at a time); the
// running session picks the change up with its next frame.
class KXCaptureSession : public std::enable_shared_from_this<KXCaptureSession> {
 public:
  using FrameSink = std::function<void(const KXVideoFrame&)>;

  static std::shared_ptr<KXCaptureSession> create();
  // Made with create().
  KXCaptureSession() = default;
  ~KXCaptureSession();
  KXCaptureSession(const KXCaptureSession&) = delete;
  KXCaptureSession& operator=(const KXCaptureSession&) = delete;

  // One camera at a time: an input is taken only while the session has none.
  bool canAddInput(const std::shared_ptr<KXCaptureDeviceInput>& input) const;
  void addInput(const std::shared_ptr<KXCaptureDeviceInput>& input);
  void removeInput(const std::shared_ptr<KXCaptureDeviceInput>& input);
  std::vector<std::shared_ptr<KXCaptureDeviceInput>> inputs() const;
  bool canAddOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output) const;
  void addOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output);
  void removeOutput(const std::shared_ptr<KXCaptureMetadataOutput>& output);
  void beginConfiguration();
  void commitConfiguration();

  void startRunning();
  void stopRunning();
  bool isRunning() const;

  // Gets every frame on the capture thread (the preview layer's).
  void setFrameSink(FrameSink sink);
  // Waits until the capture thread has nothing more to do: a stopped session, or a running one
  // whose input has ended (tests; never call it from the capture thread or a delegate queue).
  void waitUntilIdle();
  // Stops every session of the process and waits until no capture thread reads or decodes any
  // more; sessions made afterwards do not run. For the end of the process: a capture thread must
  // not decode while the process takes its libraries' state down.
  static void stopAllSessions();

  // Frames read from inputs since the session was made.
  int framesRead() const;

  // How long the capture thread waits for a frame before it looks at the session again.
  static constexpr double kFrameWaitSeconds = 0.1;

 private:
  void schedulePump();
  void pump(std::uint64_t generation);
  void endChain();

  mutable std::recursive_mutex mutex_;
  std::shared_ptr<foundation::SerialQueue> queue_;
  std::vector<std::shared_ptr<KXCaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<KXCaptureMetadataOutput>> outputs_;
  FrameSink sink_;
  int configuring_ = 0;
  bool running_ = false;
  std::uint64_t generation_ = 0;
  int framesRead_ = 0;
  // Chains of frames scheduled and not ended yet, for waitUntilIdle.
  int chains_ = 0;
  std::condition_variable_any chainsEnded_;
  // The capture thread's own: the input that streams now.
  std::shared_ptr<KXCaptureDeviceInput> streaming_;
};
