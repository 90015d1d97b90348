/*
 * Keeps a record of local notifications, presents them now or after a delay, and passes taps to a
 * handler. A delayed one goes through the same presentation as an immediate one: it is recorded
 * first, then shown on the desktop if that was enabled. A click there comes back as a tap on the
 * record's index.
 */
#include "platform/services/LocalNotificationCenter.h"

#include "platform/foundation/Log.h"
#include "platform/services/DesktopNotifier.h"

namespace services {

LocalNotificationCenter& LocalNotificationCenter::shared() {
  static LocalNotificationCenter center;
  return center;
}

LocalNotificationCenter::LocalNotificationCenter() = default;
LocalNotificationCenter::~LocalNotificationCenter() = default;

void LocalNotificationCenter::presentNow(const ui::LocalNotification& notification) {
  presented_.push_back(notification);
  // The index stays right as more are presented, since new ones go at the end.
  const std::size_t index = presented_.size() - 1;
  foundation::Log::info("Local notification presented (", notification.alertBody ? "with" : "without", " text)");
  if (!desktop_) return;
  // The desktop shows the application's name as the summary and the alert text as the body.
  const std::string body = notification.alertBody.value_or("");
  if (!desktop_->show("Merchant", body, [this, index] { tap(index); })) {
    foundation::Log::info("The desktop did not show the notification; it stays recorded");
  }
}

void LocalNotificationCenter::schedule(const ui::LocalNotification& notification, double delay) {
  // The notification is captured by value, so the caller's may go before the delay ends.
  scheduled_.push_back(foundation::RunLoop::main().postAfter(delay, [this, notification] { presentNow(notification); }));
}

std::size_t LocalNotificationCenter::scheduledCount() const {
  std::size_t pending = 0;
  // Handles that have fired stay in the list until cancelAll() or reset(), so its size won't do:
  // of three scheduled with one fired, this gives 2.
  for (const auto& handle : scheduled_) pending += handle.isPending() ? 1 : 0;
  return pending;
}

void LocalNotificationCenter::cancelAll() {
  ++cancelAllCount_;
  for (auto& handle : scheduled_) handle.cancel();
  scheduled_.clear();
  // The records in presented_ stay, and tap() still accepts their indexes.
  if (desktop_) desktop_->closeAll();
}

bool LocalNotificationCenter::tap(std::size_t index) {
  if (index >= presented_.size()) return false;
  // Copied, because a handler that presents another notification may make presented_ move its
  // elements.
  const auto notification = presented_[index];
  if (tapHandler_) tapHandler_(notification);
  return true;
}

void LocalNotificationCenter::playSystemSound(unsigned soundId) {
  if (soundId != kVibrateSystemSound) return;
  ++vibrations_;
  foundation::Log::info("Vibrate (system sound ", soundId, ")");
}

bool LocalNotificationCenter::enableDesktopNotifications(const std::string& applicationName) {
  // An open notifier is kept and a new name ignored; after a failure the next call tries again.
  if (!desktop_) desktop_ = DesktopNotifier::open(applicationName);
  return desktop_ != nullptr;
}

void LocalNotificationCenter::reset() {
  for (auto& handle : scheduled_) handle.cancel();
  scheduled_.clear();
  presented_.clear();
  tapHandler_ = nullptr;
  // Closed before it is dropped: the notifier's destructor releases notifications without taking
  // them off the desktop, and leaves their click functions, which point to this object, in the
  // table.
  if (desktop_) desktop_->closeAll();
  desktop_.reset();
  vibrations_ = 0;
  cancelAllCount_ = 0;
}

}  // namespace services
