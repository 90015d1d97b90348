#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/bookings/Phone/KVDayPickerView.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

// The phone calendar tab: the day strip on top and, below it, one page per day of the strip,
// each listing that day's reservations. Choosing a day moves the pages; swiping the pages moves
// the strip.
class KVBookingCalendarViewController : public KVViewController,
                                        public KVDayPickerViewDelegate,
                                        public ui::CollectionViewDataSource,
                                        public ui::CollectionViewDelegate {
 public:
  static constexpr double kPickerHeight = 50;
  ~KVBookingCalendarViewController() override;
  std::string className() const override { return "KVBookingCalendarViewController"; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void becomeActiveUpdate() override;
  void refreshDay();
  void scrollCollectionViewToDate(std::optional<foundation::Date> date);
  // The day the screen opens on without a restore day: the first calendar reservation stored
  // from the start of today on, else today.
  static foundation::Date firstUpcomingReservationDay();
  // Whether the day shown is still the one the screen chose, waiting for the back end's
  // upcoming reservations (no day tapped or swiped to since it opened).
  bool awaitsUpcomingReservations() const { return awaitingUpcoming_; }

  void dayPickerDidSelectDay(KVDayPickerView& picker, const KVPickerDay& day) override;
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  std::optional<foundation::Date> lastDate() const { return lastDate_; }
  std::optional<foundation::Date> restoreDate() const { return restoreDate_; }
  void setRestoreDate(std::optional<foundation::Date> date) { restoreDate_ = date; }
  const std::shared_ptr<KVDayPickerView>& dayPickerView() const { return dayPickerView_; }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

 private:
  void mt_pagesSettled(ui::ScrollView& scrollView);
  // Asks the back end for the first calendar reservation within the strip from today on; its
  // day is shown once known, unless the merchant has chosen a day meanwhile.
  void openOnUpcomingReservationWhenKnown();
  void upcomingReservationAnswered(std::optional<foundation::Date> first);
  std::shared_ptr<KVDayPickerView> dayPickerView_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionFlowLayout_;
  std::optional<foundation::Date> lastDate_;
  std::optional<foundation::Date> restoreDate_;
  bool awaitingUpcoming_ = false;
  // Which opening the upcoming answer belongs to: an older one's is dropped.
  int upcomingRequest_ = 0;
};
