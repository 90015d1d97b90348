#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {
class GestureRecognizer;
class Image;
class ImageView;
class Label;
}  // namespace ui
class MTBadgeView;

// The round 56-pt button and its menu: one 66-pt row per option (image, title, red badge) rising
// above the button over a dimmed background; with a single option (unless asked otherwise) the
// button acts on it directly. Its badge shows the sum of the rows' numbers, 0 while open.
class MTFloatingActionButton : public ui::View {
 public:
  static constexpr double kSize = 56;
  static constexpr double kRowHeight = 66;
  static constexpr double kAnimationDuration = 0.275;
  // The window-covering view behind an open menu: black at this alpha.
  static constexpr double kDimmingAlpha = 0.6;

  // Told the chosen row.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void didSelectMenuOptionAtIndex(long index) = 0;
  };

  static std::shared_ptr<MTFloatingActionButton> create(const ui::Rect& frame, std::shared_ptr<ui::Image> normalImage,
                                                        std::shared_ptr<ui::Image> pressedImage);

  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }
  void setMenuItemTitles(std::vector<std::string> titles) { titles_ = std::move(titles); }
  void setMenuItemImageNames(std::vector<std::string> names) { imageNames_ = std::move(names); }
  const std::vector<std::string>& menuItemTitles() const { return titles_; }
  const std::vector<std::string>& menuItemImageNames() const { return imageNames_; }
  const std::vector<long>& badgeNumbersArray() const { return badgeNumbers_; }
  // Also the badges of the rows of an open menu, in place.
  void setBadgeNumbersArray(std::vector<long> numbers);

  std::function<bool(MTFloatingActionButton&)> shouldHandleTap;
  std::function<void(MTFloatingActionButton&)> didHandleTap;
  std::function<bool(MTFloatingActionButton&, long)> shouldSelectMenuOption;
  std::function<void(MTFloatingActionButton&, long)> didSelectMenuOption;
  bool showMenuForSingleOption = false;

  void setBadgeView(const std::shared_ptr<MTBadgeView>& badge);
  std::shared_ptr<MTBadgeView> badgeView() const { return badgeView_.lock(); }
  long badgeValue() const { return badgeValue_; }
  void setBadgeValue(long value);

  bool isMenuOpen() const { return menuOpen_; }
  // The window-covering view with the background and the rows (in the floating view while open).
  const std::shared_ptr<ui::View>& menuContainer() const { return menuContainer_; }
  const std::vector<std::shared_ptr<ui::View>>& rowViews() const { return rows_; }
  // The badge of each row, in row order.
  const std::vector<std::shared_ptr<MTBadgeView>>& rowBadges() const { return rowBadges_; }
  const std::shared_ptr<ui::ImageView>& normalImageView() const { return normalImageView_; }

  // A tap on the button, on the background or on a row.
  void handleTap(ui::GestureRecognizer* recognizer);
  void selectRow(long row);
  void setUpLoweredShadow();
  void setUpLiftedShadow();

 private:
  void showMenu();
  void dismissMenu(bool tapOnButton);
  void buildRows();

  std::weak_ptr<Delegate> delegate_;
  std::vector<std::string> titles_;
  std::vector<std::string> imageNames_;
  std::vector<long> badgeNumbers_;
  std::weak_ptr<MTBadgeView> badgeView_;
  long badgeValue_ = 0;
  bool menuOpen_ = false;
  std::shared_ptr<ui::ImageView> normalImageView_;
  std::shared_ptr<ui::ImageView> pressedImageView_;
  std::shared_ptr<ui::ImageView> singleOptionImageView_;
  std::shared_ptr<ui::View> menuContainer_;
  std::shared_ptr<ui::View> background_;
  std::vector<std::shared_ptr<ui::View>> rows_;
  std::vector<std::shared_ptr<MTBadgeView>> rowBadges_;
};
