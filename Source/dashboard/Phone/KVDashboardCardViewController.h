#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/KVViewController.h"
#include "platform/ui/Label.h"

class KVDashboardInfo;
class MTAbstractPresenter;

namespace ui {
class ActivityIndicatorView;
}

// The base of the phone dashboard's cards. A card shows one slice of the merchant's dashboard
// figures: what the entity holds at once, then fresh figures from its request. A tap reports
// the card's texts and opens its feature.
class KVDashboardCardViewController : public KVViewController {
 public:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void fillData() override;
  virtual void reloadDisplays() {}
  virtual void defaultAction() {}
  // The user has a token, so requests may go out.
  virtual bool shouldReloadDisplays() const;
  void loadingData(bool loading);

  bool isCardEnabled() const { return cardEnabled_; }
  void setCardEnabled(bool enabled);
  double widthFactor() const { return widthFactor_; }
  void setWidthFactor(double factor) { widthFactor_ = factor; }
  double heightFactor() const { return heightFactor_; }
  void setHeightFactor(double factor) { heightFactor_ = factor; }

  const std::shared_ptr<ui::View>& innerView() const { return innerView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
  const std::shared_ptr<KVDashboardInfo>& dashboardInfo() const { return dashboardInfo_; }
  void setDashboardInfo(std::shared_ptr<KVDashboardInfo> info) { dashboardInfo_ = std::move(info); }

 protected:
  // Lays out the card's own views inside `innerView` (its bounds given).
  virtual void layoutCard(const ui::Rect& bounds) { (void)bounds; }
  // Pushes the feature module of that presenter class from this card.
  void pushModule(const std::string& presenterClass, const std::function<void(MTAbstractPresenter&)>& configure = {});
  // A text for the click data: "N/A" for none or empty.
  static std::string orNA(const std::optional<std::string>& text);

 private:
  std::shared_ptr<ui::View> innerView_;
  std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
  std::shared_ptr<KVDashboardInfo> dashboardInfo_;
  bool cardEnabled_ = false;
  double widthFactor_ = 1.0;
  double heightFactor_ = 1.0;
};
