/*
 * Declares a row whose views are made once and refilled for each booking it shows. Callers fill it
 * with setupForBooking, or measure it with calculateHeightForBooking, which fills it too.
 */
#pragma once

#include <memory>

#include "Source/uikit/KVFontImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The header uses the type only through shared pointers, so the declaration is enough.
class KVBooking;

// One reservation of a day page of the phone calendar: status icon, time, customer, party and
// phone; opened, also the deal and the customer's answer.
class KVBookingCalendarViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_calendarBookingCell";
  // Both the height of a closed row and the position where the opened part begins.
  static constexpr double kCollapsedHeight = 76;
  // Leaves the view members null, while the other methods use them unchecked; create() gives a
  // usable row.
  KVBookingCalendarViewCell();
  static std::shared_ptr<KVBookingCalendarViewCell> create();

  void setupForBooking(const std::shared_ptr<KVBooking>& booking) { setupForBooking(booking, false); }
  void setupForBooking(const std::shared_ptr<KVBooking>& booking, bool expanded);
  double calculateHeightForBooking(const std::shared_ptr<KVBooking>& booking, bool expanded);
  void layoutSubviews() override;

  const std::shared_ptr<KVFontImageView>& statusImageView() const { return statusImageView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& sizeLabel() const { return sizeLabel_; }
  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& phoneLabel() const { return phoneLabel_; }
  const std::shared_ptr<ui::Label>& dealLabel() const { return dealLabel_; }
  const std::shared_ptr<ui::Label>& questionQLabel() const { return questionQLabel_; }
  const std::shared_ptr<ui::Label>& questionALabel() const { return questionALabel_; }
  const std::shared_ptr<ui::Label>& drawerView() const { return drawerView_; }

 private:
  // Places the subviews and returns the bottom edge of the content.
  double mt_place(double width);
  std::shared_ptr<KVFontImageView> statusImageView_;
  std::shared_ptr<KVFontImageView> dealFontImageView_;
  std::shared_ptr<KVFontImageView> questionFontImageView_;
  std::shared_ptr<ui::Label> sizeLabel_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::Label> dealLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> questionQLabel_;
  std::shared_ptr<ui::Label> questionALabel_;
  std::shared_ptr<ui::Label> drawerView_;
  // Gap above the question, set by setupForBooking and read by mt_place.
  double separation_ = 0;
  bool expanded_ = false;
};
