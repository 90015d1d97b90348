#pragma once

#include <functional>
#include <mutex>

namespace services {

// Whether the application may use the camera for video.
enum class CameraAuthorizationStatus : long {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3,
};

// The platform's camera permission. Asking while the status is not determined asks the person
// once; the answer becomes the status. As on the phone, the answer arrives on another thread:
// callers move it to the main queue.
//
// Stand-in: the status is settable, and so is the answer the person will give. With an access
// probe (the scanner installs one that opens the camera), the probe answers instead: authorised
// when it says the camera can be used, denied otherwise.
class CameraAuthorization {
 public:
  using Completion = std::function<void(bool granted)>;

  static CameraAuthorization& shared();

  CameraAuthorizationStatus statusForVideo() const;
  // Without a decision yet, the scripted answer decides (and is kept); otherwise the answer is
  // whether the status is authorised. The completion runs on a worker thread.
  void requestAccessForVideo(Completion completion);

  // --- stand-in controls (tests and the demo runner)
  void setStatus(CameraAuthorizationStatus status);
  // What the person answers when asked (granted by default).
  void setAnswerWhenAsked(bool grant);
  // Answers the status and every request from now on (empty: the settable status again).
  void setAccessProbe(std::function<bool()> probe);
  // Whether the machine has a camera at all, asked of the device probe (the scanner installs one
  // that looks for a video device); without one, a camera is taken to be there. Told apart from
  // a camera that refuses access, so the person is not sent to look for a permission.
  bool hasCamera() const;
  void setDeviceProbe(std::function<bool()> probe);
  // How often the person was asked.
  int promptCount() const;
  // Not determined, granted when asked, never asked, no probes.
  void reset();

 private:
  CameraAuthorization() = default;
  mutable std::mutex mutex_;
  CameraAuthorizationStatus status_ = CameraAuthorizationStatus::NotDetermined;
  bool answer_ = true;
  int prompts_ = 0;
  std::function<bool()> probe_;
  std::function<bool()> deviceProbe_;
};

}  // namespace services
