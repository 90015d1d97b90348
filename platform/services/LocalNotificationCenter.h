#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/LocalNotification.h"

namespace services {

class DesktopNotifier;

// Local notifications and the vibration sound. Presented notifications are recorded (tests and
// the headless run read them) and, when the desktop has a notification service on its session
// bus, shown there too; a click on one comes back through the tap handler, as when the user
// opens a notification on the phone. Main thread.
class LocalNotificationCenter {
 public:
  static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";
  // The system sound that vibrates the device.
  static constexpr unsigned kVibrateSystemSound = 4095;

  static LocalNotificationCenter& shared();
  ~LocalNotificationCenter();

  // Shown at once.
  void presentNow(const ui::LocalNotification& notification);
  // Shown `delay` seconds of the run loop's clock from now, unless cancelled before.
  void schedule(const ui::LocalNotification& notification, double delay);
  // Cancels the scheduled ones and takes the shown ones off the desktop.
  void cancelAll();

  // Every notification presented since the start (or the last reset), oldest first.
  const std::vector<ui::LocalNotification>& presented() const { return presented_; }
  std::size_t scheduledCount() const;
  std::size_t cancelAllCount() const { return cancelAllCount_; }

  // Called when the user opens a presented notification.
  void setTapHandler(std::function<void(const ui::LocalNotification&)> handler) { tapHandler_ = std::move(handler); }
  // The user opens the presented notification at `index`; false when there is none.
  bool tap(std::size_t index);

  // System sounds: 4095 vibrates, which here is a count and a log line.
  void playSystemSound(unsigned soundId);
  int vibrationCount() const { return vibrations_; }

  // Shows notifications on the desktop too when its notification service can be reached
  // (libnotify loaded at run time, a session bus); answers whether it can.
  bool enableDesktopNotifications(const std::string& applicationName);
  bool showsOnDesktop() const { return desktop_ != nullptr; }

  // Nothing recorded, no handler, nothing scheduled, desktop off (tests).
  void reset();

 private:
  LocalNotificationCenter();

  std::vector<ui::LocalNotification> presented_;
  std::vector<foundation::WorkHandle> scheduled_;
  std::function<void(const ui::LocalNotification&)> tapHandler_;
  std::unique_ptr<DesktopNotifier> desktop_;
  int vibrations_ = 0;
  std::size_t cancelAllCount_ = 0;
};

}  // namespace services
