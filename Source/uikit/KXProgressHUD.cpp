/*
 * Runs one shared progress overlay on top of an application window. The class-level calls reach it
 * through sharedView. showProgress nests an overlay control, this view and a panel holding
 * spinner, image and label, then fades them in; showImage puts an image in the spinner's place and
 * sets a timer for the dismissal. dismissHUD fades out and takes the hierarchy apart when the fade
 * ends, so the next showing builds a new panel. Colours, font and images live in settings that are
 * reset whenever the shared view is made.
 */
#include "Source/uikit/KXProgressHUD.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Source/uikit/KXIndefiniteAnimatedView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Kept apart from the view, so the spinner images can be read without making the shared view.
struct Settings {
  ui::Color backgroundColor = ui::Color::clear();
  ui::Color foregroundColor = ui::Color::white();
  ui::Font font = ui::Font::preferredFont("subheadline");
  std::shared_ptr<ui::Image> successImage;
  std::shared_ptr<ui::Image> errorImage;
  std::shared_ptr<ui::Image> foreground;
  std::shared_ptr<ui::Image> background;
};

// Template rendering lets the image take the tint set from foregroundColor. A missing image gives
// null.
std::shared_ptr<ui::Image> bundleImage(const char* name) {
  auto image = ui::Image::named(std::string("KXProgressHUD.bundle/") + name);
  return image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

Settings& settings() {
  static Settings s;
  return s;
}

// Assigns a whole fresh set, so colours and font go back to their defaults along with the images.
void resetSettings() {
  Settings fresh;
  fresh.successImage = bundleImage("success");
  fresh.errorImage = bundleImage("error");
  fresh.foreground = bundleImage("loading_fg");
  fresh.background = bundleImage("loading_bg");
  settings() = fresh;
}

std::shared_ptr<KXProgressHUD>& sharedSlot() {
  static std::shared_ptr<KXProgressHUD> shared;
  return shared;
}

constexpr double kAnimationDuration = 0.15;

}  // namespace

// --- class operations

std::shared_ptr<KXProgressHUD> KXProgressHUD::sharedView() {
  // The screen's bounds are just a starting size; showProgress takes over the overlay's frame when
  // it attaches the view.
  auto& slot = sharedSlot();
  if (!slot) {
    resetSettings();
    slot = std::make_shared<KXProgressHUD>(ui::Application::shared().screenBounds());
  }
  return slot;
}

// Takes everything down at once, without a fade or notifications. The slot is a reference, so
// resetting it empties the static pointer, and the next sharedView call starts again with default
// settings.
void KXProgressHUD::resetShared() {
  if (auto& slot = sharedSlot()) {
    slot->setFadeOutTimer(nullptr);
    foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(slot.get()));
    slot->removeFromSuperview();
    if (slot->overlayView_) slot->overlayView_->removeFromSuperview();
    if (slot->hudView_) slot->hudView_->removeFromSuperview();
    slot->overlayView_.reset();
    slot->hudView_.reset();
    slot->indefiniteAnimatedView_.reset();
    slot.reset();
  }
}

void KXProgressHUD::show() { sharedView()->showProgress(-1, "", KXProgressHUDMaskTypeDimmed); }
void KXProgressHUD::showWithStatus(const std::string& status) {
  sharedView()->showProgress(-1, status, KXProgressHUDMaskTypeDimmed);
}
void KXProgressHUD::showWithMaskType(KXProgressHUDMaskType maskType) { sharedView()->showProgress(-1, "", maskType); }
void KXProgressHUD::showWithStatus(const std::string& status, KXProgressHUDMaskType maskType) {
  sharedView()->showProgress(-1, status, maskType);
}
void KXProgressHUD::showSuccessWithStatus(const std::string& status) {
  // Making the shared view loads the images, so it has to happen before the setting is read;
  // otherwise a first call would pass a null image.
  sharedView();
  showImage(settings().successImage, status);
}
void KXProgressHUD::showErrorWithStatus(const std::string& status) {
  sharedView();
  showImage(settings().errorImage, status);
}
void KXProgressHUD::showImage(std::shared_ptr<ui::Image> image, const std::string& status) {
  sharedView()->showImage(std::move(image), status, displayDurationForString(status));
}

// Balances one showProgress call: after three of them, two pops leave the overlay up and the third
// dismisses it. At zero it dismisses without counting down, so the count cannot pass below zero.
void KXProgressHUD::popActivity() {
  auto hud = sharedView();
  if (hud->activityCount_ == 0) {
    hud->dismissHUD();
    return;
  }
  if (--hud->activityCount_ == 0) hud->dismissHUD();
}

void KXProgressHUD::dismiss() {
  if (isVisible()) sharedView()->dismissHUD();
}

// Looks at the alpha of the whole view, not the panel's. When isClear holds, only the panel fades,
// so this stays true until the fade-out has completed.
bool KXProgressHUD::isVisible() { return sharedView()->alpha() == 1; }

void KXProgressHUD::setStatus(const std::string& status) { sharedView()->setStatusText(status); }

void KXProgressHUD::setBackgroundColor(const ui::Color& color) {
  auto hud = sharedView();
  // Recolours a panel that already exists; the stored colour serves the panels made later.
  if (hud->hudView_) hud->hudView_->setBackgroundColor(color);
  settings().backgroundColor = color;
}

void KXProgressHUD::setForegroundColor(const ui::Color& color) {
  // Called for its side effect: creating the shared view resets the settings, which would wipe a
  // colour stored before it. The font and image setters do the same.
  sharedView();
  settings().foregroundColor = color;
}

void KXProgressHUD::setFont(const ui::Font& font) {
  sharedView();
  settings().font = font;
}

void KXProgressHUD::setSuccessImage(std::shared_ptr<ui::Image> image) {
  sharedView();
  settings().successImage = std::move(image);
}

void KXProgressHUD::setErrorImage(std::shared_ptr<ui::Image> image) {
  sharedView();
  settings().errorImage = std::move(image);
}

// Only stores the offset; the panel moves the next time moveToPoint runs.
void KXProgressHUD::setOffsetFromCenter(ui::Offset offset) { sharedView()->offset_ = offset; }
void KXProgressHUD::resetOffsetFromCenter() { setOffsetFromCenter({0, 0}); }

std::shared_ptr<ui::Image> KXProgressHUD::spinnerForegroundImage() {
  // Loaded on demand, because a spinner can be made before sharedView has filled the settings.
  if (!settings().foreground) settings().foreground = bundleImage("loading_fg");
  return settings().foreground;
}

std::shared_ptr<ui::Image> KXProgressHUD::spinnerBackgroundImage() {
  if (!settings().background) settings().background = bundleImage("loading_bg");
  return settings().background;
}

// 0.3 seconds plus 0.06 for each UTF-16 unit, at most 5: an empty text gives 0.3, 20 units give
// 1.5, and from 79 units on the limit applies.
double KXProgressHUD::displayDurationForString(const std::string& string) {
  return std::min(0.3 + 0.06 * static_cast<double>(ui::text::utf16Length(string)), 5.0);
}

// --- the overlay

KXProgressHUD::KXProgressHUD(const ui::Rect& frame) : ui::View(frame) {
  // Lets touches go to the overlay control that contains this view.
  setUserInteractionEnabled(false);
  // The base's setter is named explicitly because this class's own setBackgroundColor hides it.
  // That one goes through sharedView, whose slot is still empty during construction, so calling it
  // here would recurse.
  ui::View::setBackgroundColor(ui::Color::clear());
  setOpaque(false);
  setAlpha(0);
  setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
}

KXProgressHUD::~KXProgressHUD() {
  foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
}

// Invalidates the timer it replaces, so at most one dismissal is pending; passing null just
// cancels it.
void KXProgressHUD::setFadeOutTimer(std::shared_ptr<foundation::Timer> timer) {
  if (fadeOutTimer_) fadeOutTimer_->invalidate();
  fadeOutTimer_ = std::move(timer);
}

std::shared_ptr<ui::Control> KXProgressHUD::makeOverlayView() {
  auto overlay = std::make_shared<ui::Control>(ui::Application::shared().screenBounds());
  overlay->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  overlay->ui::View::setBackgroundColor(ui::Color::clear());
  // This view owns the overlay and the overlay owns the handler, so a strong pointer would be a
  // cycle.
  std::weak_ptr<KXProgressHUD> weak = sharedAs<KXProgressHUD>();
  overlay->addTarget(this, [weak](ui::Control& sender) {
    if (auto self = weak.lock()) self->overlayViewDidReceiveTouchEvent(sender);
  }, ui::ControlEvent::TouchDown);
  return overlay;
}

// The panel joins this view at once but has no size or place yet; updatePosition and positionHUD
// supply them.
std::shared_ptr<ui::View> KXProgressHUD::makeHudView() {
  auto hud = std::make_shared<ui::View>();
  hud->setBackgroundColor(settings().backgroundColor);
  hud->layer()->setCornerRadius(14);
  hud->layer()->setMasksToBounds(true);
  hud->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                           ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
  addSubview(hud);
  return hud;
}

std::shared_ptr<KXIndefiniteAnimatedView> KXProgressHUD::makeSpinner() {
  auto spinner = KXIndefiniteAnimatedView::initWithFrame({});
  // The background image is already set, so the spinner takes its size from it.
  spinner->sizeToFit();
  return spinner;
}

// Applies the current settings on every call, so a changed font or colour shows at the next use.
// The label outlives the panel, which dismissHUD drops, and is attached again when it has no
// superview. Even a call that only reads the text can therefore create a panel.
std::shared_ptr<ui::Label> KXProgressHUD::stringLabel() {
  if (!stringLabel_) stringLabel_ = std::make_shared<ui::Label>();
  stringLabel_->ui::View::setBackgroundColor(ui::Color::clear());
  stringLabel_->setAdjustsFontSizeToFitWidth(true);
  stringLabel_->setTextAlignment(ui::TextAlignment::Center);
  stringLabel_->setBaselineAdjustment(ui::BaselineAdjustment::AlignCenters);
  stringLabel_->setTextColor(settings().foregroundColor);
  stringLabel_->setFont(settings().font);
  stringLabel_->setNumberOfLines(0);
  if (!stringLabel_->superview()) {
    if (!hudView_) hudView_ = makeHudView();
    hudView_->addSubview(stringLabel_);
  }
  return stringLabel_;
}

std::shared_ptr<ui::ImageView> KXProgressHUD::imageView() {
  if (!imageView_) imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 28, 28));
  if (!imageView_->superview()) {
    if (!hudView_) hudView_ = makeHudView();
    hudView_->addSubview(imageView_);
  }
  return imageView_;
}

double KXProgressHUD::visibleKeyboardHeight() const { return ui::Application::shared().keyboard().visibleHeight(); }

// Gives nothing for an empty text; the posting code then sends empty user info.
std::optional<foundation::UserInfo> KXProgressHUD::notificationUserInfo() {
  const std::string text = stringLabel()->text();
  if (text.empty()) return std::nullopt;
  return foundation::UserInfo{{KXProgressHUDStatusUserInfoKey, text}};
}

void KXProgressHUD::overlayViewDidReceiveTouchEvent(ui::Control& sender) {
  foundation::NotificationCenter::defaultCenter().post(KXProgressHUDDidReceiveTouchEventNotification,
                                                       sender.sharedAs<ui::Control>());
}

void KXProgressHUD::setStatusText(const std::string& status) {
  stringLabel()->setText(status);
  // The panel's size follows from the text, so it is laid out again.
  updatePosition();
}

void KXProgressHUD::animateIndefiniteView(bool animate) {
  if (!indefiniteAnimatedView_) indefiniteAnimatedView_ = makeSpinner();
  if (animate) indefiniteAnimatedView_->startAnimating();
  else indefiniteAnimatedView_->stopAnimating();
}

// Sizes the panel to its text and lays out its content. Without text it is 100 by 100 with the
// image or spinner in the middle; with text they are centred at height 36 and the label goes below
// them.
void KXProgressHUD::updatePosition() {
  auto label = stringLabel();
  auto image = imageView();
  if (!hudView_) hudView_ = makeHudView();
  // A hidden image view counts as used because the spinner then stands in its place. Only a
  // visible view without an image gives up the room, and the text starts at 9 instead of 68.
  const bool imageUsed = image->image() != nullptr || image->isHidden();
  const std::string& text = label->text();
  double hudWidth = 100, hudHeight = 100;
  ui::Rect labelRect;
  if (!text.empty()) {
    ui::TextLayout::Options o;
    o.within = {200, 300};
    o.numberOfLines = 0;
    o.lineBreakMode = ui::LineBreakMode::TruncateTail;
    const ui::Size measured = ui::TextLayout::measure(text, label->font(), o);
    const double textHeight = std::ceil(measured.height);
    hudHeight = textHeight + (imageUsed ? 80 : 20);
    // Rounded up to an even number so that half the width is whole: 150.4 becomes 152.
    hudWidth = measured.width > 100 ? 2 * std::ceil(measured.width / 2) : 100;
    const double top = imageUsed ? 68 : 9;
    // Text 36 high under an image makes the panel 116 high, so a 152-wide label is inset by 12 in
    // a panel of 176. Text 18 high gives 98, and the label spans the full width from 0, 124 for a
    // short text.
    if (hudHeight > 100) {
      labelRect = {12, top, hudWidth, textHeight};
      hudWidth += 24;
    } else {
      hudWidth += 24;
      labelRect = {0, top, hudWidth, textHeight};
    }
  }
  // Only the bounds change, so the panel keeps the centre given by moveToPoint.
  hudView_->setBounds({0, 0, hudWidth, hudHeight});
  const ui::Point centre = text.empty() ? ui::Point{hudWidth / 2, hudHeight / 2} : ui::Point{hudWidth / 2, 36};
  image->setCenter(centre);
  if (indefiniteAnimatedView_) indefiniteAnimatedView_->setCenter(centre);
  label->setHidden(false);
  label->setFrame(labelRect);
}

void KXProgressHUD::moveToPoint(ui::Point point, double angle) {
  if (!hudView_) return;
  // Replaces the transform instead of adding to it, which also drops any scale left by a fade.
  hudView_->setTransform(ui::AffineTransform::makeRotation(angle));
  hudView_->setCenter({point.x + offset_.horizontal, point.y + offset_.vertical});
}

// Centres the panel across the window at 45 percent of the height left above the keyboard. With a
// notification the move is animated over the keyboard's own duration; with null it happens at
// once, using the keyboard height visible now.
void KXProgressHUD::positionHUD(const foundation::Notification* notification) {
  // Windows here keep their coordinates when the device turns, so no rotation is applied.
  double keyboardHeight = 0;
  double duration = 0;
  if (notification) {
    if (auto d = notification->userInfoValue<double>(ui::kKeyboardAnimationDurationUserInfoKey)) duration = *d;
    // For the hide notifications the height stays zero, so the panel returns to its place in the
    // full window.
    const bool showing = notification->name == ui::kKeyboardWillShowNotification ||
                         notification->name == ui::kKeyboardDidShowNotification;
    if (showing) {
      if (auto frame = notification->userInfoValue<ui::Rect>(ui::kKeyboardFrameBeginUserInfoKey)) {
        keyboardHeight = frame->height();
      }
    }
  } else {
    keyboardHeight = visibleKeyboardHeight();
  }
  auto w = window();
  const ui::Rect frame = w ? w->bounds() : ui::Application::shared().screenBounds();
  const ui::Rect statusBar = ui::Application::shared().statusBarFrame();
  // In a 320 by 568 window with a 20-point status bar and a 216-point keyboard, 568 + 40 - 216 =
  // 392 puts the centre at 176; without a keyboard it is at 255.
  double activeHeight = frame.height();
  if (keyboardHeight > 0) activeHeight += 2 * statusBar.height();
  activeHeight -= keyboardHeight;
  const double posY = std::floor(activeHeight * 0.45);
  const double posX = frame.width() / 2;
  const ui::Point centre{posX, posY};
  if (notification) {
    std::weak_ptr<KXProgressHUD> weak = sharedAs<KXProgressHUD>();
    ui::View::animate(duration, 0, ui::AnimationOption::AllowUserInteraction, [weak, centre] {
      if (auto self = weak.lock()) self->moveToPoint(centre, 0);
    });
  } else {
    moveToPoint(centre, 0);
  }
}

void KXProgressHUD::registerNotifications() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Earlier registrations go first, so repeated showings do not register twice. The object's
  // address is the key by which dismissal and the destructor remove them.
  center.removeObserver(static_cast<const void*>(this));
  for (const char* name : {ui::kApplicationDidChangeStatusBarOrientationNotification, ui::kKeyboardWillHideNotification,
                           ui::kKeyboardDidHideNotification, ui::kKeyboardWillShowNotification,
                           ui::kKeyboardDidShowNotification}) {
    std::weak_ptr<KXProgressHUD> weak = sharedAs<KXProgressHUD>();
    center.addObserver(static_cast<const void*>(this), name, [weak](const foundation::Notification& n) {
      if (auto self = weak.lock()) self->positionHUD(&n);
    });
  }
}

// Attaches whatever is not yet in place, refreshes the content and fades in unless the view is
// already at full alpha. The progress value is not read, so the spinner shows whatever is passed.
// Each call adds one activity for popActivity to take off.
void KXProgressHUD::showProgress(float, const std::string& status, KXProgressHUDMaskType maskType) {
  auto self = sharedAs<KXProgressHUD>();
  if (!overlayView_) overlayView_ = makeOverlayView();
  if (!overlayView_->superview()) {
    const auto& windows = ui::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      // Searching from the back finds the last window at normal level and passes over those at
      // other levels. If there is none, the overlay stays unattached and the next call looks
      // again.
      if ((*it)->windowLevel() == ui::WindowLevel::Normal) {
        overlayView_->setFrame((*it)->frame());
        (*it)->addSubview(overlayView_);
        break;
      }
    }
  }
  if (!superview()) {
    setFrame(overlayView_->frame());
    overlayView_->addSubview(self);
  }
  // Cancels a dismissal scheduled by showImage, which would otherwise take the new progress away.
  setFadeOutTimer(nullptr);
  // Hidden before updatePosition runs, which then keeps the image's room for the spinner.
  imageView()->setHidden(true);
  maskType_ = maskType;
  setTintColor(settings().foregroundColor);
  stringLabel()->setText(status);
  if (!indefiniteAnimatedView_) indefiniteAnimatedView_ = makeSpinner();
  updatePosition();
  ++activityCount_;
  // Stopped first because startAnimating returns early while the spinner runs, and attached again
  // because showImage removes it from the panel.
  animateIndefiniteView(false);
  hudView_->addSubview(indefiniteAnimatedView_);
  animateIndefiniteView(true);
  // In pass-through mode the overlay takes no touches, leaving the screen below usable, and the
  // panel alone is the accessibility element instead of the whole view.
  if (maskType == KXProgressHUDMaskTypePassThrough) {
    overlayView_->setUserInteractionEnabled(false);
    hudView_->setIsAccessibilityElement(true);
    hudView_->setAccessibilityLabel(status);
  } else {
    overlayView_->setUserInteractionEnabled(true);
    setIsAccessibilityElement(true);
    setAccessibilityLabel(status);
  }
  overlayView_->setHidden(false);
  overlayView_->ui::View::setBackgroundColor(ui::Color::clear());
  // Has to come before the scaling below, because moveToPoint replaces the panel's transform.
  positionHUD(nullptr);
  // An overlay already at full alpha just gets its new content, with no notifications and no
  // second animation.
  if (alpha() != 1) {
    const auto info = notificationUserInfo();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(KXProgressHUDWillAppearNotification, {}, info.value_or(foundation::UserInfo{}));
    registerNotifications();
    // Enlarged to 1.3 here and scaled by 1 / 1.3 in the animation, so the panel shrinks to its
    // normal size as it appears.
    hudView_->setTransform(hudView_->transform().scaled(1.3, 1.3));
    // When isClear holds, the view is opaque at once and only the panel fades in; otherwise the
    // whole view fades, its painted background included.
    if (isClear()) {
      setAlpha(1);
      hudView_->setAlpha(0);
    }
    auto hud = hudView_;
    ui::View::animate(kAnimationDuration, 0,
                      ui::AnimationOption::AllowUserInteraction | ui::AnimationOption::BeginFromCurrentState,
                      [self, hud] {
                        hud->setTransform(hud->transform().scaled(1 / 1.3, 1 / 1.3));
                        if (self->isClear()) hud->setAlpha(1);
                        else self->setAlpha(1);
                      },
                      [info](bool) {
                        foundation::NotificationCenter::defaultCenter().post(KXProgressHUDDidAppearNotification, {},
                                                                             info.value_or(foundation::UserInfo{}));
                      });
  }
  // The mask type may have changed, and draw paints according to it.
  setNeedsDisplay();
}

void KXProgressHUD::showImage(std::shared_ptr<ui::Image> image, const std::string& status, double duration) {
  if (indefiniteAnimatedView_) animateIndefiniteView(false);
  // Has to precede the image's setup, because show hides the image view. It uses the dimmed mask;
  // an overlay already visible keeps the mask it has.
  if (!isVisible()) show();
  auto iv = imageView();
  iv->setTintColor(settings().foregroundColor);
  iv->setImage(std::move(image));
  iv->setHidden(false);
  stringLabel()->setText(status);
  updatePosition();
  if (indefiniteAnimatedView_) indefiniteAnimatedView_->removeFromSuperview();
  if (maskType_ == KXProgressHUDMaskTypePassThrough) {
    hudView_->setIsAccessibilityElement(true);
    hudView_->setAccessibilityLabel(status);
  } else {
    setIsAccessibilityElement(true);
    setAccessibilityLabel(status);
  }
  std::weak_ptr<KXProgressHUD> weak = sharedAs<KXProgressHUD>();
  // Replaces a pending timer, so a second image gets its full display time. The weak pointer keeps
  // the timer from holding the view alive.
  setFadeOutTimer(foundation::RunLoop::main().scheduleTimer(duration, false, [weak](foundation::Timer&) {
    if (auto self = weak.lock()) self->dismissHUD();
  }));
}

// The animation blocks hold the view and panel strongly, so both last until the fade ends even if
// the shared slot is emptied meanwhile.
void KXProgressHUD::dismissHUD() {
  auto self = sharedAs<KXProgressHUD>();
  // Read once, so both disappearance notifications carry the same text.
  const auto info = notificationUserInfo();
  foundation::NotificationCenter::defaultCenter().post(KXProgressHUDWillDisappearNotification, {},
                                                       info.value_or(foundation::UserInfo{}));
  // A dismissal ends all outstanding activities, however many shows came before it.
  activityCount_ = 0;
  auto hud = hudView_;
  ui::View::animate(kAnimationDuration, 0,
                    ui::AnimationOption::LayoutSubviews | ui::AnimationOption::AllowUserInteraction,
                    [self, hud] {
                      if (hud) {
                        hud->setTransform(hud->transform().scaled(0.8, 0.8));
                        if (self->isClear()) hud->setAlpha(0);
                      }
                      if (!self->isClear()) self->setAlpha(0);
                    },
                    [self, info](bool) {
                      // If showProgress has brought the view's alpha back to 1 during the fade,
                      // the teardown must not run. The panel's alpha is tested as well because it
                      // is the only one that fades when isClear holds.
                      const bool panelGone = !self->hudView_ || self->hudView_->alpha() == 0;
                      if (!(self->alpha() == 0 || panelGone)) return;
                      self->setAlpha(0);
                      if (self->hudView_) self->hudView_->setAlpha(0);
                      foundation::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(self.get()));
                      if (self->indefiniteAnimatedView_) self->indefiniteAnimatedView_->stopAnimating();
                      if (self->hudView_) self->hudView_->removeFromSuperview();
                      if (self->overlayView_) self->overlayView_->removeFromSuperview();
                      if (self->indefiniteAnimatedView_) self->indefiniteAnimatedView_->removeFromSuperview();
                      self->removeFromSuperview();
                      // Dropping these makes the next showing build them again with the current
                      // settings and look for its window anew.
                      self->hudView_.reset();
                      self->overlayView_.reset();
                      self->indefiniteAnimatedView_.reset();
                      foundation::NotificationCenter::defaultCenter().post(KXProgressHUDDidDisappearNotification, {},
                                                                           info.value_or(foundation::UserInfo{}));
                      if (auto key = ui::Application::shared().keyWindow()) {
                        if (auto root = key->rootViewController()) root->setNeedsStatusBarAppearanceUpdate();
                      }
                    });
}

// Paints the backdrop by mask type: an even half-transparent black or a radial gradient. For other
// types nothing is drawn.
void KXProgressHUD::draw(ui::GraphicsContext& context, const ui::Rect&) {
  const ui::Rect b = bounds();
  if (maskType_ == KXProgressHUDMaskTypeDimmed) {
    context.fillRect(b, ui::Color::black().withAlpha(0.5));
  } else if (maskType_ == KXProgressHUDMaskTypeGradient) {
    cairo_t* cr = context.cairo();
    // The gradient is centred in the area above the keyboard.
    const double cx = b.width() / 2, cy = (b.height() - visibleKeyboardHeight()) / 2;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::min(b.width(), b.height()));
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.75);
    // The radius is the shorter side, so corners can lie outside the circle: at 320 by 568 they
    // are about 326 from the centre against a radius of 320. Padding continues the outer colour
    // there.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // Cairo's context holds its own reference to the source, so this releases only the one from
    // creation; without it each redraw would leak a pattern.
    cairo_pattern_destroy(p);
  }
}
