#pragma once

#include <memory>

#include "Source/bookings/Phone/KVBookingCollectionViewCell.h"

// The phone card of a fixed-time request: its date and time, accept, decline, or OK for a
// request the customer cancelled.
class KVBookingG3CollectionViewCell : public KVBookingCollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_bookingG3CollectionCell";
  using KVBookingCollectionViewCell::KVBookingCollectionViewCell;
  static std::shared_ptr<KVBookingG3CollectionViewCell> create(const ui::Rect& frame = {0, 0, 335, 480});

  void setupForBooking(const std::shared_ptr<KVBooking>& booking,
                       const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate) override;
  void declineAction();
  void acceptAction();
  void okAction();

  const std::shared_ptr<ui::Label>& reservationDateLabel() const { return reservationDateLabel_; }

 protected:
  void buildContent() override;
  void layoutContent(double width, double height) override;

 private:
  std::shared_ptr<ui::Label> reservationDateLabel_;
};
