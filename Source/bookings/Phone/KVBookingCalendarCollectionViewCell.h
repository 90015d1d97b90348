#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class KVBooking;

// One day page of the phone calendar: the day's reservations from the back end, one row each,
// the row tapped last opened; the empty state says there are none or that loading failed.
class KVBookingCalendarCollectionViewCell : public ui::CollectionViewCell,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_bookingCalendarCollectionCell";
  static constexpr double kHeaderHeight = 30;
  explicit KVBookingCalendarCollectionViewCell(const ui::Rect& frame = {});
  static std::shared_ptr<KVBookingCalendarCollectionViewCell> create();

  void prepareForReuse() override;
  void setupForDate(foundation::Date date);
  void updateList();
  void refreshInfo();
  void retryAction() { refreshInfo(); }
  void layoutSubviews() override;

  std::optional<foundation::Date> date() const { return date_; }
  const std::vector<std::shared_ptr<KVBooking>>& bookings() const { return bookings_; }
  const std::vector<std::shared_ptr<KVBooking>>& dayBookings() const { return dayBookings_; }
  int expandedRow() const { return expandedRow_; }
  bool isLoading() const { return dataTask_ != nullptr; }
  // The empty state lies over the table.
  bool showsEmptyState();
  const std::shared_ptr<ui::View>& noBookingsView() const { return noBookingsView_; }
  const std::shared_ptr<ui::Label>& noBookingsLabel() const { return noBookingsLabel_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
  // The text of the day's header.
  std::string headerTitle() const;

  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int section) override;
  std::optional<double> heightForHeader(ui::TableView& table, int section) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath path) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath path) override;

 private:
  void mt_showEmptyState(const std::string& key);
  std::optional<foundation::Date> date_;
  std::vector<std::shared_ptr<KVBooking>> bookings_;
  std::vector<std::shared_ptr<KVBooking>> dayBookings_;
  int expandedRow_ = -1;
  KVAPIClient::Task dataTask_;
  // Each request knows its number; an answer for an older one is dropped.
  unsigned long request_ = 0;
  std::shared_ptr<ui::View> noBookingsView_;
  std::shared_ptr<ui::Label> noBookingsLabel_;
  std::shared_ptr<ui::Button> retryButton_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::RefreshControl> refreshControl_;
};
