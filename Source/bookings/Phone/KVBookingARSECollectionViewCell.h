#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/bookings/Phone/KVBookingARSEBackView.h"
#include "Source/bookings/Phone/KVBookingCollectionViewCell.h"
#include "Source/uikit/KVSecondaryButton.h"

// The phone card of a tentative request: the proposed days and windows, the customer's answer
// and the deal on the front; it turns over to its back side, where a day and a start time are
// chosen and the request accepted or declined.
class KVBookingARSECollectionViewCell : public KVBookingCollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_bookingARSECollectionCell";
  using KVBookingCollectionViewCell::KVBookingCollectionViewCell;
  static std::shared_ptr<KVBookingARSECollectionViewCell> create(const ui::Rect& frame = {0, 0, 335, 480});

  void prepareForReuse() override;
  void setupForBooking(const std::shared_ptr<KVBooking>& booking,
                       const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate) override;
  void okAction();
  void questionAction();
  void dealAction();
  void flipAction();
  // Turns back to the front at once (reuse) or with the flip (the back side's way back).
  void showFront(bool animated);
  bool doesQuestionFit() const;
  void hidePossibleTimes();
  static std::string formatSlotDate(foundation::Date date);
  static std::string formatSlotTimeWithStartDate(foundation::Date start, foundation::Date end);
  static std::string remove00minutes(const std::string& text);
  void listOfPossibleTimes(const KVBooking& booking);

  // The back side points the reply sequences at its own buttons.
  void useReplyButtons(const std::shared_ptr<KVBookingButtonsView>& buttons) { setReplyButtons(buttons); }
  std::shared_ptr<KVBookingARSEBackView> backView() const { return backView_; }
  bool showsBackSide() const { return backView_ && backView_->superview() != nullptr; }
  const std::shared_ptr<ui::Label>& dateMainLabel() const { return dateMainLabel_; }
  const std::vector<std::shared_ptr<ui::Label>>& dateBlockLabels() const { return dateBlockLabels_; }
  const std::shared_ptr<ui::Label>& questionLabel() const { return questionLabel_; }
  const std::shared_ptr<ui::Label>& answerLabel() const { return answerLabel_; }
  const std::shared_ptr<ui::Label>& showMoreLabel() const { return showMoreLabel_; }
  const std::shared_ptr<KVSecondaryButton>& selectTimeButton() const { return selectTimeButton_; }
  const std::shared_ptr<ui::Button>& questionButton() const { return questionButton_; }
  const std::shared_ptr<ui::Button>& dealButton() const { return dealButton_; }

  void layoutSubviews() override;

 protected:
  void buildContent() override;
  void layoutContent(double width, double height) override;

 private:
  std::shared_ptr<KVFontImageView> questionFontImageView_;
  std::shared_ptr<ui::Label> questionLabel_;
  std::shared_ptr<ui::Label> answerLabel_;
  std::shared_ptr<ui::Label> dateMainLabel_;
  std::vector<std::shared_ptr<ui::Label>> dateBlockLabels_;
  std::shared_ptr<ui::Label> showMoreLabel_;
  std::shared_ptr<KVSecondaryButton> selectTimeButton_;
  std::shared_ptr<ui::Button> questionButton_;
  std::shared_ptr<ui::Button> dealButton_;
  double questionVerticalSpace_ = 0;
  std::shared_ptr<KVBookingARSEBackView> backView_;
};
