#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Source/bookings/Phone/KVBookingButtonsView.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KVBooking;
class KVBookingARSECollectionViewCell;

// The back side of the phone's tentative card: the proposed days in a row, the start times of
// the chosen day in a three-column grid, accept (enabled only with a day and a time chosen),
// decline, and the way back to the front. Its replies go through the card's delegate.
class KVBookingARSEBackView : public ui::View {
 public:
  using Date = foundation::Date;
  explicit KVBookingARSEBackView(const ui::Rect& frame);
  // A ready back side; the card's reply sequences then play on its buttons.
  static std::shared_ptr<KVBookingARSEBackView> ARSEBackViewForCell(
      const std::shared_ptr<KVBookingARSECollectionViewCell>& cell, const std::shared_ptr<KVBooking>& booking);

  // The proposed local days, ascending.
  static std::vector<Date> daysFromBooking(const KVBooking& booking);
  // The start times of every proposed window by local day: the window's start and every 1800 s
  // after it while a whole service still fits before the window's end; each day ascending.
  static std::map<Date, std::vector<Date>> timesFromBooking(const KVBooking& booking);

  std::vector<Date> timeSlotsForDay(Date day) const;
  std::vector<Date> timeSlotsForSelectedDay() const;

  // Clears both choices, disables accept and reloads both collections.
  void reloadData();
  void backAction();
  void declineAction();
  void acceptAction();
  // A person choosing in either collection.
  void selectDay(int index);
  void selectTime(int index);

  const std::vector<Date>& sortedDays() const { return sortedDays_; }
  std::optional<ui::IndexPath> selectedDayIndexPath() const { return selectedDayIndexPath_; }
  std::optional<ui::IndexPath> selectedTimeIndexPath() const { return selectedTimeIndexPath_; }
  const std::shared_ptr<KVBookingButtonsView>& buttonsView() const { return buttonsView_; }
  std::shared_ptr<ui::Button> acceptButton() const { return buttonsView_->acceptButton(); }
  std::shared_ptr<ui::Button> declineButton() const { return buttonsView_->declineButton(); }
  const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<ui::CollectionView>& daysCollectionView() const { return daysCollectionView_; }
  const std::shared_ptr<ui::CollectionView>& timesCollectionView() const { return timesCollectionView_; }

  void layoutSubviews() override;

 private:
  class DaySource;
  class TimeSource;
  void mt_build();
  void mt_updateAccept();

  std::weak_ptr<KVBookingARSECollectionViewCell> cell_;
  std::weak_ptr<KVBooking> booking_;
  std::int64_t duration_ = 0;
  std::optional<ui::IndexPath> selectedDayIndexPath_;
  std::optional<ui::IndexPath> selectedTimeIndexPath_;
  std::vector<Date> sortedDays_;
  std::map<Date, std::vector<Date>> dayTimeSlots_;
  std::shared_ptr<KVBookingButtonsView> buttonsView_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::Label> infoLabel_;
  std::shared_ptr<ui::CollectionView> daysCollectionView_;
  std::shared_ptr<ui::CollectionView> timesCollectionView_;
  std::shared_ptr<DaySource> daySource_;
  std::shared_ptr<TimeSource> timeSource_;
};
