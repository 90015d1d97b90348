/*
 * Lays out a status word with one main label below it, which shows either a centred title or a
 * left-aligned date. Whichever of setTitleString and setDateString was called last decides the
 * text, alignment and frame of that label. A former date, when there is one, takes the place
 * directly under the status and pushes the date below itself. The frames are computed from the
 * status label and the font sizes, so the status label has to exist first.
 */
#include "Source/bookings/Tablet/MTPendingBookingTitleView.h"

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

MTPendingBookingTitleView::MTPendingBookingTitleView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MTPendingBookingTitleView> MTPendingBookingTitleView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTPendingBookingTitleView>(frame);
  view->setup();
  return view;
}

void MTPendingBookingTitleView::setup() {
  const ui::Rect frame = this->frame();
  setBackgroundColor(ui::Color::white());
  setAutoresizingMask(A::FlexibleWidth);
  const double width = frame.width();
  statusLabel_ = MTBookingStyle::label({20, 10, width - 40, 30}, MTBookingStyle::semiBold(15), C::MTKolvaneGreenColor());
  statusLabel_->setAutoresizingMask(A::FlexibleWidth);
  addSubview(statusLabel_);
  // Gives the status label its first text and colour; the label must already be made, as
  // setBookingStatus writes to it.
  setBookingStatus(0);
  titleLabel_ = MTBookingStyle::label(mt_titleFrame(), MTBookingStyle::light(24), C::MTDarkGrayColor());
  titleLabel_->setAutoresizingMask(A::FlexibleWidth);
  addSubview(titleLabel_);
  previousDateLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(16), C::MTMediumGrayColor());
  // Set after the label is made because the frame's height comes from the label's font.
  previousDateLabel_->setFrame(mt_topDateFrameForLabel(*previousDateLabel_));
  // Collapsed and hidden until a former date arrives, so the label takes up no room.
  previousDateLabel_->setHeight(0);
  previousDateLabel_->setAutoresizingMask(A::FlexibleWidth);
  previousDateLabel_->setHidden(true);
  addSubview(previousDateLabel_);
}

// Starts 10 points above the status label's bottom, so the two frames overlap. At a view width of
// 400 the status frame is (20, 10, 360, 30) and the title frame (20, 30, 360, 30).
ui::Rect MTPendingBookingTitleView::mt_titleFrame() const {
  const auto status = statusLabel_->frame();
  return {status.x(), status.maxY() - 10, status.width(), 30};
}

// The first date line, right under the status: at a width of 400 and a 24 point font it is (41,
// 40, 319, 24).
ui::Rect MTPendingBookingTitleView::mt_topDateFrameForLabel(const ui::Label& label) const {
  const auto status = statusLabel_->frame();
  return {41, status.maxY(), status.width() - 41, label.font().pointSize()};
}

// The second date line begins where the former date ends, so previousDateLabel_ must be placed
// first. A former date at 16 points spans 40 to 56 and puts this line at 56.
ui::Rect MTPendingBookingTitleView::mt_bottomDateFrameForLabel(const ui::Label& label) const {
  const auto status = statusLabel_->frame();
  return {41, previousDateLabel_->frame().maxY(), status.width() - 41, label.font().pointSize()};
}

void MTPendingBookingTitleView::setBookingStatus(std::uint32_t status) {
  bookingStatus_ = status;
  // The key and colour set here hold for 0 and for any status the switch does not name; 5 changes
  // the word but keeps the green.
  const char* key = "bookings_status_new";
  ui::Color color = C::MTKolvaneGreenColor();
  switch (status) {
    case 1: key = "bookings_status_urgent"; color = C::MTRedColor(); break;
    case 3: key = "bookings_status_cancelled"; color = C::MTMediumGrayColor(); break;
    case 4: key = "bookings_status_confirmed"; color = C::MTMediumGrayColor(); break;
    case 5: key = "bookings_status_rescheduled"; break;
    default: break;
  }
  statusLabel_->setText(MTBookingStyle::upper(KVLocalizedString(key)));
  statusLabel_->setTextColor(color);
}

void MTPendingBookingTitleView::setTitleString(const std::optional<std::string>& title) {
  titleString_ = title;
  // Drops the attributed text that a struck-through date may have left, before the plain text is
  // set.
  titleLabel_->setAttributedText(std::nullopt);
  titleLabel_->setText(title.value_or(""));
  // The label may have shown a date before, so both the alignment and the frame are put back to
  // those of a title.
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setFrame(mt_titleFrame());
}

// Decides by the stored former date, so the result is the same whether the date or the former date
// was set first.
void MTPendingBookingTitleView::mt_placeDate() {
  titleLabel_->setFrame(mt_hasPreviousDate() ? mt_bottomDateFrameForLabel(*titleLabel_)
                                             : mt_topDateFrameForLabel(*titleLabel_));
}

void MTPendingBookingTitleView::setDateString(const std::optional<std::string>& date, bool strikeThrough) {
  dateString_ = date;
  if (strikeThrough) {
    ui::TextAttributes attributes;
    attributes.strikethroughStyle = ui::UnderlineStyle::Single;
    // The strike-through is part of the text itself, so a missing date becomes an empty attributed
    // string.
    titleLabel_->setAttributedText(ui::AttributedString(date.value_or(""), attributes));
  } else {
    titleLabel_->setAttributedText(std::nullopt);
    titleLabel_->setText(date.value_or(""));
  }
  titleLabel_->setTextAlignment(ui::TextAlignment::Left);
  mt_placeDate();
}

void MTPendingBookingTitleView::setPreviousDateString(const std::optional<std::string>& previous) {
  previousDateString_ = previous;
  // Reads the member assigned just above, which is why previous can be dereferenced inside this
  // branch.
  if (mt_hasPreviousDate()) {
    previousDateLabel_->setHidden(false);
    ui::TextAttributes attributes;
    attributes.strikethroughStyle = ui::UnderlineStyle::Single;
    previousDateLabel_->setAttributedText(ui::AttributedString(*previous, attributes));
    // Placed before the main label, whose new top is read from this label's bottom.
    previousDateLabel_->setFrame(mt_topDateFrameForLabel(*previousDateLabel_));
    titleLabel_->setFrame(mt_bottomDateFrameForLabel(*titleLabel_));
    return;
  }
  // With no former date showing there is nothing to undo; moving the main label here would take a
  // centred title out of its place.
  if (previousDateLabel_->isHidden()) return;
  previousDateLabel_->setHidden(true);
  // The date moves up into the line that the former date has left.
  titleLabel_->setFrame(mt_topDateFrameForLabel(*titleLabel_));
}

void MTPendingBookingTitleView::setTitleFontSize(double size) {
  titleLabel_->setFont(MTBookingStyle::light(size));
  // The height follows the font size, as it does in the date frames.
  titleLabel_->setHeight(size);
}
double MTPendingBookingTitleView::titleFontSize() const { return titleLabel_->font().pointSize(); }

void MTPendingBookingTitleView::setPreviousDateStringFontSize(double size) {
  // Changes the font alone. The label's height is taken from the font when setPreviousDateString
  // next places it, so set the size before the text.
  previousDateLabel_->setFont(MTBookingStyle::regular(size));
}
double MTPendingBookingTitleView::previousDateStringFontSize() const { return previousDateLabel_->font().pointSize(); }
void MTPendingBookingTitleView::setPreviousDateStringColor(ui::Color color) { previousDateLabel_->setTextColor(color); }
ui::Color MTPendingBookingTitleView::previousDateStringColor() const { return previousDateLabel_->textColor(); }
