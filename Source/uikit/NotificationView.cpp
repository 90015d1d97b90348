/*
 * Lays out a banner with an icon and a short text, and reports what the user does with it to a
 * delegate. create() stores the texts and the delegate before build(), which computes the layout
 * once from the frame's width and the fixed height. Subviews are made on first request and kept,
 * so build() and later callers share the same objects. Buttons and recognisers call the view's
 * handler methods, which pass the event on only while the delegate is alive. A dismissal is only
 * reported: the view does not remove itself.
 */
#include "Source/uikit/NotificationView.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

std::shared_ptr<NotificationView> NotificationView::create(const ui::Rect& frame, const std::string& title,
                                                           const std::string& imageName,
                                                           std::weak_ptr<NotificationViewDelegate> delegate) {
  auto view = std::make_shared<NotificationView>(frame);
  view->title_ = title;
  view->imageName_ = imageName;
  view->delegate_ = std::move(delegate);
  // build() cannot move into the constructor: it calls shared_from_this(), which needs a
  // shared_ptr that already owns the view. It also reads the title and image name set just above.
  view->build();
  return view;
}

std::shared_ptr<ui::ImageView> NotificationView::imageView() {
  if (!imageView_) imageView_ = std::make_shared<ui::ImageView>();
  return imageView_;
}

std::shared_ptr<ui::Label> NotificationView::titleLabel() {
  if (!titleLabel_) titleLabel_ = std::make_shared<ui::Label>();
  return titleLabel_;
}

std::shared_ptr<ui::Button> NotificationView::dismissButton() {
  if (!dismissButton_) dismissButton_ = ui::Button::create(ui::ButtonType::Custom);
  return dismissButton_;
}

std::shared_ptr<ui::Button> NotificationView::actionButton() {
  if (!actionButton_) actionButton_ = ui::Button::create(ui::ButtonType::Custom);
  return actionButton_;
}

std::shared_ptr<ui::Image> NotificationView::handleImage() {
  const double w = kHandleWidth;
  const double h = kHandleHeight;
  const ui::Color grey = UIColorHex::colorWithHexString("#D9D9D9");
  return ui::Image::draw({w, h}, false, ui::Application::shared().screenScale(), [w, h, grey](cairo_t* cr) {
    // Clears the canvas to transparent. The operator must go back to OVER before the fill, since
    // CLEAR would erase the bar's shape instead of painting it.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // A grey bar of (w − 4) × 5 at (2, h − 10), its ends fully rounded.
    const double x = 2, y = h - 10, width = w - 4, height = 5;
    // The radius can't exceed half the height, so here it is min(10, 2.5) = 2.5 and each end is a
    // half circle.
    const double r = std::min(10.0, height / 2);
    cairo_new_sub_path(cr);
    // The four arcs run clockwise from the top right corner, as y points down. Cairo joins each
    // arc to the end of the one before with a straight line, which gives the long edges.
    cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, grey.red, grey.green, grey.blue, grey.alpha);
    cairo_fill(cr);
  });
}

void NotificationView::build() {
  const double W = frame().size.width;
  const double H = kHeight;
  setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
  setBackgroundColor(UIColorHex::colorWithHexString("#F0F0F0"));
  // The shadow falls outside the bounds, so clipping to them would cut it off.
  layer()->setMasksToBounds(false);
  layer()->setShadowColor(UIColorHex::colorWithHexString("#BBBBBB"));
  layer()->setShadowOffset({0, 0});
  layer()->setShadowOpacity(3.0);

  auto icon = imageView();
  if (auto image = ui::Image::named(imageName_)) {
    // The icons are coloured tiles: drawn as they are.
    icon->setImage(image);
    const ui::Size size = image->size();
    // Centres the icon vertically, then moves it down by 2: an icon 24 high gives round(25.5) + 2
    // = 28. With no image found, the icon view is still added but gets no frame here.
    icon->setFrame({16, std::round((H - size.height) / 2) + 2, size.width, size.height});
  }
  icon->setTintColor(UIColorMerchant::MTDarkGrayColor());
  addSubview(icon);

  auto label = titleLabel();
  label->setFrame({kTextLeft, 20, W - 100, 42});
  label->setBackgroundColor(ui::Color::clear());
  label->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  label->setTextColor(UIColorMerchant::MTDarkGrayColor());
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.8);
  label->setNumberOfLines(2);
  label->setShadowColor(UIColorHex::colorWithHexString("#BBBBBB"));
  label->setShadowOffset({0, UIViewExtensions::onePixelScreenScaleBasedLineWidth()});
  label->setText(title_);
  // A title too long for one line first shrinks, down to 80 % of the size, then wraps.
  {
    // A separate label measures the title at full size on one line; the 10000 leaves it room
    // enough not to be cut by the width.
    ui::Label probe;
    probe.setFont(UIFontRedemption1::MTRegularFontWithSize(16));
    probe.setNumberOfLines(1);
    probe.setText(title_);
    const double oneLine = probe.sizeThatFits({10000, 42}).width;
    const double available = W - 100;
    if (oneLine > available) {
      // With W = 400 there are 300 available: a title 375 wide gets scale 0.8 and size 12.8, while
      // one 320 wide gets 0.9375 and size 15. A title 500 wide would need 0.6, is held at 0.8 and
      // takes a second line.
      const double scale = std::max(0.8, available / oneLine);
      label->setFont(UIFontRedemption1::MTRegularFontWithSize(16 * scale));
    }
  }
  const double fitting = label->sizeThatFits({W - 100, 42}).width;
  // Centres the text but never starts left of kTextLeft, which keeps it off the icon's column.
  // With W = 400, a text 200 wide starts at 100; one 300 wide would start at 50 and is moved to
  // 54, leaving a width of 292.
  const double x = std::max((W - fitting) / 2, kTextLeft);
  label->setFrame({x, 20, W - 2 * x, 42});
  addSubview(label);

  // The closures below are kept by subviews and recognisers that this view owns. A shared pointer
  // in them would form a cycle and the view would never be freed.
  std::weak_ptr<NotificationView> weak = std::static_pointer_cast<NotificationView>(shared_from_this());
  auto action = actionButton();
  // The button spans the full banner, so a tap on the icon or the text also counts as the action.
  action->setFrame({0, 0, W, H});
  action->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
  action->setAccessibilityIdentifier("notification.action");
  action->addTarget(this, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->didTapActionButton();
  }, ui::ControlEvent::TouchUpInside);
  addSubview(action);

  auto handle = dismissButton();
  // The handle sits on the bottom edge, from y = 51 to 75. Its bar is drawn 14 below the handle's
  // top, so it shows at 65 to 70.
  handle->setFrame({(W - kHandleWidth) / 2, H - kHandleHeight, kHandleWidth, kHandleHeight});
  handle->setBackgroundColor(ui::Color::clear());
  handle->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
  handle->setAccessibilityIdentifier("notification.handle");
  // The first Escape goes to the banner on top of the screen, as its handle would.
  handle->setKeyEquivalent(ui::Key::Escape);
  auto bar = handleImage();
  // The same picture serves all three states, so the bar looks the same while pressed.
  for (unsigned state : {ui::ControlState::Normal, ui::ControlState::Selected, ui::ControlState::Highlighted}) {
    handle->setBackgroundImage(bar, state);
  }
  handle->addTarget(this, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->didTapDismissButton();
  }, ui::ControlEvent::TouchUpInside);
  // Added after the action button so that it lies above it where the two overlap; otherwise the
  // action would take the handle's taps.
  addSubview(handle);

  // The pointer drags rather than flicks, and the banner is short: any upward drag that starts on
  // it (its body or its handle) dismisses it when let go, however far it went.
  for (const auto& part : {std::static_pointer_cast<ui::View>(action), std::static_pointer_cast<ui::View>(handle)}) {
    part->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
      auto self = weak.lock();
      auto* drag = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
      if (self && drag) self->handleDragGesture(*drag);
    }));
  }

  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
    auto self = weak.lock();
    auto* up = dynamic_cast<ui::SwipeGestureRecognizer*>(&recognizer);
    if (self && up) self->handleSwipeGesture(*up);
  });
  swipe->direction = ui::SwipeDirection::Up;
  addGestureRecognizer(swipe);
}

void NotificationView::didTapActionButton() {
  if (auto delegate = delegate_.lock()) delegate->didTapActionButton();
}

void NotificationView::didTapDismissButton() {
  if (auto delegate = delegate_.lock()) delegate->didTapDismissButton();
}

void NotificationView::handleSwipeGesture(ui::SwipeGestureRecognizer& recognizer) {
  // The recogniser is set up for upward swipes; a direction changed later is ignored here.
  if (recognizer.direction != ui::SwipeDirection::Up) return;
  if (auto delegate = delegate_.lock()) delegate->didTapDismissButton();
}

void NotificationView::handleDragGesture(ui::PanGestureRecognizer& recognizer) {
  // Decides only once the drag is let go; the steps before that, and a cancelled drag, report
  // nothing.
  if (recognizer.state() != ui::GestureState::Ended) return;
  const ui::Point moved = recognizer.translationInView(this);
  // Upward movement is negative y, hence the minus signs. The drag must reach 10 and be at least
  // as far up as sideways: (5, -12) dismisses, (20, -12) is too flat and (0, -8) too short.
  if (-moved.y < kDismissDragDistance || -moved.y < std::abs(moved.x)) return;
  if (auto delegate = delegate_.lock()) delegate->didTapDismissButton();
}
