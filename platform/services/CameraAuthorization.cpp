/*
 * Answers whether video capture is allowed, either from a stored status or from an installed
 * probe, which takes precedence. Probes are copied under the mutex and run outside it, so a slow
 * probe does not block other callers and one that calls back into this object does not deadlock.
 */
#include "platform/services/CameraAuthorization.h"

#include <utility>

#include "platform/foundation/Queues.h"

namespace services {

CameraAuthorization& CameraAuthorization::shared() {
  static CameraAuthorization authorization;
  return authorization;
}

CameraAuthorizationStatus CameraAuthorization::statusForVideo() const {
  std::function<bool()> probe;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!probe_) return status_;
    probe = probe_;
  }
  // With a probe the answer is only ever Authorized or Denied, and the stored status is left as it
  // was.
  return probe() ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied;
}

void CameraAuthorization::requestAccessForVideo(Completion completion) {
  bool granted = false;
  std::function<bool()> probe;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    probe = probe_;
  }
  if (probe) {
    granted = probe();
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only an undetermined status counts as a prompt. After reset(), a first request raises the
    // count to 1 and stores Authorized; a second finds the status decided and leaves the count at
    // 1. Restricted and Denied both end as not granted.
    if (status_ == CameraAuthorizationStatus::NotDetermined) {
      ++prompts_;
      status_ = answer_ ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied;
    }
    granted = status_ == CameraAuthorizationStatus::Authorized;
  }
  // An empty completion is allowed; the status and the prompt count have already been updated.
  if (!completion) return;
  foundation::GlobalQueue::shared().async([completion = std::move(completion), granted] { completion(granted); });
}

void CameraAuthorization::setStatus(CameraAuthorizationStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

void CameraAuthorization::setAccessProbe(std::function<bool()> probe) {
  std::lock_guard<std::mutex> lock(mutex_);
  probe_ = std::move(probe);
}

bool CameraAuthorization::hasCamera() const {
  std::function<bool()> probe;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    probe = deviceProbe_;
  }
  // Without a device probe a camera is assumed to be present.
  return !probe || probe();
}

void CameraAuthorization::setDeviceProbe(std::function<bool()> probe) {
  std::lock_guard<std::mutex> lock(mutex_);
  deviceProbe_ = std::move(probe);
}

void CameraAuthorization::setAnswerWhenAsked(bool grant) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = grant;
}

int CameraAuthorization::promptCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prompts_;
}

void CameraAuthorization::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = CameraAuthorizationStatus::NotDetermined;
  answer_ = true;
  prompts_ = 0;
  probe_ = nullptr;
  deviceProbe_ = nullptr;
}

}  // namespace services
