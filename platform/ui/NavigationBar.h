#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TextStyle.h"
#include "platform/ui/View.h"

namespace ui {

class BarButtonItem;
class Button;
class Image;
class Label;
class NavigationItem;

enum class BarStyle { Default = 0, Black = 1 };

// Shared looks applied to every bar (and switch) made afterwards.
struct Appearance {
  struct NavigationBarLook {
    std::optional<Color> backgroundColor;
    std::optional<Color> barTintColor;
    std::optional<Color> tintColor;
    TextAttributes titleTextAttributes;
  };
  NavigationBarLook navigationBar;
  TextAttributes barButtonItemTitleTextAttributes;  // normal state
  std::optional<Color> switchOnTintColor;
  // The keyboard focus ring (the focused view's tint when not set).
  std::optional<Color> focusRingColor;
  static Appearance& shared();
  void reset() { *this = Appearance(); }
};

// The bar at the top of a navigation controller: back button, title (or title view),
// left and right items, drawn from the top item.
class NavigationBar : public View {
 public:
  explicit NavigationBar(const Rect& frame = {});

  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s) { barStyle_ = s; }
  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = c; setNeedsDisplay(); }
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TextAttributes a) { titleAttributes_ = std::move(a); refresh(); }
  std::shared_ptr<Image> backgroundImage() const { return background_; }
  void setBackgroundImage(std::shared_ptr<Image> i) { background_ = std::move(i); setNeedsDisplay(); }
  std::shared_ptr<Image> shadowImage() const { return shadow_; }
  void setShadowImage(std::shared_ptr<Image> i) { shadow_ = std::move(i); }
  std::shared_ptr<Image> backIndicatorImage() const { return backIndicator_; }
  void setBackIndicatorImage(std::shared_ptr<Image> i) { backIndicator_ = std::move(i); refresh(); }
  std::shared_ptr<Image> backIndicatorTransitionMaskImage() const { return backMask_; }
  void setBackIndicatorTransitionMaskImage(std::shared_ptr<Image> i) { backMask_ = std::move(i); }

  // The items, bottom first; the bar shows the last. The navigation controller sets them.
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  void setBackAction(std::function<void()> a) { backAction_ = std::move(a); }

  // Views the bar made for what it shows (for tests that look or tap).
  std::shared_ptr<Button> backButton() const { return backButton_; }
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  // The view showing an item (its custom view or the bar's button for it).
  std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;

  void refresh();
  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  bool translucent_ = true;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTint_;
  TextAttributes titleAttributes_;
  std::shared_ptr<Image> background_;
  std::shared_ptr<Image> shadow_;
  std::shared_ptr<Image> backIndicator_;
  std::shared_ptr<Image> backMask_;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::function<void()> backAction_;
  std::shared_ptr<Button> backButton_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  // The size each title view asked for, apart from the one the bar last gave it: a title view
  // narrowed on a small bar takes its width back when the bar grows.
  struct TitleViewSize {
    std::weak_ptr<View> view;
    Size wanted;
    Size given;
  };
  std::vector<TitleViewSize> titleViewSizes_;
  Size laidOutSize_;
  std::vector<std::pair<std::shared_ptr<BarButtonItem>, std::shared_ptr<View>>> left_, right_;
};

// A bar of items at the bottom of a navigation controller.
class Toolbar : public View {
 public:
  explicit Toolbar(const Rect& frame = {});
  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle s) { barStyle_ = s; }
  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c) { barTint_ = c; }
  std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item) const;
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::pair<std::shared_ptr<BarButtonItem>, std::shared_ptr<View>>> views_;
  bool translucent_ = true;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTint_;
};

}  // namespace ui
