#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTPossibleTimeDO.h"
#include "Source/bookings/Tablet/MTBookingPendingCollectionViewCellDelegate.h"
#include "Source/bookings/Tablet/MTPendingActionView.h"
#include "Source/bookings/Tablet/MTPendingBookingDayPickerView.h"
#include "Source/bookings/Tablet/MTPendingBookingDescriptionView.h"
#include "Source/bookings/Tablet/MTPendingBookingTimePickerView.h"
#include "Source/bookings/Tablet/MTPendingBookingTitleView.h"
#include "platform/ui/CollectionView.h"

// The card of a tentative request: a title, the proposed days and the start times of the picked
// day on the left, the customer's details on the right. Accept stays disabled until a time is
// picked (or a stored pick is shown again) for this very booking: a card filled for another
// booking, or one whose reply was just sent, starts without a time.
class MTBookingPendingARSECollectionViewCell : public ui::CollectionViewCell,
                                               public MTPendingBookingTimePickerViewDelegate,
                                               public MTPendingBookingDayPickerViewDelegate,
                                               public MTPendingActionView::Delegate,
                                               public MTPendingBookingDescriptionViewDelegate {
 public:
  static std::string reuseIdentifier() { return "MTBookingPendingARSECollectionViewCell"; }
  static double cellMaxHeight() { return 540; }

  explicit MTBookingPendingARSECollectionViewCell(const ui::Rect& frame = {0, 0, 600, 540});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTBookingPendingARSECollectionViewCell> create(const ui::Rect& frame = {0, 0, 600, 540});

  std::shared_ptr<MTBookingPendingCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTBookingPendingCollectionViewCellDelegate>& delegate);

  void setBookingID(const std::string& bookingID);
  const std::string& bookingID() const { return bookingID_; }
  void setBookingWindows(const std::vector<MTPossibleTimeDO>& windows);
  void setBookingStatus(std::uint64_t status);
  void setPendingStatus(std::uint64_t status);
  void setPreviousDateString(const std::optional<std::string>& text);
  void setDateString(const std::optional<std::string>& text) { titleView_->setDateString(text); }
  void setTitleString(const std::optional<std::string>& text) { titleView_->setTitleString(text); }
  void setNameString(const std::optional<std::string>& text) { descriptionView_->setNameString(text); }
  void setPhoneString(const std::optional<std::string>& text) { descriptionView_->setPhoneString(text); }
  void setBookingTitleString(const std::optional<std::string>& text) { descriptionView_->setTitleString(text); }
  void setGroupSize(const std::optional<std::uint64_t>& groupSize);
  void setQuestions(const std::vector<std::optional<std::string>>& questions,
                    const std::vector<std::optional<std::string>>& answers);
  void setErrorMessage(const std::optional<std::string>& message);
  // The reply on its way could not be kept on this device: the card keeps its progress and says
  // so where a failure's message goes. The next setErrorMessage replaces it.
  void showReplyNotKept();
  // A reply is on its way: progress instead of the buttons.
  void showProcessing();
  std::string errorMessage() const { return errorLabel_->text(); }
  double cellHeightForWidth(double width);
  const std::optional<foundation::Date>& selectedTime() const { return selectedTime_; }

  // Picker, action and description callbacks.
  void pendingTimePickerView(MTPendingBookingTimePickerView& picker, foundation::Date time,
                             ui::IndexPath indexPath) override;
  void pendingDayPickerView(MTPendingBookingDayPickerView& picker, foundation::Date day,
                            ui::IndexPath indexPath) override;
  void pendingActionViewDidTapDeclineButton(MTPendingActionView& view) override;
  void pendingActionViewDidTapAcceptAction(MTPendingActionView& view) override;
  void pendingActionViewDidTapAckAction(MTPendingActionView& view) override;
  void didTapOnPendingBookingDescriptionView(MTPendingBookingDescriptionView& view) override;

  void layoutSubviews() override;

  const std::shared_ptr<MTPendingBookingTitleView>& titleView() const { return titleView_; }
  const std::shared_ptr<MTPendingBookingDayPickerView>& dayPickerView() const { return dayPickerView_; }
  const std::shared_ptr<MTPendingBookingTimePickerView>& timePickerView() const { return timePickerView_; }
  const std::shared_ptr<MTPendingActionView>& pendingActionView() const { return pendingActionView_; }
  const std::shared_ptr<MTPendingBookingDescriptionView>& descriptionView() const { return descriptionView_; }
  const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

 protected:
  void setup();

 private:
  long mt_maxNumberOfTimeSlots() const;
  void mt_beforeAction();

  std::weak_ptr<MTBookingPendingCollectionViewCellDelegate> delegate_;
  std::string bookingID_;
  std::vector<MTPossibleTimeDO> bookingWindows_;
  std::uint64_t pendingStatus_ = 0;
  std::optional<std::uint64_t> groupSize_;
  std::optional<foundation::Date> selectedTime_;
  std::shared_ptr<ui::View> backgroundBorder_;
  std::shared_ptr<ui::View> leftContainerView_;
  std::shared_ptr<ui::View> rightContainerView_;
  std::shared_ptr<MTPendingBookingTitleView> titleView_;
  std::shared_ptr<MTPendingBookingDayPickerView> dayPickerView_;
  std::shared_ptr<MTPendingBookingTimePickerView> timePickerView_;
  std::shared_ptr<MTPendingActionView> pendingActionView_;
  std::shared_ptr<MTPendingBookingDescriptionView> descriptionView_;
  std::shared_ptr<ui::Label> errorLabel_;
};
