#pragma once

#include <optional>
#include <string>

// What the cap increase screen reports to analytics (category "DEAL_CAP"). The slider, total
// and percent changes are counted once each between two updates of the same screen.
class CapIncreaseTracker {
 public:
  static constexpr const char* GCategory = "DEAL_CAP";
  static constexpr const char* SXPushWidget = "dealcap_push";

  void trackDone(std::optional<long long> value);
  void sliderChange();
  void totalChange();
  void percentChange();
  void selectionChange(bool selected);

  static void inAppMessageShown();
  static void inAppMessageOpened();
  static void pushShown();
  static void pushOpened();

  bool sliderChanged() const { return sliderChanged_; }
  bool totalChanged() const { return totalChanged_; }
  bool percentChanged() const { return percentChanged_; }

 private:
  static void send(const char* action, const std::optional<std::string>& label = std::nullopt,
                   std::optional<long long> value = std::nullopt);
  static void sendOnce(bool& flag, const char* action);

  bool sliderChanged_ = false;
  bool totalChanged_ = false;
  bool percentChanged_ = false;
};
