#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// One day of the month grid: its number (bold for today), a small green dot when it has
// bookings, a green disc when selected.
class MTCalendarDayCollectionViewCell : public ui::CollectionViewCell {
 public:
  static std::string reuseIdentifier() { return "MTCalendarDayCollectionViewCell"; }
  explicit MTCalendarDayCollectionViewCell(const ui::Rect& frame = {0, 0, 50, 50});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTCalendarDayCollectionViewCell> create(const ui::Rect& frame = {0, 0, 50, 50});

  void setDateString(const std::string& text) { dateStringLabel_->setText(text); }
  std::string dateString() const { return dateStringLabel_->text(); }
  void setToday(bool today);
  bool isToday() const;
  void setAvailable(bool available);
  bool isAvailable() const;
  void setHasBooking(bool hasBooking);
  bool hasBooking() const { return hasBooking_; }
  // The booking dot on the background and on the selected background.
  const std::shared_ptr<ui::View>& bookingDot() const { return bookingDot_; }
  const std::shared_ptr<ui::View>& selectedBookingDot() const { return selectedBookingDot_; }
  void setSelected(bool selected) override;

  // A dot of nominal width w, offset (dx, dy), in a cell of the given size.
  static std::shared_ptr<ui::View> dotViewWithColor(ui::Color color, double width, double offsetX, double offsetY,
                                                    ui::Size cell);
  const std::shared_ptr<ui::Label>& dateStringLabel() const { return dateStringLabel_; }

 protected:
  void setup();

 private:
  void mt_setupBackgrounds();
  std::shared_ptr<ui::Label> dateStringLabel_;
  std::shared_ptr<ui::View> bookingDot_;          // on the background
  std::shared_ptr<ui::View> selectedBookingDot_;  // on the selected background
  bool hasBooking_ = false;
};
