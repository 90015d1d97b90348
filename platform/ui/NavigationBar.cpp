/*
 * Builds and lays out two bars of buttons, a navigation bar and a toolbar. For the navigation bar,
 * setItems() or a change in the top item leads to refresh(), which discards the current views,
 * makes new ones from the top item and asks for layout; layoutSubviews() then places them and
 * centers the title. The toolbar does the same in its own setItems() and shares its space out
 * among flexible gaps. Spaces keep an entry in the view lists so layout can count them, but are
 * not added as subviews.
 */
#include "platform/ui/NavigationBar.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace ui {

namespace {

// One chevron is shared by the bars that have no indicator of their own. The 3-unit stroke with
// round ends stays inside the 13 by 21 image, reaching from x = 1 to 12.5. Black serves only as a
// mask, since refresh() uses the image as a template.
std::shared_ptr<Image> defaultBackIndicator() {
  static const auto chevron = Image::drawWhenUsed({13, 21}, false, 0, [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 11, 2);
    cairo_line_to(cr, 2.5, 10.5);
    cairo_line_to(cr, 11, 19);
    cairo_stroke(cr);
  });
  return chevron;
}

}  // namespace

Appearance& Appearance::shared() {
  static Appearance appearance;
  return appearance;
}

namespace {

// The button a bar shows for an item (its custom view when it has one).
std::shared_ptr<View> viewFor(const std::shared_ptr<BarButtonItem>& item) {
  // A custom view is used as it is: size, tint, enabled state and tap handling stay with its
  // owner.
  if (auto custom = item->customView()) return custom;
  auto button = Button::create(ButtonType::System);
  if (item->image()) {
    button->setImage(item->image());
    button->setImageEdgeInsets(item->imageInsets());
  } else {
    button->setTitle(item->title());
    const auto& attrs = Appearance::shared().barButtonItemTitleTextAttributes;
    button->titleLabel()->setFont(attrs.font.value_or(item->style() == BarButtonItemStyle::Done
                                                          ? Font::boldSystemFont(17)
                                                          : Font::systemFont(17)));
    if (attrs.foregroundColor) button->setTitleColor(attrs.foregroundColor);
  }
  if (item->tintColor()) button->setTintColor(item->tintColor());
  button->setEnabled(item->isEnabled());
  button->setAccessibilityLabel(item->accessibilityLabel());
  // Held weakly, so the button doesn't keep the item alive and a tap after the item is gone does
  // nothing.
  std::weak_ptr<BarButtonItem> weak = item;
  button->addTarget(nullptr, [weak](Control&) {
    if (auto i = weak.lock()) i->tap();
  }, ControlEvent::TouchUpInside);
  Size s = button->sizeThatFits({0, 0});
  // A positive item width wins. Otherwise a title button is at least 30 wide, and an image button
  // is the image's width, at least 18, plus 12: an image 10 wide gives 30, one 24 wide gives 36.
  double w = item->width() > 0 ? item->width() : std::max(s.width, 30.0);
  if (item->image() && item->width() <= 0) w = std::max(item->image()->size().width, 18.0) + 12;
  button->setFrame({0, 0, w, 44});
  return button;
}

}  // namespace

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  // The look is copied here, so later changes to the shared navigation bar appearance don't reach
  // a bar that already exists. Button text attributes are read on each refresh instead.
  const auto& look = Appearance::shared().navigationBar;
  if (look.backgroundColor) setBackgroundColor(look.backgroundColor);
  else setBackgroundColor(Color::white(0.97, 1));
  barTint_ = look.barTintColor;
  if (look.tintColor) setTintColor(look.tintColor);
  titleAttributes_ = look.titleTextAttributes;
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setTextAlignment(TextAlignment::Center);
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  // Old callbacks are cleared before the new one is set, so an item present in both lists ends up
  // with the right one. Only the top item is watched.
  for (auto& item : items_) item->setOnChange({});
  items_ = std::move(items);
  if (auto top = topItem()) {
    // The bar owns its items, so a strong reference in the item's callback would form a cycle and
    // keep both alive.
    std::weak_ptr<NavigationBar> weak = std::static_pointer_cast<NavigationBar>(weak_from_this().lock());
    top->setOnChange([weak] {
      if (auto bar = weak.lock()) bar->refresh();
    });
  }
  refresh();
}

// Matches by identity. Buttons are rebuilt on each refresh, so the result should be looked up
// again rather than kept. An item not on show gives null.
std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
  for (const auto* list : {&left_, &right_}) {
    for (const auto& [i, v] : *list) {
      if (i == item) return v;
    }
  }
  return nullptr;
}

void NavigationBar::refresh() {
  for (auto* list : {&left_, &right_}) {
    for (auto& [item, view] : *list) {
      // A custom view may have moved to another parent in the meantime, and must not be pulled out
      // of there.
      if (view->superview().get() == this) view->removeFromSuperview();
    }
    list->clear();
  }
  if (backButton_) {
    backButton_->removeFromSuperview();
    backButton_.reset();
  }
  if (titleView_) {
    titleView_->removeFromSuperview();
    titleView_.reset();
  }
  if (!titleLabel_->superview()) addSubview(titleLabel_);
  auto top = topItem();
  titleLabel_->setText(top ? top->title() : "");
  titleLabel_->setFont(titleAttributes_.font.value_or(Font::boldSystemFont(17)));
  titleLabel_->setTextColor(titleAttributes_.foregroundColor.value_or(Color::black()));
  if (!top) return;
  if (auto tv = top->titleView()) {
    titleView_ = tv;
    std::erase_if(titleViewSizes_, [](const TitleViewSize& e) { return e.view.expired(); });
    auto known = std::find_if(titleViewSizes_.begin(), titleViewSizes_.end(),
                              [&](const TitleViewSize& e) { return e.view.lock() == tv; });
    // The record outlives this refresh, so a title view that comes back later still has its wanted
    // size, even if the bar had squeezed it.
    if (known == titleViewSizes_.end()) titleViewSizes_.push_back({tv, tv->frame().size, tv->frame().size});
    addSubview(tv);
    titleLabel_->setHidden(true);
  } else {
    titleLabel_->setHidden(false);
  }
  // The item's own left buttons replace the back button unless the item asks to have both.
  const bool showBack = items_.size() > 1 && !top->hidesBackButton() &&
                        (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
  if (showBack) {
    const auto& previous = items_[items_.size() - 2];
    std::string title = previous->backBarButtonItem() ? previous->backBarButtonItem()->title() : previous->title();
    // An empty title set through a back item is deliberate and leaves just the chevron; the
    // accessibility label still reads "Back".
    if (title.empty() && !previous->backBarButtonItem()) title = "Back";
    backButton_ = Button::create(ButtonType::System);
    // Without an indicator of the application's, the bar's own chevron: a back button whose title
    // is empty must still show.
    const auto indicator = backIndicator_ ? backIndicator_ : defaultBackIndicator();
    backButton_->setImage(indicator->withRenderingMode(ImageRenderingMode::AlwaysTemplate));
    backButton_->setTitle(title);
    // The back button is a bar button item too: its title takes the items' text attributes.
    const auto& attrs = Appearance::shared().barButtonItemTitleTextAttributes;
    backButton_->titleLabel()->setFont(attrs.font.value_or(Font::systemFont(17)));
    if (attrs.foregroundColor) backButton_->setTitleColor(attrs.foregroundColor);
    backButton_->setAccessibilityLabel(title.empty() ? "Back" : title);
    std::weak_ptr<NavigationBar> weakBar = sharedAs<NavigationBar>();
    backButton_->addTarget(nullptr, [weakBar](Control&) {
      auto bar = weakBar.lock();
      // The action is looked up at the tap, so it may be set or replaced after the button was
      // made.
      if (bar && bar->backAction_) bar->backAction_();
    }, ControlEvent::TouchUpInside);
    const Size s = backButton_->sizeThatFits({0, 0});
    backButton_->setFrame({0, 0, std::max(44.0, s.width + 8), 44});
    addSubview(backButton_);
  }
  for (auto& item : top->leftBarButtonItems()) {
    auto v = viewFor(item);
    left_.emplace_back(item, v);
    if (!item->isSpace()) addSubview(v);
  }
  for (auto& item : top->rightBarButtonItems()) {
    auto v = viewFor(item);
    right_.emplace_back(item, v);
    if (!item->isSpace()) addSubview(v);
  }
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  double x = 8;
  if (backButton_) {
    backButton_->setFrame({x, 0, backButton_->width(), b.height()});
    x += backButton_->width() + 4;
  }
  for (auto& [item, v] : left_) {
    const double w = item->systemItem() == BarButtonSystemItem::FixedSpace ? item->width() : v->width();
    if (!item->isSpace()) v->setFrame({x, (b.height() - v->height()) / 2, w, v->height()});
    x += w + (item->isSpace() ? 0 : 8);
  }
  // Right items are placed from the edge inward, so the first in the list ends up rightmost.
  double right = b.width() - 8;
  for (auto& [item, v] : right_) {
    const double w = item->systemItem() == BarButtonSystemItem::FixedSpace ? item->width() : v->width();
    right -= w;
    if (!item->isSpace()) v->setFrame({right, (b.height() - v->height()) / 2, w, v->height()});
    right -= item->isSpace() ? 0 : 8;
  }
  // The wider side is reserved on both sides to keep the title centered on the bar. In a 320-wide
  // bar with two right buttons of 40 and nothing on the left, right ends at 216, so side is 104
  // and the title gets 112.
  const double side = std::max(x, b.width() - right);
  const Rect titleRect(side, 0, std::max(0.0, b.width() - 2 * side), b.height());
  if (titleView_) {
    Size f = titleView_->frame().size;
    auto known = std::find_if(titleViewSizes_.begin(), titleViewSizes_.end(),
                              [&](const TitleViewSize& e) { return e.view.lock() == titleView_; });
    if (known != titleViewSizes_.end()) {
      // A size other than the one given is its owner's, unless the bar itself changed size
      // (a title view that follows the bar's width was stretched or squeezed with it).
      if (!(f == known->given) && b.size == laidOutSize_) known->wanted = f;
      // Layout starts from the wanted size, not the current one. A 200-wide view squeezed to 112
      // therefore returns to 200 once the buttons beside it are gone.
      f = known->wanted;
    }
    // A width or height of zero means no preference and takes the room available.
    const double w = std::min(f.width > 0 ? f.width : titleRect.width(), titleRect.width());
    const double h = std::min(f.height > 0 ? f.height : b.height(), b.height());
    titleView_->setFrame({b.midX() - w / 2, (b.height() - h) / 2, w, h});
    if (known != titleViewSizes_.end()) known->given = {w, h};
  }
  titleLabel_->setFrame(titleRect);
  // Stored last, because the title view check above compares against the size of the previous
  // layout.
  laidOutSize_ = b.size;
}

void NavigationBar::draw(GraphicsContext& context, const Rect&) {
  if (background_) context.drawImage(*background_, bounds());
  else if (barTint_) context.fillRect(bounds(), *barTint_);
  if (shadow_) {
    // A shadow image hangs below the bar's bottom edge, outside its bounds, while the default
    // hairline lies just inside them.
    context.drawImage(*shadow_, {0, bounds().height(), bounds().width(), shadow_->size().height});
  } else {
    context.fillRect({0, bounds().height() - 0.5, bounds().width(), 0.5}, Color::white(0.7, 1));
  }
}

Toolbar::Toolbar(const Rect& frame) : View(frame) { setBackgroundColor(Color::white(0.97, 1)); }

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  for (auto& [item, v] : views_) {
    if (v->superview().get() == this) v->removeFromSuperview();
  }
  views_.clear();
  items_ = std::move(items);
  for (auto& item : items_) {
    auto v = viewFor(item);
    views_.emplace_back(item, v);
    if (!item->isSpace()) addSubview(v);
  }
  setNeedsLayout();
}

std::shared_ptr<View> Toolbar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
  for (const auto& [i, v] : views_) {
    if (i == item) return v;
  }
  return nullptr;
}

void Toolbar::layoutSubviews() {
  const Rect b = bounds();
  // Starts with the two margins of 8; each visible view adds its width plus a gap of 8.
  double fixed = 16;
  int flexible = 0;
  for (auto& [item, v] : views_) {
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) ++flexible;
    else fixed += (item->systemItem() == BarButtonSystemItem::FixedSpace ? item->width() : v->width() + 8);
  }
  // Flexible spaces share the leftover equally. With a width of 320 and one between two 40-wide
  // buttons, fixed is 112 and the space gets 208, so the buttons start at 8 and 264. When the
  // content is too wide, the spaces shrink to zero and the views run on past the edge.
  const double flex = flexible > 0 ? std::max(0.0, (b.width() - fixed) / flexible) : 0;
  double x = 8;
  for (auto& [item, v] : views_) {
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) { x += flex; continue; }
    if (item->systemItem() == BarButtonSystemItem::FixedSpace) { x += item->width(); continue; }
    v->setFrame({x, (b.height() - v->height()) / 2, v->width(), v->height()});
    x += v->width() + 8;
  }
}

}  // namespace ui
