/*
 * Declares a reusable card that keeps just the booking's identifier, not the booking, and reports
 * taps with it. It stands between two sides: its subviews call it through the delegate interfaces
 * it implements, and it calls the screen through a delegate of its own. The screen fills it with
 * setUpWithPendingBooking and sets the date size and top margin separately, since those follow the
 * orientation and not the booking.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/bookings/Module/MTPendingBookingDO.h"
#include "Source/bookings/Tablet/MTBookingPendingCollectionViewCellDelegate.h"
#include "Source/bookings/Tablet/MTPendingActionView.h"
#include "Source/bookings/Tablet/MTPendingBookingDescriptionView.h"
#include "Source/bookings/Tablet/MTPendingBookingTitleView.h"
#include "platform/ui/CollectionView.h"

// The card of a request with one known start: date, status and reply buttons on the left, the
// customer's details on the right.
class MTBookingPendingG3CollectionViewCell : public ui::CollectionViewCell,
                                             public MTPendingActionView::Delegate,
                                             public MTPendingBookingDescriptionViewDelegate {
 public:
  static std::string reuseIdentifier() { return "MTBookingPendingG3CollectionViewCell"; }
  // Gives a card its starting height, through the sizing card. It does not cap
  // cellHeightForPendingBooking, which may return more.
  static double cellMaxHeight() { return 290; }

  explicit MTBookingPendingG3CollectionViewCell(const ui::Rect& frame = {0, 0, 600, 290});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTBookingPendingG3CollectionViewCell> create(const ui::Rect& frame = {0, 0, 600, 290});

  std::shared_ptr<MTBookingPendingCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTBookingPendingCollectionViewCellDelegate>& delegate) { delegate_ = delegate; }
  const std::string& bookingId() const { return bookingId_; }

  void setUpWithPendingBooking(const MTPendingBookingDO& booking);
  // Fills the card as a side effect, so call it on a card kept for measuring or one that is to
  // show this same booking.
  double cellHeightForPendingBooking(const MTPendingBookingDO& booking);
  void setDateFontSize(double size) { titleView_->setTitleFontSize(size); }
  double dateFontSize() const { return titleView_->titleFontSize(); }
  void setDescriptionViewTopMargin(double margin);
  // Read back from the view's frame, so there is no second copy of the margin to keep in step.
  double descriptionViewTopMargin() const { return descriptionView_->frame().y(); }

  // MTPendingActionView::Delegate
  void pendingActionViewDidTapDeclineButton(MTPendingActionView& view) override;
  void pendingActionViewDidTapAcceptAction(MTPendingActionView& view) override;
  void pendingActionViewDidTapAckAction(MTPendingActionView& view) override;
  // MTPendingBookingDescriptionViewDelegate
  void didTapOnPendingBookingDescriptionView(MTPendingBookingDescriptionView& view) override;

  const std::shared_ptr<MTPendingBookingTitleView>& titleView() const { return titleView_; }
  const std::shared_ptr<MTPendingBookingDescriptionView>& descriptionView() const { return descriptionView_; }
  const std::shared_ptr<MTPendingActionView>& actionView() const { return actionView_; }
  const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

 protected:
  void setup();

 private:
  void mt_attachDelegates();
  void mt_beforeAction();

  // Weak, because the screen holds the list that holds the cards. Once the screen is gone
  // delegate() gives null and taps are not passed on.
  std::weak_ptr<MTBookingPendingCollectionViewCellDelegate> delegate_;
  // Replaced at each fill, so a tap on a reused card names the booking it shows now.
  std::string bookingId_;
  std::shared_ptr<MTPendingBookingTitleView> titleView_;
  std::shared_ptr<MTPendingBookingDescriptionView> descriptionView_;
  std::shared_ptr<MTPendingActionView> actionView_;
  std::shared_ptr<ui::Label> errorLabel_;
  // A failure's message or the word that the reply is not kept, under the date.
  bool hasMessage_ = false;
};
