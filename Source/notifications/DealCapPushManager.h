#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/notifications/PushManager.h"

class FeatureManager;

// The "DEAL_CAP" channel: a deal sold out its cap. It acts only while the deal-cap feature is
// on and the back end lists a deal whose cap may still be raised; a tap opens the cap increase
// for the first such deal, or says in a banner that there is none left.
class DealCapPushManager : public PushManager {
 public:
  static constexpr const char* kPushName = "dealcap_push";
  static constexpr const char* kCapIncreasePresenter = "MTCapIncreasePresenter";

  explicit DealCapPushManager(FeatureManager& featureManager) : featureManager_(featureManager) {}

  std::string sxPushName() const override { return kPushName; }
  void handleNotificationInBackground(const std::optional<foundation::Json>& userInfo,
                                      const std::string& channel) override;
  void handleNotificationInForeground(const std::optional<foundation::Json>& userInfo,
                                      const std::string& channel) override;
  bool handleNotificationTap(const std::string& channel) override;
  std::optional<std::string> notificationText(const std::string&) override { return localized("dealcap_message"); }
  std::string notificationImageName(const std::string&) override { return "ic_sales_cap"; }

  FeatureManager& featureManager() const { return featureManager_; }
  bool isDealCapEnabled() const;

  // The cap increase for the deal, in its own navigation controller over `from`.
  static void presentCapIncrease(const std::string& dealUUID, const std::shared_ptr<ui::ViewController>& from);

 private:
  // The identifier of the first deal whose cap may be raised; none for an empty list or a
  // failure. Nothing happens when the manager went away meanwhile.
  void fetchFirstIncreasableDeal(std::function<void(const std::optional<std::string>&)> done);

  FeatureManager& featureManager_;
};
