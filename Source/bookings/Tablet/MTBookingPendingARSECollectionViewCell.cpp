/*
 * Lets a merchant answer a pending booking by picking a day, then a time, and accepting, or by
 * declining or acknowledging it. The left half holds the title, both pickers, the error text and
 * the action buttons; the right half holds the description. The pickers report back as delegate
 * calls: a day fills the time picker, and a time is stored in selectedTime_ and enables accept.
 * Button taps go on to the cell's delegate with the booking ID. Set the booking ID before the
 * windows, because the stored day is looked up by it.
 */
#include "Source/bookings/Tablet/MTBookingPendingARSECollectionViewCell.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingCardSupport.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Layer.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

MTBookingPendingARSECollectionViewCell::MTBookingPendingARSECollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

// Use this instead of the constructor, which does not build the subviews.
std::shared_ptr<MTBookingPendingARSECollectionViewCell> MTBookingPendingARSECollectionViewCell::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTBookingPendingARSECollectionViewCell>(frame);
  view->setup();
  return view;
}

// Positions come from the initial frame; the resizing masks and layoutSubviews() adapt them later.
// At 600 by 600 the title covers y 1 to 91, the day picker 91 to 171, the time picker 171 to 381
// and the actions 467 to 560.
void MTBookingPendingARSECollectionViewCell::setup() {
  const ui::Rect frame = this->frame();
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  const double half = frame.width() * 0.5;
  const double height = frame.height();
  backgroundBorder_ = MTBookingCardSupport::borderedBackground({0, 0, frame.width(), height}, C::MTKolvaneGreenColor());
  setBackgroundView(backgroundBorder_);

  leftContainerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, half, height});
  leftContainerView_->setBackgroundColor(ui::Color::clear());
  leftContainerView_->setClipsToBounds(true);
  leftContainerView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleRightMargin);
  // One device pixel wide, ending one pixel short of the half's right edge and inset by one pixel
  // at top and bottom.
  auto separator = std::make_shared<ui::View>(ui::Rect{half - 2 * px, px, px, height - 2 * px});
  separator->setBackgroundColor(C::MTLightGrayColor());
  separator->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleHeight);
  leftContainerView_->addSubview(separator);
  rightContainerView_ = std::make_shared<ui::View>(ui::Rect{half, 0, half, height});
  rightContainerView_->setClipsToBounds(true);
  rightContainerView_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleWidth);

  titleView_ = MTPendingBookingTitleView::create(ui::Rect{1, 1, half - 4 * px, 90});
  dayPickerView_ = MTPendingBookingDayPickerView::create(ui::Rect{1, titleView_->bottom(), half - 4 * px, 80});
  timePickerView_ =
      MTPendingBookingTimePickerView::create(ui::Rect{1, dayPickerView_->bottom(), half - 4 * px, 210});
  pendingActionView_ = std::make_shared<MTPendingActionView>(ui::Rect{41, height - 93 - 40, half - 82, 93});
  pendingActionView_->setEnableAcceptButton(false);
  pendingActionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleLeftMargin | A::FlexibleRightMargin |
                                          A::FlexibleTopMargin);
  const auto errorFont = MTBookingStyle::light(18);
  // Three lines: the longest reply error reads whole on the narrowest card.
  const double e = std::ceil(3 * errorFont.lineHeight());
  // Placed upwards from the buttons, with its bottom edge 3 points above them.
  errorLabel_ = MTBookingStyle::label({40, pendingActionView_->frame().y() - 3 - e, half - 80, e}, errorFont,
                                      C::MTRedColor(), ui::TextAlignment::Left, 3);
  errorLabel_->setHidden(true);
  errorLabel_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleTopMargin);
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{titleView_, dayPickerView_, timePickerView_,
                                                                          pendingActionView_, errorLabel_}) {
    leftContainerView_->addSubview(view);
  }
  descriptionView_ = MTPendingBookingDescriptionView::create(ui::Rect{37, 36, half - 1 - 37, height - 40 - 36});
  descriptionView_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleWidth | A::FlexibleHeight);
  rightContainerView_->addSubview(descriptionView_);
  contentView()->addSubview(leftContainerView_);
  contentView()->addSubview(rightContainerView_);
}

// Can be called repeatedly: the new delegate is stored, while the subviews take this cell as their
// delegate only if they have none.
void MTBookingPendingARSECollectionViewCell::setDelegate(
    const std::shared_ptr<MTBookingPendingCollectionViewCellDelegate>& delegate) {
  delegate_ = delegate;
  auto self = sharedAs<MTBookingPendingARSECollectionViewCell>();
  if (!self) return;
  if (!pendingActionView_->delegate()) pendingActionView_->setDelegate(self);
  if (!descriptionView_->delegate()) descriptionView_->setDelegate(self);
  if (!dayPickerView_->delegate()) dayPickerView_->setDelegate(self);
  if (!timePickerView_->delegate()) timePickerView_->setDelegate(self);
}

// Setting the same ID again keeps the picked time and the button state.
void MTBookingPendingARSECollectionViewCell::setBookingID(const std::string& bookingID) {
  if (bookingID != bookingID_) {
    // A time picked for one booking is never reported for another.
    selectedTime_.reset();
    pendingActionView_->setEnableAcceptButton(false);
  }
  bookingID_ = bookingID;
  dayPickerView_->setBookingID(bookingID);
  timePickerView_->setBookingID(bookingID);
}

// Chooses which times to offer: those of the stored day if its index still fits, else those of the
// only window, else none. With two windows and a stored item 2 the index is out of range, so no
// times are offered until a day is picked.
void MTBookingPendingARSECollectionViewCell::setBookingWindows(const std::vector<MTPossibleTimeDO>& windows) {
  bookingWindows_ = windows;
  const auto stored = MTArseCellStateMaintainer::sharedStateMaintainer().selectedDayPickerIndexPathWithCellIdentifier(
      bookingID_);
  // The pickers get the windows first, so that a stored time shown again finds its day.
  dayPickerView_->setBookingWindows(windows);
  timePickerView_->setBookingWindows(windows);
  if (stored && stored->item() >= 0 && static_cast<std::size_t>(stored->item()) < windows.size()) {
    timePickerView_->setSelectableTimeSlots(windows[static_cast<std::size_t>(stored->item())].times);
  } else if (windows.size() == 1) {
    timePickerView_->setSelectableTimeSlots(windows.front().times);
  } else {
    timePickerView_->setSelectableTimeSlots(std::nullopt);
  }
  setNeedsLayout();
}

void MTBookingPendingARSECollectionViewCell::setBookingStatus(std::uint64_t status) {
  // Capped, not truncated: 4294967296 becomes 4294967295, where a plain cast would give 0, which
  // here counts as no status.
  titleView_->setBookingStatus(static_cast<std::uint32_t>(std::min<std::uint64_t>(status, 0xffffffffu)));
  backgroundBorder_->layer()->setBorderColor(MTBookingCardSupport::statusColor(status));
  // The action view needs both statuses, so whichever of the two setters runs second shows them
  // and their order does not matter.
  if (status != 0 && pendingStatus_ != 0) pendingActionView_->showStatus(status, pendingStatus_);
}

void MTBookingPendingARSECollectionViewCell::setPendingStatus(std::uint64_t status) {
  pendingStatus_ = status;
  const auto bookingStatus = titleView_->bookingStatus();
  if (status != 0 && bookingStatus != 0) pendingActionView_->showStatus(bookingStatus, status);
}

void MTBookingPendingARSECollectionViewCell::setPreviousDateString(const std::optional<std::string>& text) {
  // Colour and size are set only for real text; a missing or empty text is still passed on below,
  // so it replaces an older one.
  if (text && !text->empty()) {
    titleView_->setPreviousDateStringColor(C::MTDarkGrayColor());
    titleView_->setPreviousDateStringFontSize(24);
  }
  titleView_->setPreviousDateString(text);
}

void MTBookingPendingARSECollectionViewCell::setGroupSize(const std::optional<std::uint64_t>& groupSize) {
  groupSize_ = groupSize;
  descriptionView_->setPartyString(groupSize ? std::optional<std::string>(MTBookingCardSupport::partyString(*groupSize))
                                             : std::nullopt);
}

void MTBookingPendingARSECollectionViewCell::setQuestions(const std::vector<std::optional<std::string>>& questions,
                                                          const std::vector<std::optional<std::string>>& answers) {
  // Clears what an earlier booking left, since the loop only appends.
  descriptionView_->setQuestion(std::nullopt, std::nullopt);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // Answers may be fewer: with three questions and two answers the third is added without one.
    // Extra answers are ignored.
    descriptionView_->appendQuestion(questions[i], i < answers.size() ? answers[i] : std::nullopt);
  }
}

void MTBookingPendingARSECollectionViewCell::setErrorMessage(const std::optional<std::string>& message) {
  if (!message) {
    errorLabel_->setText("");
    errorLabel_->setHidden(true);
    return;
  }
  errorLabel_->setText(*message);
  // Set again because showReplyNotKept() turns the same label dark gray.
  errorLabel_->setTextColor(C::MTRedColor());
  errorLabel_->setHidden(false);
}

void MTBookingPendingARSECollectionViewCell::showProcessing() { pendingActionView_->showProcessingMessage(); }

// Borrows the error label for a gray notice beside the processing message; it stays until
// setErrorMessage() overwrites or clears it.
void MTBookingPendingARSECollectionViewCell::showReplyNotKept() {
  pendingActionView_->showProcessingMessage();
  errorLabel_->setText(KVLocalizedString("bookings_reply_not_kept"));
  errorLabel_->setTextColor(C::MTDarkGrayColor());
  errorLabel_->setHidden(false);
}

// The largest number of times in one window, 0 without windows. Sizing by the fullest day keeps
// the height the same whichever day is picked.
long MTBookingPendingARSECollectionViewCell::mt_maxNumberOfTimeSlots() const {
  std::size_t most = 0;
  for (const auto& window : bookingWindows_) most = std::max(most, window.times.size());
  return static_cast<long>(most);
}

// The taller half decides. The left needs the time picker's y, its slots, a gap of 10, the
// buttons' 93 and a margin of 40: with y 171 that is 314 plus the slots. The right needs the
// description's minimum plus 76.
double MTBookingPendingARSECollectionViewCell::cellHeightForWidth(double width) {
  const double a = descriptionView_->minimumHeight() + 36 + 40;
  double b = timePickerView_->frame().y() +
             MTPendingBookingTimePickerView::heightForWidth(std::round(width * 0.5), mt_maxNumberOfTimeSlots()) + 10 +
             93 + 40;
  // An error needs room for its label and the 3-point gap above the buttons.
  if (!errorMessage().empty()) b += errorLabel_->frame().height() + 3;
  return std::max(a, b);
}

void MTBookingPendingARSECollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const double height = frame().height();
  leftContainerView_->setHeight(height);
  rightContainerView_->setHeight(height);
  // This height follows the booking windows, which is why setBookingWindows() asks for a new
  // layout.
  timePickerView_->setHeight(
      MTPendingBookingTimePickerView::heightForWidth(frame().width() * 0.5, mt_maxNumberOfTimeSlots()));
}

void MTBookingPendingARSECollectionViewCell::pendingDayPickerView(MTPendingBookingDayPickerView&, foundation::Date,
                                                                  ui::IndexPath indexPath) {
  // A negative item becomes a huge index here and fails the bounds check below, which leaves the
  // offered times as they are.
  const auto index = static_cast<std::size_t>(indexPath.item());
  pendingActionView_->setEnableAcceptButton(false);
  // The time belonged to the day picked before, so accepting needs a new pick.
  selectedTime_.reset();
  if (index < bookingWindows_.size()) timePickerView_->setSelectableTimeSlots(bookingWindows_[index].times);
  setNeedsLayout();
}

void MTBookingPendingARSECollectionViewCell::pendingTimePickerView(MTPendingBookingTimePickerView&,
                                                                   foundation::Date time, ui::IndexPath) {
  selectedTime_ = time;
  pendingActionView_->setEnableAcceptButton(true);
}

// Called before the delegate, so that an error the delegate sets during its call is not cleared
// afterwards.
void MTBookingPendingARSECollectionViewCell::mt_beforeAction() {
  setErrorMessage(std::nullopt);
  pendingActionView_->showProcessingMessage();
}

void MTBookingPendingARSECollectionViewCell::pendingActionViewDidTapDeclineButton(MTPendingActionView&) {
  mt_beforeAction();
  if (auto delegate = this->delegate()) delegate->didTapDeclineActionForBooking(bookingID_);
  selectedTime_.reset();
  pendingActionView_->setEnableAcceptButton(false);
}

void MTBookingPendingARSECollectionViewCell::pendingActionViewDidTapAcceptAction(MTPendingActionView&) {
  // Accept needs a time; the button is disabled without one, so this is a guard only.
  if (!selectedTime_) return;
  // Copied so that the delegate gets the picked time even if selectedTime_ is reset while it runs,
  // as setBookingID() can do.
  const auto time = selectedTime_;
  mt_beforeAction();
  if (auto delegate = this->delegate()) delegate->didTapAcceptActionForBooking(bookingID_, time);
  selectedTime_.reset();
  pendingActionView_->setEnableAcceptButton(false);
}

// Acknowledging passes no time, so it works without a pick, but it still drops one that was made.
void MTBookingPendingARSECollectionViewCell::pendingActionViewDidTapAckAction(MTPendingActionView&) {
  mt_beforeAction();
  if (auto delegate = this->delegate()) delegate->didTapAckActionForBooking(bookingID_);
  selectedTime_.reset();
  pendingActionView_->setEnableAcceptButton(false);
}

// Leaves the picked time and the buttons as they are.
void MTBookingPendingARSECollectionViewCell::didTapOnPendingBookingDescriptionView(MTPendingBookingDescriptionView&) {
  if (auto delegate = this->delegate()) delegate->didTapDescriptionViewForBooking(bookingID_);
}
