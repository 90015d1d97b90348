/*
 * Lays out a title and a subtitle framed by four divider lines, and switches them between portrait
 * and landscape. create() must be used, since the mode methods dereference the views made in
 * setup(). The set methods move the labels, while the didSet methods choose the one line that
 * remains; setTransitionLayout() shows all four in between.
 */
#include "Source/bookings/Calendar/MTCalendarDayDetailView.h"

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

// The height starts at 0; setup() places the lines for that height and leaves the rest to their
// resizing masks.
MTCalendarDayDetailView::MTCalendarDayDetailView() : ui::View(ui::Rect{0, 0, 360, 0}) {}

std::shared_ptr<MTCalendarDayDetailView> MTCalendarDayDetailView::create() {
  auto view = std::make_shared<MTCalendarDayDetailView>();
  view->setup();
  return view;
}

void MTCalendarDayDetailView::setup() {
  setBackgroundColor(ui::Color::white());
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  const double width = 360;
  // Adds each line as it is made, so the labels added later lie above the lines.
  auto line = [this](const ui::Rect& frame, unsigned mask, bool hidden) {
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(C::MTLightGrayColor());
    view->setAutoresizingMask(mask);
    view->setHidden(hidden);
    addSubview(view);
    return view;
  };
  topDividerLine_ = line({0, 0, width - px, px}, A::FlexibleWidth, true);
  rightDividerLine_ = line({width - px, 0, px, 0}, A::FlexibleLeftMargin | A::FlexibleHeight, false);
  // Starts one line width above the bottom edge; the flexible top margin keeps it there as the
  // view grows, so at height 115 it sits at 115 - px.
  bottomDividerLine_ = line({0, -px, width, px}, A::FlexibleWidth | A::FlexibleTopMargin, false);
  leftDividerLine_ = line({px, 0, px, 0}, A::FlexibleHeight | A::FlexibleRightMargin, true);
  titleLabel_ = MTBookingStyle::label({27, 27, width - 54, 44}, MTBookingStyle::light(36), C::MTDarkGrayColor());
  titleLabel_->setAutoresizingMask(A::FlexibleWidth);
  // Starts where the title ends: 27 + 44 = 71.
  subtitleLabel_ = MTBookingStyle::label({27, 71, width - 54, 44}, MTBookingStyle::light(18), C::MTDarkGrayColor());
  subtitleLabel_->setAutoresizingMask(A::FlexibleWidth);
  addSubview(titleLabel_);
  addSubview(subtitleLabel_);
}

void MTCalendarDayDetailView::setTransitionLayout() {
  for (const auto& line : {topDividerLine_, rightDividerLine_, bottomDividerLine_, leftDividerLine_}) {
    line->setHidden(false);
  }
}

// The title moves first because the subtitle takes its place from the title's bottom: 6 + 44 = 50.
void MTCalendarDayDetailView::setPortraitMode() {
  titleLabel_->setTop(6);
  subtitleLabel_->setTop(titleLabel_->bottom());
}

// Restores the positions given in setup(), 27 and 71.
void MTCalendarDayDetailView::setLandscapeMode() {
  titleLabel_->setTop(27);
  subtitleLabel_->setTop(titleLabel_->bottom());
}

// Sets all four lines, so the result does not depend on which mode or transition came before.
void MTCalendarDayDetailView::didSetPortraitMode() {
  topDividerLine_->setHidden(true);
  rightDividerLine_->setHidden(true);
  leftDividerLine_->setHidden(true);
  bottomDividerLine_->setHidden(false);
}

void MTCalendarDayDetailView::didSetLandscapeMode() {
  topDividerLine_->setHidden(true);
  bottomDividerLine_->setHidden(true);
  leftDividerLine_->setHidden(true);
  rightDividerLine_->setHidden(false);
}
