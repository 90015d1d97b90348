/*
 * Describes one bar item as plain data plus an action. The setters only store their value and
 * notify nobody, so code that shows the item has to read it again after a change. Which fields are
 * filled depends on the factory used, and tap() picks its target from the custom view and the
 * action.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Image;
class View;

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
// The values are written out, so reordering the names leaves them unchanged.
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, FlexibleSpace = 5,
                                 FixedSpace = 6, Compose = 7, Reply = 8, Action = 9, Organize = 10,
                                 Bookmarks = 11, Search = 12, Refresh = 13, Stop = 14, Camera = 15,
                                 Trash = 16, Play = 17, Pause = 18, Rewind = 19, FastForward = 20,
                                 Undo = 21, Redo = 22 };

// An item of a navigation bar or toolbar: a title, an image, a system item or a custom view,
// with an action. The bar draws it as a button.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;
  // The factories return shared pointers because tap() calls shared_from_this(), which throws
  // std::bad_weak_ptr on an item that no shared_ptr owns.
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
  static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                  Action action);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action);
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  // A space is a system item with an empty action; the width is kept in width_.
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);
  static std::shared_ptr<BarButtonItem> flexibleSpace();

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> i) { image_ = std::move(i); }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle s) { style_ = s; }
  // Empty for items made from a title, an image or a custom view. Done has the value 0, so zero
  // could not stand for none.
  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  std::shared_ptr<View> customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> v) { customView_ = std::move(v); }
  double width() const { return width_; }
  void setWidth(double w) { width_ = w; }
  std::optional<Color> tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> c) { tint_ = c; }
  EdgeInsets imageInsets() const { return imageInsets_; }
  void setImageInsets(EdgeInsets i) { imageInsets_ = i; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string l) { accessibilityLabel_ = std::move(l); }
  void setAction(Action a) { action_ = std::move(a); }
  // Tells of the stored action only; a custom control with its own targets does not count.
  bool hasAction() const { return static_cast<bool>(action_); }
  bool isSpace() const;

  // Taps the item as a person would: the action, or the custom view's touch-up-inside actions.
  void tap();

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  std::shared_ptr<View> customView_;
  double width_ = 0;
  std::optional<Color> tint_;
  EdgeInsets imageInsets_;
  // Checked first in tap(): a disabled item runs neither its action nor its custom control.
  bool enabled_ = true;
  std::string accessibilityLabel_;
  Action action_;
};

}  // namespace ui
