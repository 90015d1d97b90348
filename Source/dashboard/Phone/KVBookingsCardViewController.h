#pragma once

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"
#include "platform/ui/ImageView.h"

class KVBookingSummaryView;

// The bookings card: the number of reservation requests that wait for an answer and a summary
// by status. When the counters cannot be fetched the card keeps the entity's counts and shows
// that the state is unknown, never "no reservations". A tap opens the bookings, on the calendar
// when nothing waits.
class KVBookingsCardViewController : public KVDashboardCardViewController {
 public:
  void viewDidLoad() override;
  void customize() override;
  void reloadDisplays() override;
  void defaultAction() override;
  void displayInfo(const std::shared_ptr<KVDashboardInfo>& info);

  bool isStateUnknown() const { return stateUnknown_; }
  const std::shared_ptr<ui::View>& pendingCounterView() const { return pendingCounterView_; }
  const std::shared_ptr<ui::Label>& pendingCounterLabel() const { return pendingCounterLabel_; }
  const std::shared_ptr<ui::Label>& bookingsTitleLabel() const { return bookingsTitleLabel_; }
  const std::shared_ptr<KVBookingSummaryView>& summaryView() const { return summaryView_; }

 protected:
  void layoutCard(const ui::Rect& bounds) override;

 private:
  std::shared_ptr<ui::View> pendingCounterView_;
  std::shared_ptr<ui::Label> pendingCounterLabel_, bookingsTitleLabel_;
  std::shared_ptr<KVBookingSummaryView> summaryView_;
  std::shared_ptr<ui::ImageView> calendarImageView_;
  bool stateUnknown_ = false;
};
