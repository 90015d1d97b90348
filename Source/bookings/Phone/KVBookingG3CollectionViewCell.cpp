#include "Source/bookings/Phone/KVBookingG3CollectionViewCell.h"

#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;

std::shared_ptr<KVBookingG3CollectionViewCell> KVBookingG3CollectionViewCell::create(const ui::Rect& frame) {
  auto cell = std::make_shared<KVBookingG3CollectionViewCell>(frame);
  cell->setup();
  return cell;
}

void KVBookingG3CollectionViewCell::buildContent() {
  reservationDateLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(20), C::MTDarkGrayColor());
  cardContentView()->addSubview(reservationDateLabel_);
  auto self = sharedAs<KVBookingG3CollectionViewCell>();
  frontButtons()->declineButton()->addTarget(self, &KVBookingG3CollectionViewCell::declineAction,
                                             ui::ControlEvent::TouchUpInside);
  frontButtons()->acceptButton()->addTarget(self, &KVBookingG3CollectionViewCell::acceptAction,
                                            ui::ControlEvent::TouchUpInside);
  frontButtons()->okButton()->addTarget(self, &KVBookingG3CollectionViewCell::okAction, ui::ControlEvent::TouchUpInside);
}

void KVBookingG3CollectionViewCell::layoutContent(double width, double) {
  reservationDateLabel_->setFrame({52, 66, width - 72, 28});
  oldDateLabel()->setFrame({52, 94, width - 72, 20});
}

void KVBookingG3CollectionViewCell::setupForBooking(const std::shared_ptr<KVBooking>& booking,
                                                    const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate) {
  KVBookingCollectionViewCell::setupForBooking(booking, delegate);
  reservationDateLabel_->setAttributedText(std::nullopt);
  const auto date = booking ? booking->sortingDate() : std::nullopt;
  const std::string text = date ? NSDateAddon::localeDateTimeString(*date) : "";
  if (booking && booking->isCancelled()) {
    ui::TextAttributes attributes;
    attributes.strikethroughStyle = ui::UnderlineStyle::Single;
    reservationDateLabel_->setAttributedText(ui::AttributedString(text, attributes));
  } else {
    reservationDateLabel_->setText(text);
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void KVBookingG3CollectionViewCell::declineAction() {
  if (takeUndoDuringReply()) return;
  trackReplyEvent("REJECT");
  auto delegate = this->delegate();
  if (currentAnimation() != kAnimationNone || !delegate) return;
  if (!delegate->cellDeclineBookingId(*this, bookingId(), kReplyDelay)) {
    showStoredBooking();
    return;
  }
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  animateForDecline([weak](bool) {
    if (auto cell = weak.lock()) cell->showUndoStateAndScheduleDone();
  });
}

void KVBookingG3CollectionViewCell::acceptAction() {
  if (takeUndoDuringReply()) return;
  trackReplyEvent("ACCEPT");
  auto delegate = this->delegate();
  if (currentAnimation() != kAnimationNone || !delegate) return;
  if (!delegate->cellAcceptBookingId(*this, bookingId(), kReplyDelay)) {
    showStoredBooking();
    return;
  }
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  animateForAccept([weak](bool) {
    if (auto cell = weak.lock()) cell->showUndoStateAndScheduleDone();
  });
}

void KVBookingG3CollectionViewCell::okAction() {
  trackReplyEvent("SEEN");
  auto delegate = this->delegate();
  if (currentAnimation() != kAnimationNone || !delegate) return;
  if (!delegate->cellAckBookingId(*this, bookingId(), kAckDelay)) {
    showStoredBooking();
    return;
  }
  animateForDone();
}
