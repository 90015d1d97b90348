/*
 * Holds what a navigation bar draws for one controller: a title or title view, the items at both
 * sides and the back button's settings. Setters store the new value first and then run the
 * listener through changed(), so a bar that reads the item back sees the new state.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class BarButtonItem;
class View;

// What a controller shows in a navigation bar while it is on top.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); changed(); }
  std::shared_ptr<View> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> v) { titleView_ = std::move(v); changed(); }
  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  // The first of the list, or null when it is empty. The matching setter replaces the list, so
  // setting what this returns would drop the other items.
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> b) { back_ = std::move(b); changed(); }
  bool hidesBackButton() const { return hidesBack_; }
  // The flag is ignored; the bar hears of the change at once.
  void setHidesBackButton(bool h, bool animated = false) { (void)animated; hidesBack_ = h; changed(); }
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool s) { supplementBack_ = s; changed(); }

  // The bar showing this item listens here to refresh itself.
  void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

 private:
  // Runs even when the new value equals the old one, and does nothing while no listener is set.
  void changed() { if (onChange_) onChange_(); }
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBack_ = false;
  bool supplementBack_ = false;
  // One listener at a time: setting another replaces it.
  std::function<void()> onChange_;
};

}  // namespace ui
