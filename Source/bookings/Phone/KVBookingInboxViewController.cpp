#include "Source/bookings/Phone/KVBookingInboxViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/bookings/Phone/KVBookingARSECollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingG3CollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingUndoView.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/Window.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {
constexpr double kPageControlHeight = 37;
double& sharedPageWidth() {
  static double width = 0;
  return width;
}
KVBookingPendingController& queue() { return KVBookingPendingController::bookingController(); }
}  // namespace

KVBookingInboxViewController::KVBookingInboxViewController() = default;

KVBookingInboxViewController::~KVBookingInboxViewController() {
  if (collectionView_) collectionView_->setDelegate(nullptr);
}

double KVBookingInboxViewController::pageWidth() { return sharedPageWidth(); }

void KVBookingInboxViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  root->setBackgroundColor(C::MTBackgroundGrayColor());
  const ui::Rect bounds = root->bounds();
  collectionViewFlowLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionViewFlowLayout_->scrollDirection = ui::ScrollDirection::Horizontal;
  collectionViewFlowLayout_->minimumLineSpacing = 10;
  collectionViewFlowLayout_->minimumInteritemSpacing = 10;
  collectionView_ = std::make_shared<ui::CollectionView>(
      ui::Rect{0, 15, bounds.width(), bounds.height() - kPageControlHeight - 15}, collectionViewFlowLayout_);
  collectionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  collectionView_->setBackgroundColor(ui::Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAlwaysBounceHorizontal(true);
  collectionView_->setAccessibilityIdentifier("bookings_inbox_cards");
  collectionView_->registerCell(KVBookingG3CollectionViewCell::kReuseIdentifier,
                                [] { return KVBookingG3CollectionViewCell::create(); });
  collectionView_->registerCell(KVBookingARSECollectionViewCell::kReuseIdentifier,
                                [] { return KVBookingARSECollectionViewCell::create(); });
  pageControl_ = std::make_shared<ui::PageControl>(
      ui::Rect{0, bounds.height() - kPageControlHeight, bounds.width(), kPageControlHeight});
  pageControl_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleTopMargin);
  pageControl_->setAccessibilityIdentifier("bookings_inbox_dots");
  noBookingsView_ = std::make_shared<ui::View>(bounds);
  noBookingsView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  noBookingsView_->setBackgroundColor(C::MTBackgroundGrayColor());
  noBookingsTitleLabel_ = MTBookingStyle::label({20, std::round(bounds.height() / 2) - 60, bounds.width() - 40, 30},
                                                MTBookingStyle::light(22), C::MTDarkGrayColor(), ui::TextAlignment::Center);
  noBookingMessageLabel_ = MTBookingStyle::label({30, std::round(bounds.height() / 2) - 20, bounds.width() - 60, 44},
                                                 MTBookingStyle::light(15), C::MTMediumGrayColor(),
                                                 ui::TextAlignment::Center, 2);
  for (const auto& label : {noBookingsTitleLabel_, noBookingMessageLabel_}) {
    label->setAutoresizingMask(A::FlexibleWidth | A::FlexibleTopMargin | A::FlexibleBottomMargin);
    noBookingsView_->addSubview(label);
  }
  activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  activityIndicator_->setFrame({std::round(bounds.width() / 2) - 10, std::round(bounds.height() / 2) - 10, 20, 20});
  activityIndicator_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleRightMargin | A::FlexibleTopMargin |
                                          A::FlexibleBottomMargin);
  activityIndicator_->setHidesWhenStopped(true);
  root->addSubview(collectionView_);
  root->addSubview(pageControl_);
  root->addSubview(noBookingsView_);
  root->addSubview(activityIndicator_);
}

void KVBookingInboxViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  pageControl_->setSelectedDotShape(ui::PageControlDotShape::Ring);
  pageControl_->setSelectedDotSize(8);
  pageControl_->setDotSize(6);
  pageControl_->setDotSpacing(10);
  pageControl_->setNumberOfVisiblePages(10);
  pageControl_->setDelegate(sharedAs<KVBookingInboxViewController>());
  collectionView_->setDelegate(sharedAs<KVBookingInboxViewController>());
  queue().addAudience(std::static_pointer_cast<KVBookingReplyAudience>(sharedAs<KVBookingInboxViewController>()));
}

void KVBookingInboxViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  mt_layoutCards();
}

void KVBookingInboxViewController::mt_layoutCards() {
  const ui::Size size = collectionView_->bounds().size;
  sharedPageWidth() = size.width - 30;
  collectionViewFlowLayout_->sectionInset = ui::EdgeInsets{0, 20, 0, 20};
  const ui::Size item{size.width - 40, size.height - 30};
  if (item.width != collectionViewFlowLayout_->itemSize.width ||
      item.height != collectionViewFlowLayout_->itemSize.height) {
    collectionViewFlowLayout_->itemSize = item;
    collectionViewFlowLayout_->invalidateLayout();
  }
}

void KVBookingInboxViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  mt_layoutCards();
  auto navigation = navigationController();
  if (navigation && navigation->interactivePopGestureRecognizer()) {
    navigation->interactivePopGestureRecognizer()->setEnabled(false);
  }
  const double page = pageWidth();
  if (restoreOffset_ > 0 && page > 0) {
    collectionView_->layoutIfNeeded();
    if (restoreOffset_ >= collectionView_->contentSize().width - page) restoreOffset_ -= page;
    collectionView_->setContentOffset({std::max(0.0, restoreOffset_), 0}, false);
    mt_setCurrentDot(static_cast<int>(restoreOffset_ / page));
    lastOffset_ = restoreOffset_;
    restoreOffset_ = 0;
  }
  shown_ = queue().sortedPendingBookings();
  collectionView_->setDataSource(sharedAs<KVBookingInboxViewController>());
  updateSizeForVisibleCells();
}

void KVBookingInboxViewController::viewWillDisappear(bool animated) {
  KVViewController::viewWillDisappear(animated);
  auto navigation = navigationController();
  if (navigation && navigation->interactivePopGestureRecognizer()) {
    navigation->interactivePopGestureRecognizer()->setEnabled(true);
  }
  queue().performAllPendingActionsWithoutUIupdate();
}

void KVBookingInboxViewController::localize() {
  noBookingsTitleLabel_->setText(KVLocalizedString("bookings_no_reservations_title"));
  noBookingMessageLabel_->setText(KVLocalizedString("bookings_no_reservations_text"));
}

void KVBookingInboxViewController::fillData() {
  KVViewController::fillData();
  updateViewStatus(kStatusLoading);
  updateData();
}

void KVBookingInboxViewController::becomeActiveUpdate() {
  KVViewController::becomeActiveUpdate();
  updateViewStatus(kStatusLoading);
  updateData();
}

void KVBookingInboxViewController::updateViewStatus(int status) {
  if (status < kStatusLoading || status > kStatusCards) return;
  viewStatus_ = status;
  noBookingsView_->setHidden(status != kStatusNoBookings);
  pageControl_->setHidden(status != kStatusCards);
  collectionView_->setHidden(status != kStatusCards);
  if (status == kStatusLoading) {
    activityIndicator_->startAnimating();
  } else {
    activityIndicator_->stopAnimating();
  }
}

void KVBookingInboxViewController::updateData() {
  std::weak_ptr<KVBookingInboxViewController> weak = sharedAs<KVBookingInboxViewController>();
  queue().updateRemoteBookings([weak](bool, const std::optional<foundation::DomainError>& error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      // A failed refresh keeps the cards that are on screen.
      self->processError(*error);
      return;
    }
    self->reloadCollection();
  });
}

void KVBookingInboxViewController::reloadCollection() {
  shown_ = queue().sortedPendingBookings();
  collectionView_->reloadData();
  updateSizeForVisibleCells();
  updatePagingCount(static_cast<long>(shown_.size()));
}

std::shared_ptr<KVBooking> KVBookingInboxViewController::mt_bookingAtRow(long row) const {
  if (row < 0 || row >= static_cast<long>(shown_.size())) return nullptr;
  const auto& taken = shown_[static_cast<std::size_t>(row)];
  if (!taken || !taken->isDeleted()) return taken;
  auto stored = KVBooking::fetchWithIdentifier(taken->identifier());
  return stored ? stored : taken;
}

long KVBookingInboxViewController::mt_rowOf(const std::string& bookingId) const {
  for (std::size_t row = 0; row < shown_.size(); ++row) {
    if (shown_[row] && shown_[row]->identifier() == bookingId) return static_cast<long>(row);
  }
  return KVBookingPendingController::kNotFound;
}

void KVBookingInboxViewController::updatePagingCount(long count) {
  pageControl_->setNumberOfPages(static_cast<int>(count));
  updateViewStatus(count < 1 ? kStatusNoBookings : kStatusCards);
  const double page = pageWidth();
  mt_setCurrentDot(page > 0 ? static_cast<int>(collectionView_->contentOffset().x / page) : 0);
}

int KVBookingInboxViewController::mt_currentDot() const { return pageControl_->currentPage(); }

void KVBookingInboxViewController::mt_setCurrentDot(int dot) { pageControl_->setCurrentPage(dot); }

void KVBookingInboxViewController::updateSizeForVisibleCells() {
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto card = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(cell)) card->updateSize();
  }
}

void KVBookingInboxViewController::updateOnScrollForVisibleCells() {
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto card = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(cell)) card->updateOnScroll();
  }
}

void KVBookingInboxViewController::mt_showNotKept(const std::string& bookingId) {
  if (!isViewLoaded()) return;
  for (const auto& cell : collectionView_->visibleCells()) {
    auto card = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(cell);
    if (card && card->bookingId() == bookingId) card->showReplyNotKept();
  }
}

void KVBookingInboxViewController::removeCellAtIndex(long index) {
  if (index < 0) {
    reloadCollection();
    return;
  }
  const auto path = ui::IndexPath::forItem(static_cast<int>(index), 0);
  if (auto cell = collectionView_->cellForItem(path)) cell->setHidden(true);
  if (index >= mt_currentDot()) {
    if (index < collectionView_->numberOfItems(0)) collectionView_->deleteItems({path});
    reloadCollection();
    return;
  }
  // A card before the one shown: the row moves back one page so the shown card stays.
  const double offset = std::max(0.0, collectionView_->contentOffset().x - pageWidth());
  collectionView_->setContentOffset({offset, 0}, false);
  lastOffset_ = offset;
  mt_setCurrentDot(std::max(0, mt_currentDot() - 1));
  reloadCollection();
}

void KVBookingInboxViewController::processError(const foundation::DomainError& error) {
  if (ui::Application::shared().applicationState() != ui::ApplicationState::Active) {
    ui::LocalNotification notification;
    notification.alertBody = error.localizedFailureReason().value_or(error.localizedDescription());
    notification.soundName = services::LocalNotificationCenter::kDefaultSoundName;
    services::LocalNotificationCenter::shared().schedule(notification, kNotificationDelay);
  } else {
    auto alert = Alert::initWithTitle(error.localizedDescription(), error.localizedFailureReason(),
                                      ui::AlertControllerStyle::Alert, KVLocalizedString("general_general_ok"), {},
                                      std::nullopt, {});
    refusalAlert_ = alert;
    if (isViewLoaded() && view()->window()) {
      alert->showFrom(sharedAs<ui::ViewController>());
    } else if (auto window = ui::Application::shared().keyWindow(); window && window->rootViewController()) {
      // The screen has left: the application shows it.
      auto top = window->rootViewController();
      while (top->presentedViewController()) top = top->presentedViewController();
      alert->showFrom(top);
    }
  }
  if (isViewLoaded()) reloadCollection();
}

bool KVBookingInboxViewController::modifyBooking(const std::string& bookingId, const KVBookingControllerAction& action,
                                                 double delay) {
  std::weak_ptr<KVBookingInboxViewController> weak = sharedAs<KVBookingInboxViewController>();
  const bool taken = queue().performAction(
      action, bookingId, delay,
      [weak, bookingId](long) {
        // Its row in the list the row shows, which the queue's list may no longer hold (its time
        // passed while its card was shown).
        if (auto self = weak.lock()) self->removeCellAtIndex(self->mt_rowOf(bookingId));
      },
      // The refusal is told by the queue's audiences (this inbox while it exists); a reply kept
      // for the merchant's next login has not failed: the card stays answered.
      {},
      [weak, bookingId] {
        if (auto self = weak.lock()) self->mt_showNotKept(bookingId);
      });
  const bool reply = action.type != KVBookingControllerAction::kTypeUndo && action.type != KVBookingControllerAction::kTypeFlush;
  if (!taken && reply) {
    if (queue().holdsReplyFor(bookingId)) {
      // Another reply for it is under way, and its answer is told through the queue: the row
      // shows the store again, once the card that asked has finished its message.
      foundation::RunLoop::main().post([weak] {
        if (auto self = weak.lock(); self && self->isViewLoaded()) self->reloadCollection();
      });
    } else {
      mt_tellNotTaken(bookingId);
    }
  }
  return taken;
}

void KVBookingInboxViewController::mt_tellNotTaken(const std::string& bookingId) {
  // Answered or seen meanwhile (another device, a listing), or gone: what the back end would have
  // answered, in words; the card stays until the merchant has read them.
  const KVError error = KVError::errorWithCode(queue().bookingWithId(bookingId) ? 12000 : 13000);
  std::weak_ptr<KVBookingInboxViewController> weak = sharedAs<KVBookingInboxViewController>();
  auto alert = Alert::initWithTitle(error.localizedDescription(), error.localizedFailureReason(),
                                    ui::AlertControllerStyle::Alert, KVLocalizedString("general_general_ok"),
                                    [weak] {
                                      if (auto self = weak.lock(); self && self->isViewLoaded()) self->reloadCollection();
                                    },
                                    std::nullopt, {});
  alert->showFrom(sharedAs<ui::ViewController>());
}

int KVBookingInboxViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(shown_.size()); }

std::shared_ptr<ui::CollectionViewCell> KVBookingInboxViewController::cellForItem(ui::CollectionView& collection,
                                                                                  ui::IndexPath path) {
  auto booking = mt_bookingAtRow(path.row);
  const bool tentative = booking && booking->isTentative().value_or(false);
  auto cell = collection.dequeueReusableCell(
      tentative ? KVBookingARSECollectionViewCell::kReuseIdentifier : KVBookingG3CollectionViewCell::kReuseIdentifier,
      path);
  if (auto card = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(cell)) {
    card->setupForBooking(booking, sharedAs<KVBookingInboxViewController>());
  }
  return cell;
}

void KVBookingInboxViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
  startOffset_ = scrollView.contentOffset().x;
}

void KVBookingInboxViewController::scrollViewDidScroll(ui::ScrollView&) {
  updateSizeForVisibleCells();
  updateOnScrollForVisibleCells();
}

void KVBookingInboxViewController::scrollViewWillEndDragging(ui::ScrollView& scrollView, ui::Point velocity,
                                                             ui::Point& target) {
  startOffset_ = -1;
  const double page = pageWidth();
  if (page <= 0) return;
  const double x = scrollView.contentOffset().x;
  double pages = x / page;
  // A row resting on a card reads as that card, not a hair beside it.
  if (std::abs(pages - std::round(pages)) < 1e-6) pages = std::round(pages);
  // A throw goes on to the next card its way, also from a row that has not moved yet (the lift
  // came with the move that began the drag); without one the row rests on the card that holds
  // more than half of the page (past half a card: the next one, else back where it started).
  double index = std::round(pages);
  if (velocity.x >= kThrowSpeed) index = std::floor(pages) + 1;
  else if (velocity.x <= -kThrowSpeed) index = std::ceil(pages) - 1;
  // Thrown past either end, the row rests on the card at that end.
  const double last =
      std::floor(std::max(0.0, scrollView.contentSize().width - scrollView.bounds().width()) / page + 1e-6) * page;
  const double offset = std::clamp(index * page, 0.0, last);
  // The row comes to rest on the page: its own deceleration is aimed there (an animation started
  // here would be undone by it).
  target.x = offset;
  mt_setCurrentDot(static_cast<int>(offset / page));
  lastOffset_ = offset;
}

void KVBookingInboxViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
  // A scroll that was no drag (the keyboard's focus moved to a card beside): the row rests on the
  // page nearest to where it stopped, as after a swipe.
  const double page = pageWidth();
  if (&scrollView != collectionView_.get() || page <= 0) return;
  const double x = scrollView.contentOffset().x;
  const double last =
      std::floor(std::max(0.0, scrollView.contentSize().width - scrollView.bounds().width()) / page + 1e-6) * page;
  const double offset = std::clamp(std::round(x / page) * page, 0.0, last);
  if (offset != x) scrollView.setContentOffset({offset, 0}, false);
  mt_setCurrentDot(static_cast<int>(offset / page));
  lastOffset_ = offset;
}

std::optional<ui::Color> KVBookingInboxViewController::colorForDotAtIndex(ui::PageControl& control, int index) {
  if (&control != pageControl_.get()) return std::nullopt;
  auto booking = mt_bookingAtRow(index);
  if (booking && booking->isUrgent()) return C::MTRedColor();
  if (booking && booking->isCancelled()) return C::MTMediumGrayColor();
  return C::MTGreenColor();
}

std::optional<ui::Color> KVBookingInboxViewController::selectedColorForDotAtIndex(ui::PageControl& control,
                                                                                 int index) {
  return colorForDotAtIndex(control, index);
}

bool KVBookingInboxViewController::cellAcceptBookingId(KVBookingCollectionViewCell&, const std::string& bookingId,
                                                       double delay) {
  return modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeAccept), delay);
}

bool KVBookingInboxViewController::cellAcceptBookingIdStartEnd(KVBookingCollectionViewCell&,
                                                               const std::string& bookingId, foundation::Date start,
                                                               foundation::Date end, double delay) {
  foundation::Json params = foundation::Json::object();
  params["initial_time"] = NSDateAddon::strFromZ(start);
  params["final_time"] = NSDateAddon::strFromZ(end);
  return modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeAccept, params), delay);
}

bool KVBookingInboxViewController::cellDeclineBookingId(KVBookingCollectionViewCell&, const std::string& bookingId,
                                                        double delay) {
  return modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeDecline), delay);
}

bool KVBookingInboxViewController::cellAckBookingId(KVBookingCollectionViewCell&, const std::string& bookingId,
                                                    double delay) {
  return modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeAcknowledge), delay);
}

void KVBookingInboxViewController::cellUndoBookingId(KVBookingCollectionViewCell&, const std::string& bookingId,
                                                     double delay) {
  modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeUndo), delay);
}

void KVBookingInboxViewController::replyAnswered(const std::string&, std::int32_t) {}

bool KVBookingInboxViewController::tellsReplyRefusal(const std::string&, const foundation::DomainError& error) {
  // Only to a merchant looking at this inbox, one alert at a time: in the background, once the
  // inbox has left, or behind its own refusal alert, the application's notice tells and counts it.
  const bool looking = ui::Application::shared().applicationState() == ui::ApplicationState::Active &&
                       isViewLoaded() && view()->window();
  if (!looking || !refusalAlert_.expired()) {
    if (isViewLoaded()) reloadCollection();
    return false;
  }
  processError(error);
  return true;
}

void KVBookingInboxViewController::willReuseCell(KVBookingCollectionViewCell&, const std::string& bookingId) {
  if (bookingId.empty()) return;
  modifyBooking(bookingId, KVBookingControllerAction(KVBookingControllerAction::kTypeFlush), 0);
}
