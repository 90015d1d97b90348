/*
 * Builds a centred white panel on top of the popup's own view and fills it once, from the booking
 * given at construction. loadView makes the panel, a scroll view above a 60-point close button,
 * and the description view inside the scroll view. The texts go in first and only then is the
 * description asked to expand, because its full height decides how far the panel scrolls. The
 * close button and the Escape key both end in didTapCloseButton.
 */
#include "Source/bookings/Tablet/MTBookingPendingDescriptionViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTBookingCardSupport.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

void MTBookingPendingDescriptionViewController::loadView() {
  MTPopupViewController::loadView();
  auto root = view();
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  const auto bounds = root->bounds();
  // Rounding keeps the panel on whole points: in bounds of 1024 by 768 the halves 239.5 and 71.5
  // become 240 and 72. The four flexible margins keep it centred when the root view is resized.
  contentView_ = std::make_shared<ui::View>(
      ui::Rect{std::round((bounds.width() - 545) / 2), std::round((bounds.height() - 625) / 2), 545, 625});
  contentView_->setBackgroundColor(ui::Color::white());
  contentView_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleRightMargin | A::FlexibleTopMargin |
                                    A::FlexibleBottomMargin);
  root->addSubview(contentView_);
  const double width = contentView_->frame().width();
  const double height = contentView_->frame().height();
  auto separator = std::make_shared<ui::View>(ui::Rect{0, height - 60 - px, width, px});
  separator->setBackgroundColor(C::MTLightGrayColor());
  separator->setAutoresizingMask(A::FlexibleWidth | A::FlexibleTopMargin);
  contentView_->addSubview(separator);

  scrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, width, height - 60});
  scrollView_->setScrollEnabled(true);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setContentSize({width, height});
  scrollView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  contentView_->addSubview(scrollView_);

  // The button starts where the scroll view ends, so the two share the panel's height: 565 points
  // of text and 60 of button.
  closeButton_ = ui::Button::create(ui::ButtonType::Custom, {0, scrollView_->frame().maxY(), width, 60});
  closeButton_->titleLabel()->setFont(MTBookingStyle::regular(24));
  closeButton_->setTitle(KVLocalizedString("payments_signature_close"));
  closeButton_->setTitleColor(C::MTDarkGrayColor());
  closeButton_->setTitleColor(C::MTLightGrayColor(), ui::ControlState::Highlighted);
  closeButton_->setTitleColor(C::MTLightGrayColor(), ui::ControlState::Selected);
  closeButton_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleTopMargin);
  closeButton_->setAccessibilityIdentifier("booking_description_close");
  // The button belongs to this controller, so a strong pointer in its handler would form a cycle
  // and keep both alive.
  std::weak_ptr<MTBookingPendingDescriptionViewController> weak =
      sharedAs<MTBookingPendingDescriptionViewController>();
  closeButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapCloseButton();
      },
      ui::ControlEvent::TouchUpInside);
  contentView_->addSubview(closeButton_);

  const auto scroll = scrollView_->frame();
  descriptionView_ = MTPendingBookingDescriptionView::create(ui::Rect{20, 51, scroll.width() - 40, scroll.height()});
  scrollView_->addSubview(descriptionView_);

  descriptionView_->setNameString(booking_.formattedName);
  descriptionView_->setPhoneString(booking_.phone);
  descriptionView_->setTitleString(booking_.title);
  // Party size and question are added just for bookings that have them. The view is new here, so
  // there is nothing old to clear.
  if (booking_.isGroup()) descriptionView_->setPartyString(MTBookingCardSupport::partyString(booking_.groupSize));
  if (booking_.isQuestionAvailable()) descriptionView_->appendQuestion(booking_.question, booking_.answer);
  // Expanding must follow the last text, as the height depends on them all. The 51 is the
  // description's top offset: an expanded height of 700 gives 751 to scroll, while 300 gives 351
  // and is raised to the 565 of the scroll view.
  const double content = std::max(descriptionView_->expandView() + 51, scroll.height());
  scrollView_->setContentSize({scroll.width(), content});
  descriptionView_->setHeight(content);
}

void MTBookingPendingDescriptionViewController::didTapCloseButton() { dismissSubview(true); }

bool MTBookingPendingDescriptionViewController::escapePressed() {
  // Returning false leaves the key unhandled: the panel must be loaded, in a window and have an
  // enabled close button. The loaded check comes first, so view() is not called on a screen that
  // has none yet.
  if (!isViewLoaded() || !view()->window() || !closeButton_ || !closeButton_->isEnabled()) return false;
  didTapCloseButton();
  return true;
}
