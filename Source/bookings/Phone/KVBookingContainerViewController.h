#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/KVContainerViewController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Button.h"

// The phone's bookings screen: a bar with the Pending and Calendar tabs and a sliding line
// under the chosen one, above the chosen child (the pending inbox or the day calendar). Each
// switch makes a fresh child; the inbox's offset and the calendar's day are kept across
// switches for as long as the container lives.
class KVBookingContainerViewController : public KVContainerViewController, public MTBookingContainerProtocol {
 public:
  static constexpr const char* kStoryboard = "KVBookings";
  static constexpr const char* kInitialScene = "KVBookingContainerViewController";
  static constexpr const char* kInboxScene = "KVBookingInboxViewController";
  static constexpr const char* kCalendarScene = "KVBookingCalendarViewController";
  static constexpr const char* kInboxSegue = "seg_bookingConfirmation";
  static constexpr const char* kCalendarSegue = "seg_bookingCalendar";
  static constexpr int kCalendar = 1;
  static constexpr double kBarHeight = 44;

  static void registerStoryboard();
  std::string className() const override { return "KVBookingContainerViewController"; }

  void setDefaultViewController(int index) override { defaultViewController_ = index; }
  int defaultViewController() const { return defaultViewController_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;

  void moveSelectionToButton(const std::shared_ptr<ui::Button>& button);
  // From a tap (the tab's analytics event) or, without a sender, from loading.
  void inboxAction(bool fromTap);
  void calendarAction(bool fromTap);
  void inboxTapped() { inboxAction(true); }
  void calendarTapped() { calendarAction(true); }

  const std::shared_ptr<ui::Button>& inboxButton() const { return inboxButton_; }
  const std::shared_ptr<ui::Button>& calendarButton() const { return calendarButton_; }
  const std::shared_ptr<ui::View>& selectionView() const { return selectionView_; }
  std::optional<foundation::Date> savedDate() const { return savedDate_; }
  double savedOffset() const { return savedOffset_; }

 private:
  void mt_switchTo(bool calendar, bool fromTap);

  int defaultViewController_ = 0;
  std::optional<foundation::Date> savedDate_;
  double savedOffset_ = 0;
  std::shared_ptr<ui::Button> inboxButton_;
  std::shared_ptr<ui::Button> calendarButton_;
  std::shared_ptr<ui::View> selectionView_;
};
