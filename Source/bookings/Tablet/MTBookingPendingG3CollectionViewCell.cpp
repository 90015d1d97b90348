/*
 * Lays out a two-column card and refills it for whichever booking the list hands it. A fill writes
 * the texts, buttons, border colour and message, and clears what the last booking may have left.
 * The same fill serves measuring: cellHeightForPendingBooking runs it and then reads the height
 * the parts need. Taps come back through the subviews' delegates, switch the card to progress, and
 * go on to the screen with the stored booking identifier.
 */
#include "Source/bookings/Tablet/MTBookingPendingG3CollectionViewCell.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTBookingCardSupport.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

MTBookingPendingG3CollectionViewCell::MTBookingPendingG3CollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTBookingPendingG3CollectionViewCell> MTBookingPendingG3CollectionViewCell::create(const ui::Rect& frame) {
  // The subviews are added after make_shared has returned, as the constructor runs before a shared
  // owner exists.
  auto view = std::make_shared<MTBookingPendingG3CollectionViewCell>(frame);
  view->setup();
  return view;
}

void MTBookingPendingG3CollectionViewCell::setup() {
  const ui::Rect frame = this->frame();
  const double width = frame.width();
  const double half = width * 0.5;
  const double height = frame.height();
  auto content = contentView();
  titleView_ = MTPendingBookingTitleView::create(ui::Rect{1, 1, half - 2, 95});
  titleView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleRightMargin);
  const auto errorFont = MTBookingStyle::light(18);
  // Three lines: the longest reply error reads whole on the narrowest card.
  errorLabel_ = MTBookingStyle::label({40, 98, half - 80, std::ceil(3 * errorFont.lineHeight())}, errorFont,
                                      C::MTRedColor(), ui::TextAlignment::Left, 3);
  errorLabel_->setHidden(true);
  errorLabel_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleRightMargin);
  // The buttons hang from the bottom edge: 93 high with 40 below them, so at a height of 290 they
  // span 157 to 250. The flexible top margin keeps those 40 points when the card grows.
  actionView_ = std::make_shared<MTPendingActionView>(ui::Rect{41, height - 93 - 40, half - 82, 93});
  actionView_->setAlignButtonsToLeft(true);
  actionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleRightMargin | A::FlexibleTopMargin);
  // The right column stops one point short of the edge: for a width of 600 it spans 300 to 599.
  descriptionView_ = MTPendingBookingDescriptionView::create(ui::Rect{half, 1, half - 1, height - 40});
  descriptionView_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleWidth | A::FlexibleHeight);
  content->addSubview(titleView_);
  content->addSubview(errorLabel_);
  content->addSubview(actionView_);
  content->addSubview(descriptionView_);
}

// Runs at each fill, but sets a delegate only where there is none, so refilling a reused card does
// not attach it again.
void MTBookingPendingG3CollectionViewCell::mt_attachDelegates() {
  if (!actionView_->delegate()) actionView_->setDelegate(sharedAs<MTBookingPendingG3CollectionViewCell>());
  if (!descriptionView_->delegate()) descriptionView_->setDelegate(sharedAs<MTBookingPendingG3CollectionViewCell>());
}

void MTBookingPendingG3CollectionViewCell::setUpWithPendingBooking(const MTPendingBookingDO& booking) {
  mt_attachDelegates();
  bookingId_ = booking.identifier;
  descriptionView_->setNameString(booking.formattedName);
  descriptionView_->setPhoneString(booking.phone);
  descriptionView_->setTitleString(booking.title);
  // An empty value is written for a booking that is no group, so a reused card drops the former
  // party size.
  descriptionView_->setPartyString(booking.isGroup() ? std::optional<std::string>(
                                                           MTBookingCardSupport::partyString(booking.groupSize))
                                                     : std::nullopt);
  actionView_->showStatus(booking.status, booking.pendingStatus);
  // Comes after showStatus, so that progress has the last word over the buttons chosen for the
  // status.
  if (booking.replying) actionView_->showProcessingMessage();
  titleView_->setDateString(booking.formattedDate);
  // The title view takes 32 bits. Capping first turns 4294967296 into 4294967295, where a bare
  // cast would wrap it to 0.
  titleView_->setBookingStatus(static_cast<std::uint32_t>(std::min<std::uint64_t>(booking.status, 0xffffffffu)));
  if (booking.formattedPreviousDate && !booking.formattedPreviousDate->empty()) {
    titleView_->setPreviousDateString(booking.formattedPreviousDate);
  } else if (booking.status == MTBookingStatusUserDeclined) {
    // A reused card may still show another request's former date.
    titleView_->setPreviousDateString(std::nullopt);
    titleView_->setDateString(booking.formattedDate, true);
  } else {
    titleView_->setPreviousDateString(std::nullopt);
  }
  const ui::Rect bounds{0, 0, frame().width(), frame().height()};
  setBackgroundView(MTBookingCardSupport::borderedBackground(bounds, MTBookingCardSupport::statusColor(booking.status)));
  // Remembered for cellHeightForPendingBooking, which then makes room for the label. When both
  // causes are present, the branch below lets the unkept reply win over the error.
  hasMessage_ = booking.error.has_value() || booking.replyNotKept;
  if (booking.replyNotKept) {
    // Still on its way: the card keeps its progress and says the reply is not kept here.
    actionView_->showProcessingMessage();
    errorLabel_->setText(KVLocalizedString("bookings_reply_not_kept"));
    errorLabel_->setTextColor(C::MTDarkGrayColor());
    errorLabel_->setHidden(false);
  } else if (booking.error) {
    errorLabel_->setText(booking.error->suggestedMessage().value_or(""));
    errorLabel_->setTextColor(C::MTRedColor());
    errorLabel_->setHidden(false);
  } else {
    errorLabel_->setHidden(true);
  }
}

double MTBookingPendingG3CollectionViewCell::cellHeightForPendingBooking(const MTPendingBookingDO& booking) {
  // Measuring overwrites the card's contents. The top margin is not part of the fill, so it must
  // be set before this call.
  setUpWithPendingBooking(booking);
  const double height = descriptionViewTopMargin() + descriptionView_->minimumHeight() + 40;
  // 231 is the label's top 98 plus the buttons' 93 and the 40 below them. With a label 66 high the
  // least is 300: the buttons then start at 167, 3 points under the label's end at 164.
  const double least = hasMessage_ ? 231 + errorLabel_->frame().height() + 3 : 231;
  return std::max(height, least);
}

void MTBookingPendingG3CollectionViewCell::setDescriptionViewTopMargin(double margin) {
  if (descriptionView_->frame().y() == margin) return;
  descriptionView_->setTop(margin);
  // Moving the top alone would shift the bottom edge too, so the height is set again to end 40
  // points above the card's bottom: 290 high with a margin of 49 gives 201.
  descriptionView_->setHeight(contentView()->frame().height() - 40 - margin);
}

void MTBookingPendingG3CollectionViewCell::mt_beforeAction() {
  // Runs before the delegate is told, so whatever the delegate changes on this card in response is
  // not overwritten by the progress.
  errorLabel_->setHidden(true);
  actionView_->showProcessingMessage();
}

void MTBookingPendingG3CollectionViewCell::pendingActionViewDidTapDeclineButton(MTPendingActionView&) {
  mt_beforeAction();
  if (auto delegate = this->delegate()) delegate->didTapDeclineActionForBooking(bookingId_);
}

void MTBookingPendingG3CollectionViewCell::pendingActionViewDidTapAcceptAction(MTPendingActionView&) {
  mt_beforeAction();
  // No date goes along, since this card offers no times to pick from.
  if (auto delegate = this->delegate()) delegate->didTapAcceptActionForBooking(bookingId_, std::nullopt);
}

void MTBookingPendingG3CollectionViewCell::pendingActionViewDidTapAckAction(MTPendingActionView&) {
  mt_beforeAction();
  if (auto delegate = this->delegate()) delegate->didTapAckActionForBooking(bookingId_);
}

void MTBookingPendingG3CollectionViewCell::didTapOnPendingBookingDescriptionView(MTPendingBookingDescriptionView&) {
  if (auto delegate = this->delegate()) delegate->didTapDescriptionViewForBooking(bookingId_);
}
