/*
 * Declares a control whose content is stored per state and looked up for the current state on
 * demand. What is on show is the copy that updateContent() puts into the label and image view, so
 * a change to titles, colours or images has to reach that method. Subclasses change the
 * arrangement by overriding the three rectangle methods that layoutSubviews() calls.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

namespace ui {

class Image;
class ImageView;
class Label;

enum class ButtonType { Custom = 0, System = 1 };

// A button: per-state titles, title colours, title shadow colours, images and background
// images (a state without its own value shows the normal state's), an image and a title
// laid out side by side in the content rectangle.
class Button : public Control {
 public:
  explicit Button(const Rect& frame = {}, ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, const Rect& frame = {});

  ButtonType buttonType() const { return type_; }

  // An empty optional, or a null image in the image setters, removes the entry for that state,
  // which then falls back as in lookup().
  void setTitle(std::optional<std::string> title, unsigned state = ControlState::Normal);
  void setTitleColor(std::optional<Color> color, unsigned state = ControlState::Normal);
  void setTitleShadowColor(std::optional<Color> color, unsigned state = ControlState::Normal);
  void setImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
  void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
  void setAttributedTitle(std::optional<AttributedString> title, unsigned state = ControlState::Normal);

  std::optional<std::string> titleForState(unsigned state) const;
  std::optional<Color> titleColorForState(unsigned state) const;
  std::optional<Color> titleShadowColorForState(unsigned state) const;
  std::shared_ptr<Image> imageForState(unsigned state) const;
  std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  Color currentTitleColor() const;
  std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

  // Made on first use.
  std::shared_ptr<Label> titleLabel();
  // Calling it adds the subview even when there is no image; updateContent() then keeps it hidden.
  std::shared_ptr<ImageView> imageView();

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets i) { contentInsets_ = i; setNeedsLayout(); }
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets i) { titleInsets_ = i; setNeedsLayout(); }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets i) { imageInsets_ = i; setNeedsLayout(); }

  // Overridable placement of the content, image and title.
  virtual Rect contentRectForBounds(const Rect& bounds) const;
  virtual Rect titleRectForContentRect(const Rect& contentRect) const;
  virtual Rect imageRectForContentRect(const Rect& contentRect) const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  // A system button's title colour can come from the tint, and the background image is drawn with
  // it.
  void tintColorDidChange() override { updateContent(); }

 protected:
  void stateDidChange() override;
  void updateContent();

 private:
  // The body is in the source file, so calls compiled in other files would have no definition to
  // link against.
  template <typename T>
  static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
  Size titleSize() const;

  ButtonType type_;
  // Keys are whole state values, not single flags: Highlighted | Selected is an entry of its own.
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, AttributedString> attributedTitles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> titleShadowColors_;
  // Holds no null pointers, since setImage() erases the entry instead of storing one.
  std::map<unsigned, std::shared_ptr<Image>> images_;
  std::map<unsigned, std::shared_ptr<Image>> backgrounds_;
  // Null until first needed; the const measuring code tests it and does not create it.
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
};

}  // namespace ui
