/*
 * Resolves a button's content from maps keyed by control state and shows it through a label and an
 * image view that are made only when needed. Setters for titles, colours and images, state changes
 * and tint changes lead to updateContent(), which copies the values for the current state into
 * those subviews. Layout and measuring work from the current image and the label's text, while the
 * background image is painted directly in draw().
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) { setOpaque(false); }

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
  auto b = std::make_shared<Button>(frame, type);
  b->updateContent();
  return b;
}

// Tries the exact state first and the normal state last. With entries for Normal and Highlighted,
// Highlighted | Selected gives the highlighted value, while Selected alone goes straight to
// Normal. An empty result means that not even Normal has an entry.
template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
  auto it = m.find(state);
  if (it != m.end()) return it->second;
  // Highlighted and selected falls back to highlighted, then selected.
  if ((state & ControlState::Highlighted) && (state & ControlState::Selected)) {
    if ((it = m.find(ControlState::Highlighted)) != m.end()) return it->second;
    if ((it = m.find(ControlState::Selected)) != m.end()) return it->second;
  }
  if ((it = m.find(ControlState::Normal)) != m.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title) titles_[state] = *title;
  else titles_.erase(state);
  updateContent();
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
  if (title) attributedTitles_[state] = *title;
  else attributedTitles_.erase(state);
  updateContent();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color) titleColors_[state] = *color;
  else titleColors_.erase(state);
  updateContent();
}

void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
  if (color) titleShadowColors_[state] = *color;
  else titleShadowColors_.erase(state);
  updateContent();
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
  if (image) images_[state] = std::move(image);
  else images_.erase(state);
  updateContent();
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
  if (image) backgrounds_[state] = std::move(image);
  else backgrounds_.erase(state);
  setNeedsDisplay();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }
std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }
std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  return lookup(titleShadowColors_, state);
}
std::shared_ptr<Image> Button::imageForState(unsigned state) const {
  return lookup(images_, state).value_or(nullptr);
}
std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
  return lookup(backgrounds_, state).value_or(nullptr);
}

Color Button::currentTitleColor() const {
  // An explicit colour wins, and the lookup falls back to Normal's, so a system button with a
  // normal title colour no longer takes the tint, the highlight fade or the disabled grey.
  if (auto c = titleColorForState(state())) return *c;
  if (type_ == ButtonType::System) {
    if (!isEnabled()) return Color::white(0.5, 0.5);
    return isHighlighted() ? tintColor().withAlpha(0.2) : tintColor();
  }
  return Color::white();
}

std::shared_ptr<Label> Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(type_ == ButtonType::System ? Font::systemFont(15) : Font::systemFont(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    addSubview(titleLabel_);
    updateContent();
  }
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    addSubview(imageView_);
    updateContent();
  }
  return imageView_;
}

void Button::updateContent() {
  const auto title = currentTitle();
  auto attributed = lookup(attributedTitles_, state());
  // titleLabel() stores the new label and calls updateContent() again, so this pass stops and the
  // nested one goes on. With a title and an image both new, a third pass inside imageView() fills
  // in the image. The recursion ends because each member is set before its nested call.
  if ((title || attributed) && !titleLabel_) {
    titleLabel();
    return;
  }
  if (titleLabel_) {
    if (attributed) titleLabel_->setAttributedText(*attributed);
    else titleLabel_->setText(title.value_or(""));
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setShadowColor(titleShadowColorForState(state()));
    // A state without a title only hides the label, which stays a subview for the next state that
    // has one.
    titleLabel_->setHidden(!title && !attributed);
  }
  auto image = currentImage();
  if (image && !imageView_) {
    imageView();
    return;
  }
  if (imageView_) {
    imageView_->setImage(image);
    imageView_->setHidden(!image);
  }
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Button::stateDidChange() {
  updateContent();
  Control::stateDidChange();
}

Size Button::titleSize() const {
  if (!titleLabel_ || titleLabel_->text().empty()) return {0, 0};
  return titleLabel_->sizeThatFits({1e7, 1e7});
}

Rect Button::contentRectForBounds(const Rect& bounds) const { return bounds.inset(contentInsets_); }

// Image and title are aligned as one block. Centred in a content rectangle from 0 to 100, a 20
// wide image and a 40 wide title make a block of 60 that starts at 20: the image takes 20 to 40
// and the title 40 to 80, before insets.
Rect Button::imageRectForContentRect(const Rect& content) const {
  auto image = currentImage();
  if (!image) return {content.midX(), content.midY(), 0, 0};
  const Size is = image->size();
  const Size ts = titleSize();
  const double total = is.width + ts.width;
  double x = content.midX() - total / 2;
  if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left) x = content.minX();
  else if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right) x = content.maxX() - total;
  return Rect(x, content.midY() - is.height / 2, is.width, is.height).inset(imageInsets_);
}

Rect Button::titleRectForContentRect(const Rect& content) const {
  auto image = currentImage();
  const Size is = image ? image->size() : Size{};
  Size ts = titleSize();
  // The title gets what the image leaves: beside a 20 wide image in 100, a 120 wide title is cut
  // to 80. The inner max keeps the width from going negative.
  ts.width = std::min(ts.width, std::max(0.0, content.width() - is.width));
  const double total = is.width + ts.width;
  double x = content.midX() - total / 2;
  if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left) x = content.minX();
  else if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right) x = content.maxX() - total;
  return Rect(x + is.width, content.midY() - ts.height / 2, ts.width, ts.height).inset(titleInsets_);
}

void Button::layoutSubviews() {
  const Rect content = contentRectForBounds(bounds());
  if (imageView_) imageView_->setFrame(imageRectForContentRect(content));
  if (titleLabel_) titleLabel_->setFrame(titleRectForContentRect(content));
}

Size Button::sizeThatFits(Size) const {
  auto image = currentImage();
  const Size is = image ? image->size() : Size{};
  const Size ts = titleSize();
  // The proposed size is ignored. A 20 by 20 image beside a 40.3 by 18 title without insets needs
  // 60.3 by 20, rounded up to 61 by 20; a system button is at least 30 high. Title and image
  // insets are not counted.
  Size s{is.width + ts.width + contentInsets_.left + contentInsets_.right,
         std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
  if (auto bg = currentBackgroundImage()) {
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  if (type_ == ButtonType::System) s.height = std::max(s.height, 30.0);
  return {std::ceil(s.width), std::ceil(s.height)};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void Button::draw(GraphicsContext& context, const Rect&) {
  // The background covers the whole bounds; the content insets do not apply to it.
  if (auto bg = currentBackgroundImage()) context.drawImage(*bg, bounds(), tintColor());
}

}  // namespace ui
