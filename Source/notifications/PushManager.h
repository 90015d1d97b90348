#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/uikit/InAppNotification.h"
#include "platform/foundation/Json.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/ViewController.h"

class MTAbstractPresenter;

// A channel's push manager. The channel manager calls it when a push makes its channel act
// (in the background or the foreground) and when the channel's local notification comes back
// opened; the defaults here build and present the local notification and show the banner.
// Each manager keeps its own banner; a notice that comes while it is taken waits on a banner of
// its own in the one line of banners, so notices of every kind are seen in the order they came.
// A notice belongs to the business it came for: a tap opens nothing once that business has gone.
// Main thread.
class PushManager : public std::enable_shared_from_this<PushManager> {
 public:
  // The local notifications' user-info key naming the channel.
  static constexpr const char* kChannelKey = "channel";

  virtual ~PushManager() = default;

  // Created on first use, then kept.
  std::shared_ptr<InAppNotification> notificationBanner();
  void setNotificationBanner(std::shared_ptr<InAppNotification> banner) { notificationBanner_ = std::move(banner); }
  virtual std::string sxPushName() const = 0;

  // Default: the local notification, presented at once.
  virtual void handleNotificationInBackground(const std::optional<foundation::Json>& userInfo,
                                              const std::string& channel);
  // Default: the banner.
  virtual void handleNotificationInForeground(const std::optional<foundation::Json>& userInfo,
                                              const std::string& channel);
  // Opens the channel's screen; answers whether it did.
  virtual bool handleNotificationTap(const std::string& channel) = 0;
  // Default: the text as body, the default sound, {"channel": channel} as user info.
  virtual ui::LocalNotification makeLocalNotification(const std::optional<foundation::Json>& userInfo,
                                                      const std::string& channel);
  virtual std::optional<std::string> notificationText(const std::string& channel) = 0;
  virtual std::string notificationImageName(const std::string& channel) = 0;
  // Default: no text, no banner; else the banner, a vibration, push shown.
  virtual void showInAppBanner(const std::string& channel);
  // The banner with this text now, or once the banners asked for before it (of any kind) have
  // gone: a second notice of the same kind follows the first, each seen for its whole time. The
  // action runs only while the business it came for is still the merchant's.
  void presentBanner(const std::string& text, const std::string& imageName, InAppNotification::Block action);
  // Default: built, presented at once, push shown.
  virtual void presentLocalNotification(const std::string& channel, const std::optional<foundation::Json>& userInfo);

  // Helpers of the managers.
  static std::string localized(const std::string& key);
  static void presentLocalNotificationNow(const ui::LocalNotification& notification);
  static void vibrate();
  // Records push opened with the manager's name.
  void trackPushOpened() const;
  // The module's screen in a new navigation controller (bar not translucent) with a cancel
  // button that dismisses it, presented over `from`.
  static void presentModuleOverViewController(const std::shared_ptr<MTAbstractPresenter>& presenter,
                                              const std::shared_ptr<ui::ViewController>& from, bool formSheet);

 private:
  std::shared_ptr<InAppNotification> notificationBanner_;
  // The banners of notices that came while the banner was taken, until each has gone.
  std::vector<std::shared_ptr<InAppNotification>> followingBanners_;
};
