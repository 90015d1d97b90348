/*
 * Shows the bookings card and keeps its counts up to date. A reload first shows the held counts,
 * then requests the booking stats, writes them into the shared dashboard info and displays that
 * again. stateUnknown_ records whether the last request failed and makes displayInfo show dashes
 * instead of counts. A tap reports the held counts to tracking and then opens the bookings screen.
 */
#include "Source/dashboard/Phone/KVBookingsCardViewController.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/model/KVBookingStats.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/dashboard/Phone/KVBookingSummaryView.h"
#include "Source/dashboard/Tracking/KVDashboardTracking.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

using namespace dashboard_style;

void KVBookingsCardViewController::viewDidLoad() {
  KVDashboardCardViewController::viewDidLoad();
  bookingsTitleLabel_ = label(light(14), UIColorMerchant::MTMediumGrayColor(), ui::TextAlignment::Left, 2);
  calendarImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("ic_booking"));
  calendarImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  calendarImageView_->setTintColor(UIColorMerchant::MTMediumGrayColor());
  pendingCounterView_ = std::make_shared<ui::View>();
  pendingCounterView_->setBackgroundColor(UIColorMerchant::MTRedColor());
  // Half of the 22 point side set in layoutCard, which makes the badge a circle; change both
  // together.
  pendingCounterView_->layer()->setCornerRadius(11);
  pendingCounterLabel_ = label(regular(12), ui::Color::white(), ui::TextAlignment::Center);
  // The label is a child of the badge, so hiding the badge hides its number too.
  pendingCounterView_->addSubview(pendingCounterLabel_);
  summaryView_ = std::make_shared<KVBookingSummaryView>();
  summaryView_->setBackgroundColor(ui::Color::clear());
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{bookingsTitleLabel_, calendarImageView_,
                                                                        pendingCounterView_, summaryView_}) {
    innerView()->addSubview(v);
  }
}

void KVBookingsCardViewController::layoutCard(const ui::Rect& b) {
  const double h = b.size.height;
  // The left column takes 42 percent of the width, up to 150 points. A card 300 wide gives 126 and
  // leaves the summary 300 - 126 - 28 = 146; a card 400 wide would give 168 and is held at 150.
  const double left = std::min(150.0, b.size.width * 0.42);
  calendarImageView_->setFrame(ui::Rect(16, h / 2 - 40, 44, 44));
  pendingCounterView_->setFrame(ui::Rect(48, h / 2 - 50, 22, 22));
  pendingCounterLabel_->setFrame(ui::Rect(0, 0, 22, 22));
  bookingsTitleLabel_->setFrame(ui::Rect(16, h / 2 + 10, left - 20, 40));
  summaryView_->setFrame(ui::Rect(left, 12, b.size.width - left - 28, h - 24));
}

// Uses the labels made in viewDidLoad, so it must not run before they exist.
void KVBookingsCardViewController::customize() {
  KVDashboardCardViewController::customize();
  pendingCounterLabel_->setTextColor(ui::Color::white());
  pendingCounterLabel_->setFont(regular(12));
  bookingsTitleLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  bookingsTitleLabel_->setFont(light(14));
  setCardEnabled(true);
}

void KVBookingsCardViewController::reloadDisplays() {
  // Shows what is held while the request runs. After a failed request stateUnknown_ is still set,
  // so the dashes stay until a request succeeds.
  displayInfo(dashboardInfo());
  loadingData(true);
  // The callback holds the card weakly, so a pending request doesn't keep it alive and an answer
  // that comes after it is gone is dropped.
  std::weak_ptr<KVBookingsCardViewController> weak =
      std::static_pointer_cast<KVBookingsCardViewController>(shared_from_this());
  KVAPI::bookingClient()->getBookingsStatsWithOnCompletion(
      [weak](const std::shared_ptr<KVBookingStats>& stats, const KVBookingAPIClient::Error& error) {
        auto self = weak.lock();
        if (!self) return;
        // Read when the answer comes, not when the request starts, so the counts go into the info
        // the card holds by then.
        auto info = self->dashboardInfo();
        // A failed request says nothing about the bookings: the held counts stay.
        self->stateUnknown_ = error.has_value() || !stats;
        if (!self->stateUnknown_ && info) {
          info->setRequestedBookings(stats->requested());
          info->setCancelledBookings(stats->canceled());
          info->setUrgentBookings(stats->urgent());
          info->setConfirmedBookings(stats->confirmed());
          // Pending is the sum of requested, cancelled and urgent, without confirmed: 2, 1 and 0
          // give 3 however many are confirmed.
          info->setPendingBookings(stats->requestedValue() + stats->canceledValue() + stats->urgentValue());
        }
        self->displayInfo(info);
        self->loadingData(false);
      });
}

void KVBookingsCardViewController::displayInfo(const std::shared_ptr<KVDashboardInfo>& info) {
  // The labels used below are made in viewDidLoad, so the view is asked for first although the
  // result is dropped.
  view();
  if (stateUnknown_) {
    bookingsTitleLabel_->setText(fixedText("- - -"));
    pendingCounterView_->setHidden(true);
    // Hiding alone would leave the old counts in the labels, so the summary is rebuilt with zeros
    // as well. The counts in the info are not touched.
    summaryView_->setupWithNew(0, 0, 0, 0);
    summaryView_->setHidden(true);
    return;
  }
  const std::int64_t pending = info ? info->pendingBookingsValue() : 0;
  bookingsTitleLabel_->setText(
      localized(pending != 0 ? "dashboard_bookings_pending_reservations" : "dashboard_bookings_no_reservations"));
  // Undoes the hiding of the unknown state. The badge stays visible with "0" when nothing is
  // pending.
  pendingCounterView_->setHidden(false);
  summaryView_->setHidden(false);
  pendingCounterLabel_->setText(info && info->pendingBookings() ? std::to_string(*info->pendingBookings()) : "0");
  // Negative counts become 0 before the cast, since -1 as an unsigned 64-bit number would be
  // 18446744073709551615. Absent counts become 0 too.
  auto count = [](const std::optional<std::int64_t>& n) { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, n.value_or(0))); };
  summaryView_->setupWithNew(count(info ? info->requestedBookings() : std::nullopt),
                             count(info ? info->cancelledBookings() : std::nullopt),
                             count(info ? info->urgentBookings() : std::nullopt),
                             count(info ? info->confirmedBookings() : std::nullopt));
}

void KVBookingsCardViewController::defaultAction() {
  auto info = dashboardInfo();
  // "N/A" keeps a count that was never received apart from a real 0 in the tracking data.
  auto text = [](const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : std::string("N/A"); };
  KVDashboardTracking::dashboardBookingTileClickWithData(
      {{"count_pending", text(info ? info->pendingBookings() : std::nullopt)},
       {"count_urgent", text(info ? info->urgentBookings() : std::nullopt)},
       {"count_new", text(info ? info->requestedBookings() : std::nullopt)},
       {"count_cancelled", text(info ? info->cancelledBookings() : std::nullopt)}});
  // The first match wins, in the order urgent, cancelled, new: 1 urgent and 5 cancelled report
  // WITH_URGENT. The last case needs just a known confirmed count, even 0; with none of them the
  // label stays empty.
  std::optional<std::string> label;
  if (info && info->urgentBookingsValue() >= 1) {
    label = "WITH_URGENT";
  } else if (info && info->cancelledBookingsValue() >= 1) {
    label = "WITH_CANCELLED";
  } else if (info && info->requestedBookingsValue() >= 1) {
    label = "WITH_NEW_OR_CHANGED";
  } else if (info && info->confirmedBookings()) {
    label = "WITH_CONFIRMED_ONLY";
  }
  // Sent before the screen is looked up, so a tap is reported even when nothing can be opened.
  Tracking::GASendEventWithCategory("DASHBOARD", "BOOKING_CLICK", label, std::nullopt);
  auto storyboard = ui::Storyboard::named("KVBookings");
  auto bookings = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  auto navigation = navigationController();
  if (!bookings || !navigation) return;
  // If the storyboard starts with a navigation stack, its first screen is pushed onto the card's
  // own stack instead of the stack itself; an empty stack opens nothing.
  auto screen = bookings;
  if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(bookings)) {
    screen = stack->viewControllers().empty() ? nullptr : stack->viewControllers().front();
  }
  if (!screen) return;
  navigation->pushViewController(screen, true);
  if (auto container = std::dynamic_pointer_cast<MTBookingContainerProtocol>(screen)) {
    // Nothing pending, or no info at all, selects index 1; a non-zero pending count selects index
    // 0.
    container->setDefaultViewController(info && info->pendingBookingsValue() != 0 ? 0 : 1);
  }
}
