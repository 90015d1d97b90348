#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/uikit/MTFloatingActionButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

class MTBadgeView;

// The tablet's one floating action button: a transparent view as large as the window that owns
// the button, its options, its badge and its keyboard avoidance, and lets every touch outside
// the button through. Screens show it (after 0.75 s) or dismiss it and hide options that do not
// fit them; the floating action manager fills the options. Nothing is shown on the phone.
class MTFloatingActionView : public ui::View,
                             public MTFloatingActionViewProtocol,
                             public MTFloatingActionButton::Delegate {
 public:
  static constexpr double kShowDelay = 0.75;
  static constexpr double kFadeDuration = 0.15;
  static constexpr double kMargin = 20;

  // The shared view (made once and installed as the shell's floating action view).
  static std::shared_ptr<MTFloatingActionView> sharedView();
  static std::shared_ptr<MTFloatingActionView> create();
  ~MTFloatingActionView() override;

  // --- MTFloatingActionViewProtocol
  bool isVisible() const override;
  void show(std::function<void(bool shown)> completion) override;
  void dismiss(std::function<void()> completion) override;
  void setHiddenOptions(std::vector<std::string> options) override;
  void setMenuOptionTitles(std::vector<std::string> titles) override { titles_ = std::move(titles); }
  void setMenuOptionImageNames(std::vector<std::string> names) override { imageNames_ = std::move(names); }
  void setMenuOptionBadgeNumbers(std::vector<long> numbers) override { badgeNumbers_ = std::move(numbers); }
  void resetActionButton() override;
  void setDidSelectMenuOption(std::function<void(long index)> block) override { didSelectMenuOption_ = std::move(block); }
  std::vector<std::string> visibleOptions() const override { return visibleImageNames_; }
  bool isMenuOpen() const override { return actionButton_ && actionButton_->isMenuOpen(); }

  void didSelectMenuOptionAtIndex(long index) override;
  void setBadgeValue(const std::vector<long>& numbers);
  long badgeValue() const { return badgeValue_; }
  bool isShown() const { return shown_; }
  const std::vector<std::string>& hiddenOptions() const { return hiddenOptions_; }
  const std::shared_ptr<MTFloatingActionButton>& actionButton() const { return actionButton_; }
  const std::shared_ptr<MTBadgeView>& badgeView() const { return badgeView_; }
  bool doNotCollapseSingleAction = false;
  bool slideToAvoidKeyboard = true;

  // What the button and its badge cover of the screens below, in the window; none while the
  // button is not shown or its menu is open (the menu covers everything then).
  std::optional<ui::Rect> coveredArea() const;

  bool pointInside(ui::Point p) const override;
  void didMoveToSuperview() override;

 private:
  void mt_delayedShow();
  void mt_fadeIn();
  void mt_disposeActionButton();
  void mt_setUpActionButton();
  void mt_positionActionView(const foundation::Notification* notification);
  void mt_registerNotifications();
  void finishShow(bool shown);

  std::vector<std::string> titles_;
  std::vector<std::string> imageNames_;
  std::vector<long> badgeNumbers_;
  std::vector<std::string> hiddenOptions_;
  std::vector<std::string> visibleTitles_;
  std::vector<std::string> visibleImageNames_;
  std::vector<long> visibleBadgeNumbers_;
  std::function<void(long)> didSelectMenuOption_;
  std::function<void(bool)> showCompletionBlock_;
  std::shared_ptr<MTFloatingActionButton> actionButton_;
  std::shared_ptr<MTBadgeView> badgeView_;
  long badgeValue_ = 0;
  bool shown_ = false;
  double keyboardHeight_ = 0;
  foundation::WorkHandle pendingShow_;
  std::vector<foundation::ObserverToken> observers_;
};
