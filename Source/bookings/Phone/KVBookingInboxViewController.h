#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Pending/KVBookingControllerAction.h"
#include "Source/bookings/Pending/KVBookingReplyAudience.h"
#include "Source/bookings/Phone/KVBookingCollectionViewCellDelegate.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/foundation/DomainError.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"

class Alert;
class KVBooking;

// The phone's pending inbox: one card per pending request in a horizontally paged row with
// page dots. Every reply a card makes becomes a delayed action of the pending-action queue;
// when the queue applies it, the card leaves the row. Leaving the screen runs every waiting
// reply at once. While it exists it tells the refusal of any booking reply (its own, or one
// sent again from an earlier run); once it has gone, the application does.
class KVBookingInboxViewController : public KVViewController,
                                     public KVBookingReplyAudience,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate,
                                     public ui::PageControlDelegate,
                                     public KVBookingCollectionViewCellDelegate {
 public:
  enum ViewStatus : int { kStatusLoading = 0, kStatusNoBookings = 1, kStatusCards = 2 };
  // How long a local notification of a failed reply waits.
  static constexpr double kNotificationDelay = 1.0;

  KVBookingInboxViewController();
  ~KVBookingInboxViewController() override;
  std::string className() const override { return "KVBookingInboxViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void fillData() override;
  void becomeActiveUpdate() override;

  void updateViewStatus(int status);
  void updateData();
  void reloadCollection();
  void updatePagingCount(long count);
  void updateSizeForVisibleCells();
  void updateOnScrollForVisibleCells();
  void removeCellAtIndex(long index);
  void processError(const foundation::DomainError& error);
  // False when the queue refused the reply; the row is then reloaded from the store.
  bool modifyBooking(const std::string& bookingId, const KVBookingControllerAction& action, double delay);

  // The width of one page, shared by every inbox: the collection's width minus 30.
  static double pageWidth();
  // The speed at the lift (content points per millisecond) from which a drag is a throw.
  static constexpr double kThrowSpeed = 0.5;

  double lastOffset() const { return lastOffset_; }
  double startOffset() const { return startOffset_; }
  double restoreOffset() const { return restoreOffset_; }
  void setRestoreOffset(double offset) { restoreOffset_ = offset; }
  int viewStatus() const { return viewStatus_; }

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<ui::View>& noBookingsView() const { return noBookingsView_; }
  const std::shared_ptr<ui::Label>& noBookingsTitleLabel() const { return noBookingsTitleLabel_; }
  const std::shared_ptr<ui::Label>& noBookingMessageLabel() const { return noBookingMessageLabel_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

  // Collection view.
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ui::ScrollView& scrollView, ui::Point velocity, ui::Point& target) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

  // Page dots.
  std::optional<ui::Color> colorForDotAtIndex(ui::PageControl& control, int index) override;
  std::optional<ui::Color> selectedColorForDotAtIndex(ui::PageControl& control, int index) override;

  // Card replies.
  bool cellAcceptBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) override;
  bool cellAcceptBookingIdStartEnd(KVBookingCollectionViewCell& cell, const std::string& bookingId,
                                   foundation::Date start, foundation::Date end, double delay) override;
  bool cellDeclineBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) override;
  bool cellAckBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) override;
  void cellUndoBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) override;
  void willReuseCell(KVBookingCollectionViewCell& cell, const std::string& bookingId) override;

  // Replies' outcomes.
  void replyAnswered(const std::string& bookingId, std::int32_t type) override;
  bool tellsReplyRefusal(const std::string& bookingId, const foundation::DomainError& error) override;

 private:
  // The refusal alert this inbox shows or has waiting: while it stands, further refusals go to the
  // application's counted notice rather than one alert each.
  std::weak_ptr<Alert> refusalAlert_;
  // The reply could not be saved on this device: its card's bar says so.
  void mt_showNotKept(const std::string& bookingId);
  // A reply the queue did not take (nothing waits for it any more): told in words.
  void mt_tellNotTaken(const std::string& bookingId);
  // The request the row shows at `row`, from the list taken at its last reload: the stored
  // booking of that identifier as it is now, else the one taken (gone from the store since).
  std::shared_ptr<KVBooking> mt_bookingAtRow(long row) const;
  // The row of the booking in the list the row shows, or kNotFound.
  long mt_rowOf(const std::string& bookingId) const;
  void mt_layoutCards();
  int mt_currentDot() const;
  void mt_setCurrentDot(int dot);

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewFlowLayout_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<ui::View> noBookingsView_;
  std::shared_ptr<ui::Label> noBookingsTitleLabel_;
  std::shared_ptr<ui::Label> noBookingMessageLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  // The requests the row shows, in its order, as the queue listed them at the last reload. Rows,
  // cards and dots are all drawn from it, so a change of the store between two reloads (another
  // listing, a reply applied) never gives the row more rows than cards to fill them.
  std::vector<std::shared_ptr<KVBooking>> shown_;
  double lastOffset_ = 0;
  double startOffset_ = -1;
  double restoreOffset_ = 0;
  int viewStatus_ = -1;
};
