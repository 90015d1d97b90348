/*
 * Turns a channel's push into what the user sees: a local notification in the background, a banner
 * with a vibration in the foreground. Text and image come from notificationText and
 * notificationImageName, which a channel's manager can override, and both ways end by tracking the
 * push as shown. A banner's tap runs handleNotificationTap, which can open a module's screen
 * through presentModuleOverViewController. Application blocks are asked about when the tap or the
 * presentation happens, not when the push came.
 */
#include "Source/notifications/PushManager.h"

#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNoticeBusiness.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

// Made on first use and kept for reuse; presentBanner takes another one while this is still
// visible.
std::shared_ptr<InAppNotification> PushManager::notificationBanner() {
  if (!notificationBanner_) notificationBanner_ = std::make_shared<InAppNotification>();
  return notificationBanner_;
}

void PushManager::handleNotificationInBackground(const std::optional<foundation::Json>& userInfo,
                                                 const std::string& channel) {
  presentLocalNotification(channel, userInfo);
}

void PushManager::handleNotificationInForeground(const std::optional<foundation::Json>&, const std::string& channel) {
  showInAppBanner(channel);
}

ui::LocalNotification PushManager::makeLocalNotification(const std::optional<foundation::Json>&,
                                                         const std::string& channel) {
  ui::LocalNotification notification;
  notification.alertBody = notificationText(channel);
  notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
  // Only the channel: the payload's own keys are not copied.
  notification.userInfo = foundation::Json::object();
  notification.userInfo[kChannelKey] = channel;
  return notification;
}

void PushManager::showInAppBanner(const std::string& channel) {
  const auto text = notificationText(channel);
  // A channel with no text gets no banner, and so no vibration and no shown event either.
  if (!text) return;
  // The manager owns the banner that is given this action; a strong pointer here could make a
  // cycle and keep both alive.
  std::weak_ptr<PushManager> weak = weak_from_this();
  presentBanner(*text, notificationImageName(channel), [weak, channel] {
    if (KVApplicationBlock::holds("a tapped banner")) return;
    if (auto self = weak.lock()) (void)self->handleNotificationTap(channel);
  });
  vibrate();
  Tracking::SXTrackPushShown(sxPushName());
}

void PushManager::presentBanner(const std::string& text, const std::string& imageName,
                                InAppNotification::Block action) {
  auto banner = notificationBanner();
  // With one notice showing, a second and a third each get a banner of their own, held by
  // followingBanners_ because notificationBanner_ keeps only the first.
  if (banner->notificationVisible()) {
    // Taken: this notice takes its place in the line now, behind whatever came before it.
    banner = std::make_shared<InAppNotification>();
    followingBanners_.push_back(banner);
  }
  // Captured as the notice is made: once another business is current, a tap on it runs nothing.
  const auto business = MTNoticeBusiness::current();
  banner->setupNotificationWithTitle(
      text, imageName,
      [business, action = std::move(action)] {
        if (business.isCurrent() && action) action();
      },
      nullptr);
  std::weak_ptr<PushManager> weak = weak_from_this();
  std::weak_ptr<InAppNotification> gone = banner;
  banner->setGoneBlock([weak, gone] {
    // Let go of after the banner has finished with its own block.
    foundation::RunLoop::main().post([weak, gone] {
      auto self = weak.lock();
      auto banner = gone.lock();
      // By this pass the shared banner may be showing a newer notice, so visibility is asked
      // again. For the shared banner the erase finds nothing, as it is never put in
      // followingBanners_.
      if (!self || !banner || banner->notificationVisible()) return;
      std::erase(self->followingBanners_, banner);
    });
  });
  banner->showNotificationWithAutohide(true);
  // No window to show it in: nothing waits.
  if (!banner->notificationVisible()) std::erase(followingBanners_, banner);
}

void PushManager::presentLocalNotification(const std::string& channel,
                                           const std::optional<foundation::Json>& userInfo) {
  presentLocalNotificationNow(makeLocalNotification(userInfo, channel));
  Tracking::SXTrackPushShown(sxPushName());
}

std::string PushManager::localized(const std::string& key) {
  return KVLocalizationManager::sharedInstance().localizedStringForKey(key, "");
}

void PushManager::presentLocalNotificationNow(const ui::LocalNotification& notification) {
  services::LocalNotificationCenter::shared().presentNow(notification);
}

void PushManager::vibrate() {
  services::LocalNotificationCenter::shared().playSystemSound(services::LocalNotificationCenter::kVibrateSystemSound);
}

void PushManager::trackPushOpened() const { Tracking::SXTrackPushOpened(sxPushName()); }

void PushManager::presentModuleOverViewController(const std::shared_ptr<MTAbstractPresenter>& presenter,
                                                  const std::shared_ptr<ui::ViewController>& from, bool formSheet) {
  // Asked here so that a blocked application does not even start preparing the module.
  if (!presenter || !from || KVApplicationBlock::holds("a notification's screen")) return;
  // Holds presenter and from strongly, so both outlive a wait for the module's data.
  auto present = [presenter, from, formSheet] {
    auto view = presenter->prepareViewForPresentation();
    if (!view) return;
    auto navigation = ui::NavigationController::withRoot(view);
    navigation->navigationBar()->setTranslucent(false);
    if (formSheet) navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    // The button belongs to the presented screen, so it refers weakly to the controller that
    // presents it and does not prolong its life.
    std::weak_ptr<ui::ViewController> presenting = from;
    view->navigationItem()->setLeftBarButtonItem(UIBarButtonItemRedemption::imageBarButtonItem(
        "ic_cancel", UIColorMerchant::MTDarkGrayColor(), [presenting](ui::BarButtonItem&) {
          if (auto vc = presenting.lock()) vc->dismiss(true);
        }));
    from->present(navigation, true);
  };
  // The module may wait for its data: a block that came meanwhile holds it then.
  presenter->preparePresenterWithViewPresentationBlock(
      MTAbstractPresenter::unlessBlocked(presenter->className(), present));
}
