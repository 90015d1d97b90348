/*
 * Lays out a calendar header once, at construction time, and forwards taps on its two arrow
 * buttons to a delegate. create() makes the view and runs setup(), which places the title, seven
 * weekday labels and the buttons by fixed offsets from the frame given. After that only texts
 * change. A tap travels from the button through the handler mt_button() installed to a didTap
 * method, and from there to the delegate if one is still alive.
 */
#include "Source/bookings/Calendar/MTCalendarHeaderReusableView.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"

using C = UIColorMerchant;

MTCalendarHeaderReusableView::MTCalendarHeaderReusableView(const ui::Rect& frame) : ui::CollectionReusableView(frame) {}

std::shared_ptr<MTCalendarHeaderReusableView> MTCalendarHeaderReusableView::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTCalendarHeaderReusableView>(frame);
  view->setup();
  return view;
}

// Must run exactly once per view. weekDayLabelsArray_ is appended to, so a second run would leave
// fourteen labels and setWeekDays() would then turn away a list of seven.
void MTCalendarHeaderReusableView::setup() {
  const ui::Rect frame = this->frame();
  setBackgroundColor(ui::Color::clear());
  const double width = frame.width();
  // Centres a 250-wide title, rounded to whole points: for a width of 360 it starts at (360 - 250)
  // / 2 = 55 and ends at 305, between the buttons at 5 to 49 and 311 to 355.
  titleLabel_ = MTBookingStyle::label({std::round((width - 250) / 2), 7, 250, 40}, MTBookingStyle::light(24),
                                      C::MTDarkGrayColor(), ui::TextAlignment::Center);
  titleLabel_->setBackgroundColor(ui::Color::white());
  addSubview(titleLabel_);
  for (int k = 0; k < 7; ++k) {
    // Columns are 50 wide with a gap of 1, so the first starts at 1 and the seventh at 307, ending
    // at 357. This grid does not depend on the frame's width.
    auto label = MTBookingStyle::label({1.0 + 51 * k, frame.height() - 25, 50, 25}, MTBookingStyle::regular(10),
                                       C::MTLightGrayColor(), ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::white());
    weekDayLabelsArray_.push_back(label);
    addSubview(label);
  }
  previousButton_ = mt_button({5, 7, 44, 44}, UIFontRedemption::MXLeftCarotCharater(),
                              &MTCalendarHeaderReusableView::didTapPreviousButton);
  previousButton_->setAccessibilityIdentifier("calendar_previous");
  previousButton_->setAccessibilityLabel(KVLocalizedString("accessibility_previous_month"));
  nextButton_ = mt_button({width - 44 - 5, 7, 44, 44}, UIFontRedemption::MXRightCarotCharater(),
                          &MTCalendarHeaderReusableView::didTapNextButton);
  nextButton_->setAccessibilityIdentifier("calendar_next");
  nextButton_->setAccessibilityLabel(KVLocalizedString("accessibility_next_month"));
}

std::shared_ptr<ui::Button> MTCalendarHeaderReusableView::mt_button(const ui::Rect& frame, const std::string& glyph,
                                                                    void (MTCalendarHeaderReusableView::*action)()) {
  auto button = ui::Button::create(ui::ButtonType::Custom, frame);
  button->titleLabel()->setFont(UIFontRedemption::MXIconFontWithSize(26));
  button->setTitle(glyph);
  button->setTitleColor(C::MTLightGrayColor());
  button->setTitleColor(ui::Color::white(0.67, 1), ui::ControlState::Highlighted);
  button->setTitleColor(ui::Color::white(0.67, 1), ui::ControlState::Selected);
  // The handler takes a plain this and not a shared pointer, as the view already owns the button
  // and the two would otherwise keep each other alive.
  button->addTarget(
      this, [this, action](ui::Control&) { (this->*action)(); }, ui::ControlEvent::TouchUpInside);
  addSubview(button);
  return button;
}

void MTCalendarHeaderReusableView::setWeekDays(const std::vector<std::string>& weekDays) {
  if (weekDays.size() != weekDayLabelsArray_.size()) return;
  for (std::size_t i = 0; i < weekDays.size(); ++i) weekDayLabelsArray_[i]->setText(MTBookingStyle::upperName(weekDays[i]));
}

void MTCalendarHeaderReusableView::didTapPreviousButton() {
  // The weak reference is locked for the length of the call; with no delegate set, or one already
  // destroyed, the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->calendarHeaderReusableViewDidTapPreviousButton(*this);
}

void MTCalendarHeaderReusableView::didTapNextButton() {
  if (auto delegate = delegate_.lock()) delegate->calendarHeaderReusableViewDidTapNextButton(*this);
}
