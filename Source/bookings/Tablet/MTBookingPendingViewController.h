/*
 * Connects a presenter to a collection view of pending requests, and declares the cell used when
 * there are none. Work arrives from two sides: the view protocol overrides carry changes and
 * progress in from the presenter's side, addressed by list position, while the cell delegate
 * overrides carry taps in from the cards, addressed by booking id. The layout state kept here is
 * small: the orientation, two card measurements and a readiness flag.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingPresenterProtocol.h"
#include "Source/bookings/Module/MTBookingViewProtocol.h"
#include "Source/bookings/Tablet/MTBookingPendingCollectionViewCellDelegate.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The header names this type only as a reference parameter, so a forward declaration is enough.
// Code that calls mt_setupARSECell with a cell needs the full definition.
class MTBookingPendingARSECollectionViewCell;
class MTBookingPendingG3CollectionViewCell;

// Fills the whole collection when there are no pending requests.
class MTBookingPendingPlaceholderCollectionViewCell : public ui::CollectionViewCell {
 public:
  static std::string reuseIdentifier() { return "MTBookingPendingPlaceholderCollectionViewCell"; }
  explicit MTBookingPendingPlaceholderCollectionViewCell(const ui::Rect& frame = {});
  // Views take their subviews once shared: make them with create().
  static std::shared_ptr<MTBookingPendingPlaceholderCollectionViewCell> create(const ui::Rect& frame = {});
  const std::shared_ptr<ui::Label>& label() const { return label_; }

 protected:
  void setup();

 private:
  // Empty until something assigns it, so label() can return a null pointer on a cell that was
  // constructed but not set up.
  std::shared_ptr<ui::Label> label_;
};

// The pending requests on the tablet: a summary bar counting them by kind over a list of cards,
// a tentative card for requests with proposed windows and a fixed-time card for the others. It
// holds no booking of its own: it asks the presenter, and forwards every tap to it.
class MTBookingPendingViewController : public MTModuleViewController<MTBookingPresenterProtocol>,
                                       public MTBookingPendingViewProtocol,
                                       public MTBookingPendingCollectionViewCellDelegate {
 public:
  static constexpr double kSummaryHeight = 64;

  // Also empties the presenter's list and every remembered pick.
  void setPresenter(const std::shared_ptr<MTAbstractPresenter>& presenter) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{"but_booking"};
  }

  // MTBookingPendingViewProtocol
  void updatePendingBookings() override;
  // The index is unsigned: a "not found" value of -1 would arrive as a huge position, so callers
  // must rule it out first.
  void updatePendingBookingAtIndex(std::size_t index) override;
  void deletePendingBookingAtIndex(std::size_t index) override;
  void showProgress() override;
  void hideProgress() override;

  // MTBookingPendingCollectionViewCellDelegate
  void didTapDeclineActionForBooking(const std::string& bookingId) override;
  // The only tap that can carry a date. An empty optional means that none came with it, which
  // differs from any real date.
  void didTapAcceptActionForBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) override;
  void didTapAckActionForBooking(const std::string& bookingId) override;
  void didTapDescriptionViewForBooking(const std::string& bookingId) override;

  // These accessors return references to the members, not copies. Copy the pointer to keep a view
  // alive beyond this controller, and expect null before the views are made.
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::Label>& pendingCountLabel() const { return pendingCountLabel_; }
  const std::shared_ptr<ui::Label>& cancelledCountLabel() const { return cancelledCountLabel_; }
  const std::shared_ptr<ui::Label>& requestedNewCountLabel() const { return requestedNewCountLabel_; }
  const std::shared_ptr<ui::Label>& urgentCountLabel() const { return urgentCountLabel_; }
  bool dataIsReady() const { return dataIsReady_; }
  double cellDateFontSize() const { return cellDateFontSize_; }
  double cellDescriptionViewTopMargin() const { return cellDescriptionViewTopMargin_; }

  void mt_setupARSECell(MTBookingPendingARSECollectionViewCell& cell, const MTPendingBookingDO& booking);
  ui::Size mt_sizeForItem(ui::IndexPath path);
  std::shared_ptr<ui::CollectionViewCell> mt_cellForItem(ui::IndexPath path);
  // Counts are signed here while the index overrides take std::size_t, so comparing the two needs
  // a deliberate conversion.
  int mt_numberOfItems(int section) const;

 private:
  // As a nested class it can reach the private members too. It may stay incomplete in this header
  // because a shared_ptr takes its deleter where the object is created.
  class Source;
  void mt_setupBookingCounts();
  void mt_updateCollectionViewContentInsetOffset();
  void mt_configureCellDateFontSizeForOrientation(ui::InterfaceOrientation orientation);
  double mt_cellWidth() const;

  // Declared before collectionView_, so it is destroyed after this controller's reference to the
  // collection. Keep that order if the collection still refers to its source.
  std::shared_ptr<Source> source_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> topSummaryView_;
  std::shared_ptr<ui::Label> pendingCountLabel_;
  std::shared_ptr<ui::Label> cancelledCountLabel_;
  std::shared_ptr<ui::Label> cancelledLabel_;
  std::shared_ptr<ui::Label> requestedNewCountLabel_;
  std::shared_ptr<ui::Label> requestedNewLabel_;
  std::shared_ptr<ui::Label> urgentCountLabel_;
  std::shared_ptr<ui::Label> urgentLabel_;
  // The initial 24 and 40 give the accessors usable values while orientation_ is still Unknown.
  double cellDateFontSize_ = 24;
  double cellDescriptionViewTopMargin_ = 40;
  bool dataIsReady_ = false;
  ui::InterfaceOrientation orientation_ = ui::InterfaceOrientation::Unknown;
};
