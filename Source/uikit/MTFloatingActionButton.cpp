/*
 * Runs a round button that opens a menu of options above itself. A tap reaches handleTap(), which
 * asks the veto callback, opens or closes the menu, flips menuOpen_ and then refreshes the badge,
 * whose shown value depends on that flag. The menu lives in a container beside the button in its
 * superview, not inside the button, so the two have to be removed separately. A row tap goes
 * through selectRow() to the delegate and the callback.
 */
#include "Source/uikit/MTFloatingActionButton.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/MTBadgeView.h"
#include "Source/uikit/PopUpCover.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The corner radius is computed from the current size, so the view needs its frame first: 56 by 56
// gives 28.
void applyShadow(ui::View& view, double radius, ui::Size offset) {
  auto layer = view.layer();
  // The buttons are round: the shadow follows the circle, not the square around it.
  layer->setCornerRadius(std::min(view.width(), view.height()) / 2);
  layer->setShadowColor(ui::Color::white(0.2, 1));
  layer->setShadowOpacity(0.5);
  layer->setShadowRadius(radius);
  layer->setShadowOffset(offset);
}

}  // namespace

std::shared_ptr<MTFloatingActionButton> MTFloatingActionButton::create(const ui::Rect& frame,
                                                                       std::shared_ptr<ui::Image> normalImage,
                                                                       std::shared_ptr<ui::Image> pressedImage) {
  auto button = std::make_shared<MTFloatingActionButton>();
  button->setFrame(frame);
  button->setAccessibilityIdentifier("floating_action_button");
  // The "+" picture names nothing by itself.
  button->setAccessibilityLabel(KVLocalizedString("accessibility_actions"));
  const ui::Rect bounds{0, 0, frame.size.width, frame.size.height};
  button->normalImageView_ = std::make_shared<ui::ImageView>(bounds);
  button->normalImageView_->setImage(std::move(normalImage));
  button->pressedImageView_ = std::make_shared<ui::ImageView>(bounds);
  button->pressedImageView_->setImage(std::move(pressedImage));
  // Both pictures lie on top of each other and the pressed one starts invisible; opening and
  // closing cross-fade between them.
  button->pressedImageView_->setAlpha(0);
  button->addSubview(button->normalImageView_);
  button->addSubview(button->pressedImageView_);
  // The button owns its recognizer and the recognizer owns this closure, so a strong pointer here
  // would keep the button alive for good.
  std::weak_ptr<MTFloatingActionButton> weak = button;
  button->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto self = weak.lock()) self->handleTap(&g);
  }));
  // The open menu is a pop-up over the screens: what lies beneath it (a banner) waits.
  PopUpCover::add(button, [weak] {
    auto self = weak.lock();
    return self && self->isMenuOpen();
  });
  return button;
}

void MTFloatingActionButton::setBadgeView(const std::shared_ptr<MTBadgeView>& badge) {
  badgeView_ = badge;
  if (badge) {
    // One badge may be handed from button to button. It leaves its old superview first, and from
    // then on this button's subview list owns it, as badgeView_ is weak.
    badge->removeFromSuperview();
    addSubview(badge);
    const long shown = menuOpen_ ? 0 : badgeValue_;
    badge->setBadgeValue(static_cast<unsigned>(std::max(0L, shown)));
    badge->setHidden(shown <= 0);
  }
}

void MTFloatingActionButton::setBadgeNumbersArray(std::vector<long> numbers) {
  badgeNumbers_ = std::move(numbers);
  for (std::size_t i = 0; i < rowBadges_.size(); ++i) {
    // Rows without a number count as 0. With three rows and the numbers {4, 0}, the first shows 4
    // and the other two badges are hidden.
    const long number = i < badgeNumbers_.size() ? badgeNumbers_[i] : 0;
    rowBadges_[i]->setBadgeValue(static_cast<unsigned>(std::max(0L, number)));
    rowBadges_[i]->setHidden(number <= 0);
  }
}

void MTFloatingActionButton::setBadgeValue(long value) {
  badgeValue_ = value;
  if (auto badge = badgeView()) {
    // The button counts 0 while its menu is open (the rows carry the numbers then); a zero
    // badge is not drawn.
    const long shown = menuOpen_ ? 0 : value;
    // Clamped before the cast, since a negative number would become a huge unsigned one: -1 is
    // stored as 0 and the badge is hidden.
    badge->setBadgeValue(static_cast<unsigned>(std::max(0L, shown)));
    badge->setHidden(shown <= 0);
  }
}

void MTFloatingActionButton::setUpLoweredShadow() {
  applyShadow(*normalImageView_, 1.5, {0, 1});
  applyShadow(*pressedImageView_, 1.5, {0, 1});
}

void MTFloatingActionButton::setUpLiftedShadow() {
  applyShadow(*normalImageView_, 4.5, {2, 4});
  applyShadow(*pressedImageView_, 4.5, {2, 4});
}

void MTFloatingActionButton::handleTap(ui::GestureRecognizer* recognizer) {
  // A false answer stops everything: the menu, the flag, the badge and didHandleTap stay
  // untouched.
  if (shouldHandleTap && !shouldHandleTap(*this)) return;
  if (!menuOpen_) {
    showMenu();
  } else {
    // True only for a tap on the button itself. The background passes a null recognizer, so it
    // closes the menu without choosing anything.
    dismissMenu(recognizer && recognizer->view().get() == this);
  }
  menuOpen_ = !menuOpen_;
  if (menuOpen_) PopUpCover::didOpen();
  // Runs after the flip, as it reads menuOpen_: with a total of 5 the badge goes to 0 on opening
  // and back to 5 on closing.
  setBadgeValue(badgeValue_);
  if (didHandleTap) didHandleTap(*this);
}

void MTFloatingActionButton::buildRows() {
  rows_.clear();
  rowBadges_.clear();
  const bool single = !showMenuForSingleOption && imageNames_.size() == 1;
  // A lone option gets no row; showMenu() puts its picture on the button instead.
  if (single) return;
  const double rightEdge = right();
  std::weak_ptr<MTFloatingActionButton> weak = std::static_pointer_cast<MTFloatingActionButton>(shared_from_this());
  for (std::size_t i = 0; i < imageNames_.size(); ++i) {
    // Rows stack upward from the button's top edge. With the top at 900, row 0 starts at 834 and
    // row 1 at 768.
    const double y = top() - static_cast<double>(i + 1) * kRowHeight;
    auto row = std::make_shared<ui::View>(ui::Rect(rightEdge - 260, y, 260, kRowHeight));
    row->setAccessibilityIdentifier("floating_option_" + imageNames_[i]);
    // The picture sits at x 204 and y 5 in its row. The row ends at the button's right edge, so
    // the 56-wide pictures line up with a button of the same width.
    auto image = std::make_shared<ui::ImageView>(ui::Rect(260 - kSize, (kRowHeight - kSize) / 2, kSize, kSize));
    image->setImage(ui::Image::named(imageNames_[i]));
    // The shadow and the badge reach outside the picture: a 20-wide badge with margin 6 spans x 40
    // to 60 on a picture 56 wide.
    image->setClipsToBounds(false);
    applyShadow(*image, 1.5, {0, 1});
    row->addSubview(image);
    auto title = std::make_shared<ui::Label>(ui::Rect(0, 0, 260 - kSize - 12, kRowHeight));
    title->setText(i < titles_.size() ? titles_[i] : std::string());
    title->setTextAlignment(ui::TextAlignment::Right);
    title->setTextColor(ui::Color::white());
    if (auto font = UIFontRedemption1::MTRegularFontWithSize(15)) title->setFont(*font);
    row->addSubview(title);
    auto badge = MTBadgeView::makeFloatingButtonBadge();
    image->addSubview(badge);
    const long number = i < badgeNumbers_.size() ? badgeNumbers_[i] : 0;
    badge->setBadgeValue(static_cast<unsigned>(std::max(0L, number)));
    badge->setHidden(number <= 0);
    rowBadges_.push_back(badge);
    // Captured by value, so the row goes on reporting its own position after the loop has moved
    // on.
    const long index = static_cast<long>(i);
    row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, index](ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->selectRow(index);
    }));
    rows_.push_back(row);
  }
}

void MTFloatingActionButton::showMenu() {
  auto host = superview();
  if (!host) return;
  menuContainer_ = std::make_shared<ui::View>(host->bounds());
  menuContainer_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  // A press on the background closes the menu, as Escape does: the menu is a pop-up.
  auto dimming = std::make_shared<ui::Control>(host->bounds());
  dimming->setKeyEquivalent(ui::Key::Escape);
  std::weak_ptr<MTFloatingActionButton> weak = std::static_pointer_cast<MTFloatingActionButton>(shared_from_this());
  // The background stays on screen until the closing fade ends. The menuOpen_ test ignores a press
  // in that time, which would otherwise open the menu again.
  dimming->addTarget(
      dimming.get(),
      [weak](ui::Control&) {
        if (auto self = weak.lock(); self && self->menuOpen_) self->handleTap(nullptr);
      },
      ui::ControlEvent::TouchUpInside);
  background_ = dimming;
  // The screens below are dimmed as under the UI kit's popups, so the options stand out.
  background_->setBackgroundColor(ui::Color::white(0, kDimmingAlpha));
  background_->setAlpha(0);
  menuContainer_->addSubview(background_);
  buildRows();
  for (const auto& row : rows_) menuContainer_->addSubview(row);
  // Placed just below the button, so the button stays above the background and can take the tap
  // that closes the menu.
  host->insertSubviewBelow(menuContainer_, sharedAs<ui::View>());
  const bool single = !showMenuForSingleOption && imageNames_.size() == 1;
  if (single) {
    // A subview of the button, so a tap on this picture still counts as a tap on the button.
    singleOptionImageView_ = std::make_shared<ui::ImageView>(pressedImageView_->frame());
    singleOptionImageView_->setImage(ui::Image::named(imageNames_.front()));
    singleOptionImageView_->setAlpha(0);
    addSubview(singleOptionImageView_);
  }
  // The pressed picture starts half a turn round and turns back to upright while the normal one
  // turns away, so the two seem to be one spinning picture.
  pressedImageView_->setTransform(ui::AffineTransform::makeRotation(M_PI));
  auto pressed = pressedImageView_;
  auto normal = normalImageView_;
  auto background = background_;
  auto singleView = singleOptionImageView_;
  ui::View::animate(kAnimationDuration, [pressed, normal, background, singleView, single] {
    background->setAlpha(1);
    normal->setTransform(ui::AffineTransform::makeRotation(-M_PI));
    normal->setAlpha(0);
    pressed->setTransform(ui::AffineTransform());
    pressed->setAlpha(single ? 0 : 1);
    if (singleView) {
      singleView->setTransform(ui::AffineTransform());
      singleView->setAlpha(1);
    }
  });
}

void MTFloatingActionButton::dismissMenu(bool tapOnButton) {
  // Local copies keep the old views alive for the animation, since the members are reset below
  // before it ends. A menu opened meanwhile gets its own container, and the completion removes
  // only the old one.
  auto pressed = pressedImageView_;
  auto normal = normalImageView_;
  auto background = background_;
  auto container = menuContainer_;
  auto singleView = singleOptionImageView_;
  std::weak_ptr<MTFloatingActionButton> weak = std::static_pointer_cast<MTFloatingActionButton>(shared_from_this());
  ui::View::animate(
      kAnimationDuration,
      [pressed, normal, background, singleView] {
        if (background) background->setAlpha(0);
        pressed->setAlpha(0);
        pressed->setTransform(ui::AffineTransform::makeRotation(-M_PI));
        normal->setTransform(ui::AffineTransform());
        normal->setAlpha(1);
        if (singleView) singleView->setAlpha(0);
      },
      [container, singleView, weak](bool) {
        if (container) container->removeFromSuperview();
        if (singleView) singleView->removeFromSuperview();
        // Gone with its dimming (unless opened again meanwhile): what it covered comes back.
        if (auto self = weak.lock(); self && !self->isMenuOpen()) PopUpCover::didClose();
      });
  menuContainer_.reset();
  background_.reset();
  rows_.clear();
  singleOptionImageView_.reset();
  // With a lone option, the second tap on the button is the choice. The delegate hears of it while
  // menuOpen_ is still true, because handleTap() flips the flag after this returns.
  if (singleView && tapOnButton) {
    if (auto delegate = delegate_.lock()) delegate->didSelectMenuOptionAtIndex(0);
  }
}

void MTFloatingActionButton::selectRow(long row) {
  // A veto stops both listeners; otherwise the delegate is told before the callback.
  if (shouldSelectMenuOption && !shouldSelectMenuOption(*this, row)) return;
  if (auto delegate = delegate_.lock()) delegate->didSelectMenuOptionAtIndex(row);
  if (didSelectMenuOption) didSelectMenuOption(*this, row);
}
