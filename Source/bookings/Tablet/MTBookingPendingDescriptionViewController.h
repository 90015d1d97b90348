/*
 * Declares a popup that takes its booking by value and keeps it for its whole life, so later
 * changes to the caller's booking do not reach the panel. The booking is read when loadView builds
 * the views; nothing here replaces it afterwards.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTPendingBookingDO.h"
#include "Source/bookings/Tablet/MTPendingBookingDescriptionView.h"
#include "Source/uikit/MTPopupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

// The whole description of a pending request in a scrolling white panel over the dimmed
// bookings screen, with a close button. It only shows.
class MTBookingPendingDescriptionViewController : public MTPopupViewController {
 public:
  // The argument is taken by value and moved in, so a caller that hands over a temporary pays for
  // no extra copy.
  explicit MTBookingPendingDescriptionViewController(MTPendingBookingDO booking) : booking_(std::move(booking)) {}
  // Shared ownership is needed, because loadView asks the controller for a shared pointer to
  // itself.
  static std::shared_ptr<MTBookingPendingDescriptionViewController> initWithBooking(MTPendingBookingDO booking) {
    return std::make_shared<MTBookingPendingDescriptionViewController>(std::move(booking));
  }

  void loadView() override;
  void didTapCloseButton();
  // Escape closes it, as its close button does.
  bool escapePressed() override;
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{"but_booking"};
  }

  const MTPendingBookingDO& booking() const { return booking_; }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<MTPendingBookingDescriptionView>& descriptionView() const { return descriptionView_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

 private:
  MTPendingBookingDO booking_;
  // The view pointers are null until loadView has run, so their accessors give null before that.
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<MTPendingBookingDescriptionView> descriptionView_;
  std::shared_ptr<ui::Button> closeButton_;
};
