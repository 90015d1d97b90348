#include "Source/bookings/Calendar/MTCalendarMonthDetailViewController.h"

#include <algorithm>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {
constexpr double kHeadingHeight = 44;
constexpr double kRowHeight = 56;
}  // namespace

class MTCalendarMonthDetailViewController::ScrollDelegate : public ui::ScrollViewDelegate {
 public:
  explicit ScrollDelegate(MTCalendarMonthDetailViewController& list) : list_(list) {}
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { list_.didEndScrolling(); }
  void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
    if (!willDecelerate) list_.didEndScrolling();
  }

 private:
  MTCalendarMonthDetailViewController& list_;
};

void MTCalendarMonthDetailViewController::loadView() {
  ui::ViewController::loadView();
  view()->setBackgroundColor(C::MTBackgroundGrayColor());
  scrollView_ = std::make_shared<ui::ScrollView>(view()->bounds());
  scrollView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setAccessibilityIdentifier("calendar_month_list");
  scrollDelegate_ = std::make_shared<ScrollDelegate>(*this);
  scrollView_->setDelegate(scrollDelegate_);
  view()->addSubview(scrollView_);
}

void MTCalendarMonthDetailViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  if (builtForWidth_ != view()->bounds().width()) mt_rebuild();
}

void MTCalendarMonthDetailViewController::updateCalendarWithBookingRepresentations(
    const std::optional<std::vector<MTBookingDayRepresentation>>& days) {
  days_ = days;
  if (isViewLoaded()) mt_rebuild();
}

void MTCalendarMonthDetailViewController::mt_rebuild() {
  for (const auto& subview : shown_) subview->removeFromSuperview();
  shown_.clear();
  dayTops_.clear();
  const double width = view()->bounds().width();
  builtForWidth_ = width;
  double y = 0;
  auto add = [this](const std::shared_ptr<ui::View>& view) {
    scrollView_->addSubview(view);
    shown_.push_back(view);
  };
  if (days_) {
    foundation::DateFormatter heading("EEEE, MMMM d", foundation::Locale::current(), foundation::TimeZone::utc());
    foundation::DateFormatter time("h:mm a", foundation::Locale::current(), foundation::TimeZone::system());
    for (const auto& day : *days_) {
      dayTops_.push_back(y);
      if (!day.hasBookings()) continue;
      auto title = MTBookingStyle::label({20, y + 12, width - 40, 24}, MTBookingStyle::semiBold(15),
                                         C::MTMediumGrayColor());
      title->setText(MTBookingStyle::upper(heading.string(day.date)));
      add(title);
      y += kHeadingHeight;
      for (const auto& booking : day.bookings) {
        auto row = std::make_shared<ui::View>(ui::Rect{20, y, width - 40, kRowHeight - 1});
        row->setBackgroundColor(ui::Color::white());
        auto when = MTBookingStyle::label({16, 0, 110, kRowHeight - 1}, MTBookingStyle::regular(18),
                                          C::MTKolvaneGreenColor());
        when->setText(booking.date ? time.string(*booking.date) : "");
        auto name = MTBookingStyle::label({130, 0, width - 40 - 130 - 16, kRowHeight - 1}, MTBookingStyle::light(18),
                                          C::MTDarkGrayColor());
        std::string text = booking.formattedName.value_or("");
        if (booking.isGroup()) text += " · " + KVLocalizedFormat("bookings_party_size", {std::to_string(booking.groupSize)});
        if (booking.status == MTBookingStatusUserDeclined || booking.status == MTBookingStatusMerchantDeclined) {
          text += " · " + KVLocalizedString(booking.status == MTBookingStatusUserDeclined ? "bookings_status_cancelled"
                                                                                           : "bookings_declined");
          name->setTextColor(C::MTMediumGrayColor());
        }
        name->setText(text);
        row->addSubview(when);
        row->addSubview(name);
        add(row);
        y += kRowHeight;
      }
    }
    if (y == 0) {
      auto empty = MTBookingStyle::label({20, 40, width - 40, 30}, MTBookingStyle::light(20), C::MTLightGrayColor(),
                                         ui::TextAlignment::Center);
      empty->setText(KVLocalizedString("bookings_no_reservations_month"));
      add(empty);
      y = 100;
    }
  }
  scrollView_->setContentSize({width, std::max(y + 40, scrollView_->bounds().height())});
}

void MTCalendarMonthDetailViewController::scrollToIndexPath(ui::IndexPath path, bool animated) {
  const auto day = static_cast<std::size_t>(std::max(0, path.row));
  if (day >= dayTops_.size()) return;
  const double maxOffset = std::max(0.0, scrollView_->contentSize().height - scrollView_->bounds().height());
  scrollView_->setContentOffset({0, std::min(dayTops_[day], maxOffset)}, animated);
}

std::optional<std::size_t> MTCalendarMonthDetailViewController::dayAtTop() const {
  if (!days_ || dayTops_.empty()) return std::nullopt;
  const double top = scrollView_->contentOffset().y;
  std::optional<std::size_t> found;
  for (std::size_t day = 0; day < dayTops_.size() && day < days_->size(); ++day) {
    if (!(*days_)[day].hasBookings()) continue;
    if (!found || dayTops_[day] <= top + 1) found = day;
    if (dayTops_[day] > top + 1) break;
  }
  return found;
}

void MTCalendarMonthDetailViewController::didEndScrolling() {
  const auto day = dayAtTop();
  auto delegate = delegate_.lock();
  if (day && delegate) {
    delegate->calendarMonthDetailViewControllerDidScrollToIndexPath(*this, ui::IndexPath{static_cast<int>(*day), 0});
  }
}
