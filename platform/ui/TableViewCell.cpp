/*
 * Builds and paints one table row from parts that are made only on demand. The getters create the
 * content view, labels and image view, so layout and state code check each pointer before use.
 * Selection and highlight changes meet in updateStateViews(), which hands one flag to the views.
 * layoutSubviews() shares the width between accessory and content, and draw() paints the
 * separator, selection fill and marks.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
}

// The labels and the image view are added through this getter, so a null contentView_ in
// layoutSubviews() means that none of them exists yet.
std::shared_ptr<View> TableViewCell::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    contentView_->setOpaque(false);
    addSubview(contentView_);
  }
  return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::systemFont(17));
    contentView()->addSubview(textLabel_);
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Value1 ? Color::gray() : Color::black());
    contentView()->addSubview(detailTextLabel_);
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView()->addSubview(imageView_);
  }
  return imageView_;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    backgroundView_->setFrame(bounds());
    // Index 0 pushes a selected background already there up to 1, so it stays on top whichever of
    // the two is set first.
    insertSubview(backgroundView_, 0);
  }
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    selectedBackgroundView_->setFrame(bounds());
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  }
  // A new view has to take the present state at once, or it would show on an unselected row.
  updateStateViews();
}

void TableViewCell::updateStateViews() {
  // Both states count alike, so ending a highlight on a selected row leaves it lit.
  const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
  if (textLabel_) textLabel_->setHighlighted(on);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(on);
  setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateStateViews();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateStateViews();
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  double accessoryWidth = 0;
  if (accessoryView_) {
    const Size s = accessoryView_->frame().size;
    accessoryView_->setFrame({b.width() - 15 - s.width, (b.height() - s.height) / 2, s.width, s.height});
    // Width plus right margin: an accessory 20 wide in a 320 row starts at 285, exactly where the
    // content view ends.
    accessoryWidth = s.width + 15;
  } else if (accessory_ != TableViewCellAccessoryType::None) {
    accessoryWidth = 33;
  }
  if (contentView_) contentView_->setFrame({0, 0, b.width() - accessoryWidth, b.height()});
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  const Rect c = contentView_ ? contentView_->bounds() : b;
  double x = 15;
  // An image view without an image takes no room; an image 30 wide moves the text from 15 to 60.
  if (imageView_ && imageView_->image()) {
    const Size s = imageView_->image()->size();
    imageView_->setFrame({x, (c.height() - s.height) / 2, s.width, s.height});
    x += s.width + 15;
  }
  const double w = std::max(0.0, c.width() - x - 15);
  // The two labels are centred as one block: heights 21 and 15 in a 44 row give y = 4 and the
  // detail at 25. With an empty detail the title gets the full height instead.
  if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_ && !detailTextLabel_->text().empty()) {
    const double h1 = textLabel_ ? textLabel_->sizeThatFits({w, 1e7}).height : 0;
    const double h2 = detailTextLabel_->sizeThatFits({w, 1e7}).height;
    const double y = (c.height() - h1 - h2) / 2;
    if (textLabel_) textLabel_->setFrame({x, y, w, h1});
    detailTextLabel_->setFrame({x, y + h1, w, h2});
  } else if (style_ == TableViewCellStyle::Value1 && detailTextLabel_) {
    // The detail takes its width first and the title gets the rest less a gap of 8: w = 290 and a
    // detail of 100 leave the title 182.
    const double dw = std::min(w, detailTextLabel_->sizeThatFits({w, 1e7}).width);
    detailTextLabel_->setFrame({c.width() - 15 - dw, 0, dw, c.height()});
    if (textLabel_) textLabel_->setFrame({x, 0, std::max(0.0, w - dw - 8), c.height()});
  } else if (textLabel_) {
    textLabel_->setFrame({x, 0, w, c.height()});
  }
}

void TableViewCell::draw(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // The row's separator, as its table asks.
  if (auto table = std::dynamic_pointer_cast<TableView>(superview());
      table && table->separatorStyle() == TableViewCellSeparatorStyle::SingleLine) {
    context.fillRect({15, b.height() - 0.5, b.width() - 15, 0.5}, table->separatorColor().value_or(Color::white(0.78, 1)));
  }
  // Painted after the separator and over the full bounds, so it covers that line.
  if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None && !selectedBackgroundView_) {
    context.fillRect(b, Color::white(0.85, 1));
  }
  if (accessory_ == TableViewCellAccessoryType::DisclosureIndicator) {
    // Two strokes meet at the tip; in a 320 by 44 row they run (296, 16), (302, 22), (296, 28),
    // inside the 33 that layout keeps free.
    const double x = b.width() - 20, y = b.midY();
    context.strokeLine({x - 4, y - 6}, {x + 2, y}, 2, Color::white(0.78, 1), true);
    context.strokeLine({x + 2, y}, {x - 4, y + 6}, 2, Color::white(0.78, 1), true);
  } else if (accessory_ == TableViewCellAccessoryType::Checkmark) {
    const double x = b.width() - 24, y = b.midY();
    context.strokeLine({x, y}, {x + 4, y + 5}, 2, tintColor(), true);
    context.strokeLine({x + 4, y + 5}, {x + 12, y - 6}, 2, tintColor(), true);
  }
}

// Content is not measured: the row keeps whatever height it has now.
Size TableViewCell::sizeThatFits(Size size) const { return {size.width, bounds().height()}; }

}  // namespace ui
