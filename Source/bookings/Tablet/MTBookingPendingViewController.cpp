/*
 * Runs the list of pending requests under a summary bar of counts. The presenter owns the
 * bookings; this screen asks it by index whenever the list wants a count, a size or a card,
 * through a small source object. A booking with several possible times gets the tentative card,
 * any other the fixed one, and an empty list gets a placeholder in a second section. Changes
 * arrive as a full reload, an update of one index or a deletion, and each ends by refreshing the
 * counts. Card taps travel the other way, to the presenter and then to tracking.
 */
#include "Source/bookings/Tablet/MTBookingPendingViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingPendingARSECollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingPendingG3CollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/TextLayout.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

// One sizing card of each kind per process, made at its first use and reused.
MTBookingPendingG3CollectionViewCell& sizingFixedCard(double width) {
  // Never put on screen: mt_sizeForItem fills it with a booking just to read a height back.
  static auto card = MTBookingPendingG3CollectionViewCell::create(
      ui::Rect{0, 0, width, MTBookingPendingG3CollectionViewCell::cellMaxHeight()});
  return *card;
}
MTBookingPendingARSECollectionViewCell& sizingTentativeCard(double width) {
  static auto card = MTBookingPendingARSECollectionViewCell::create(
      ui::Rect{0, 0, width, MTBookingPendingARSECollectionViewCell::cellMaxHeight()});
  return *card;
}

}  // namespace

// MARK: Placeholder

MTBookingPendingPlaceholderCollectionViewCell::MTBookingPendingPlaceholderCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTBookingPendingPlaceholderCollectionViewCell> MTBookingPendingPlaceholderCollectionViewCell::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTBookingPendingPlaceholderCollectionViewCell>(frame);
  view->setup();
  return view;
}

void MTBookingPendingPlaceholderCollectionViewCell::setup() {
  const ui::Rect frame = this->frame();
  setBackgroundColor(ui::Color::clear());
  // Cells are registered with a default frame and sized later, so the cell and its label must both
  // stretch with their parent.
  setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  label_ = MTBookingStyle::label({0, 0, frame.width(), frame.height()}, MTBookingStyle::light(24), C::MTLightGrayColor(),
                                 ui::TextAlignment::Center, 0);
  label_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  label_->setText(KVLocalizedString("dashboard_bookings_no_reservations"));
  contentView()->addSubview(label_);
}

// MARK: Collection source

class MTBookingPendingViewController::Source : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  // Keeps a plain reference, so it must not be called after the screen is gone. The screen creates
  // it in viewDidLoad and holds it in source_.
  explicit Source(MTBookingPendingViewController& screen) : screen_(screen) {}
  // Section 0 holds the bookings and section 1 the placeholder. Both exist at all times, so going
  // empty changes item counts and not the number of sections.
  int numberOfSections(ui::CollectionView&) override { return 2; }
  int numberOfItems(ui::CollectionView&, int section) override { return screen_.mt_numberOfItems(section); }
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath path) override {
    return screen_.mt_cellForItem(path);
  }
  std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath path) override {
    return screen_.mt_sizeForItem(path);
  }
  std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 19; }
  // The cards keep 20 points from either side; the placeholder fills the width.
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView&, int section) override {
    return section == 0 ? ui::EdgeInsets{0, 20, 0, 20} : ui::EdgeInsets{0, 0, 0, 0};
  }
  // Taps are handled by the controls inside the cards, so the list itself neither highlights nor
  // selects.
  bool shouldHighlightItem(ui::CollectionView&, ui::IndexPath) override { return false; }
  bool shouldSelectItem(ui::CollectionView&, ui::IndexPath) override { return false; }

 private:
  MTBookingPendingViewController& screen_;
};

// MARK: Screen

void MTBookingPendingViewController::setPresenter(const std::shared_ptr<MTAbstractPresenter>& presenter) {
  // The base class gets the presenter first, so that the lookup on the next line finds the new
  // one.
  MTModuleViewController::setPresenter(presenter);
  if (auto bookings = this->presenter()) bookings->resetCachedBookings();
  // The maintainer is shared beyond this screen, so what it kept for tentative cards would
  // otherwise carry over to the new presenter's bookings.
  MTArseCellStateMaintainer::sharedStateMaintainer().reset();
}

void MTBookingPendingViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  const double width = root->bounds().width();
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::ScrollDirection::Vertical;
  layout->minimumLineSpacing = 19;
  collectionView_ = std::make_shared<ui::CollectionView>(root->bounds(), layout);
  collectionView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  collectionView_->setAccessibilityIdentifier("booking_pending_list");
  collectionView_->setClipsToBounds(true);
  // The list covers the whole root view and the bar is added after it, so cards scroll beneath the
  // bar. The room for the bar comes from the content inset and not from the list's frame.
  root->addSubview(collectionView_);

  topSummaryView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kSummaryHeight});
  topSummaryView_->setAutoresizingMask(A::FlexibleWidth);
  topSummaryView_->setClipsToBounds(true);
  auto bold = MTBookingStyle::bold(15);
  auto regular = MTBookingStyle::regular(15);
  pendingCountLabel_ = MTBookingStyle::label({20, 20, 240, 24}, bold, C::MTDarkGrayColor());
  // These labels start without a frame, because a caption's width depends on its translated text.
  // viewDidLayoutSubviews places them.
  cancelledCountLabel_ = MTBookingStyle::label({}, bold, C::MTMediumGrayColor(), ui::TextAlignment::Right);
  cancelledLabel_ = MTBookingStyle::label({}, regular, C::MTMediumGrayColor());
  requestedNewCountLabel_ = MTBookingStyle::label({}, bold, C::MTMediumGrayColor(), ui::TextAlignment::Right);
  requestedNewLabel_ = MTBookingStyle::label({}, regular, C::MTMediumGrayColor());
  urgentCountLabel_ = MTBookingStyle::label({}, bold, C::MTMediumGrayColor(), ui::TextAlignment::Right);
  urgentLabel_ = MTBookingStyle::label({}, regular, C::MTMediumGrayColor());
  for (const auto& label : {pendingCountLabel_, cancelledCountLabel_, cancelledLabel_, requestedNewCountLabel_,
                            requestedNewLabel_, urgentCountLabel_, urgentLabel_}) {
    topSummaryView_->addSubview(label);
  }
  root->addSubview(topSummaryView_);
}

void MTBookingPendingViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // The source goes in before the first inset update and the cell registrations follow, so every
  // kind that mt_cellForItem dequeues has its maker before the first reload.
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDelegate(source_);
  collectionView_->setDataSource(source_);
  mt_updateCollectionViewContentInsetOffset();
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->registerCell(MTBookingPendingARSECollectionViewCell::reuseIdentifier(),
                                [] { return MTBookingPendingARSECollectionViewCell::create(); });
  collectionView_->registerCell(MTBookingPendingG3CollectionViewCell::reuseIdentifier(),
                                [] { return MTBookingPendingG3CollectionViewCell::create(); });
  collectionView_->registerCell(MTBookingPendingPlaceholderCollectionViewCell::reuseIdentifier(),
                                [] { return MTBookingPendingPlaceholderCollectionViewCell::create(); });
  // The starting orientation is stored here, so the comparison in viewDidLayoutSubviews has
  // something to compare with.
  orientation_ = ui::Application::shared().statusBarOrientation();
  mt_configureCellDateFontSizeForOrientation(orientation_);
}

void MTBookingPendingViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // Asks again each time the screen appears, not just once after loading, so a return to it brings
  // a new request for the pending bookings.
  if (auto presenter = this->presenter()) presenter->eventUpdatePendingView();
}

void MTBookingPendingViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  // A rotation that was not passed down to this child still reaches it with the next layout.
  const auto orientation = ui::Application::shared().statusBarOrientation();
  // The call stores the new orientation, so the next layout pass finds them equal and a turn is
  // handled once.
  if (orientation != orientation_) willRotateToInterfaceOrientation(orientation, 0);
  // The three kinds sit at the bar's right end, each a count and its caption.
  const double width = view()->bounds().width();
  double right = width - 20;
  const std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::Label>> kinds[] = {
      {urgentCountLabel_, urgentLabel_}, {requestedNewCountLabel_, requestedNewLabel_},
      {cancelledCountLabel_, cancelledLabel_}};
  // Works from right to left, which is why urgent comes first in the array. In a width of 768 the
  // right edge starts at 748; a caption 60 wide takes 688 to 748, its count 642 to 682, and the
  // next kind ends at 618.
  for (const auto& [count, caption] : kinds) {
    const double captionWidth = std::ceil(ui::TextLayout::singleLineWidth(caption->text(), caption->font()));
    caption->setFrame({right - captionWidth, 20, captionWidth, 24});
    count->setFrame({right - captionWidth - 6 - 40, 20, 40, 24});
    right = count->frame().x() - 24;
  }
}

void MTBookingPendingViewController::localize() {
  MTModuleViewController::localize();
  cancelledLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_cancelled")));
  requestedNewLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_new")));
  urgentLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_urgent")));
  // Zero stands in until mt_setupBookingCounts writes the presenter's number in the same form.
  pendingCountLabel_->setText(
      KVFormat::format("%@ (%i)", {MTBookingStyle::upper(KVLocalizedString("bookings_button_pending")), 0}));
}

void MTBookingPendingViewController::customize() {
  MTModuleViewController::customize();
  collectionView_->setBackgroundColor(C::MTBackgroundGrayColor());
  view()->setBackgroundColor(C::MTBackgroundGrayColor());
  // The bar shares the list's colour and needs a background of its own, as cards pass beneath it.
  topSummaryView_->setBackgroundColor(C::MTBackgroundGrayColor());
}

int MTBookingPendingViewController::mt_numberOfItems(int section) const {
  // Without a presenter the list counts as empty.
  const std::size_t count = presenter() ? presenter()->numberOfPendingBookings() : 0;
  if (section == 0) return static_cast<int>(count);
  // The placeholder waits for the first updatePendingBookings, so that a list still loading does
  // not claim to be empty. Before it, no bookings give 0 and 0 items; after it, 0 and 1; three
  // bookings give 3 and 0.
  return count == 0 && dataIsReady_ ? 1 : 0;
}

// The 40 is the section inset of 20 on either side: a list 768 wide gives cards of 728.
double MTBookingPendingViewController::mt_cellWidth() const { return collectionView_->bounds().width() - 40; }

// Serves both the card on screen and the sizing card, so the measured height comes from the same
// contents as the shown one. Cards are reused, so each optional part is also written when the
// booking lacks it.
void MTBookingPendingViewController::mt_setupARSECell(MTBookingPendingARSECollectionViewCell& cell,
                                                      const MTPendingBookingDO& booking) {
  cell.setDelegate(std::dynamic_pointer_cast<MTBookingPendingCollectionViewCellDelegate>(
      sharedAs<MTBookingPendingViewController>()));
  cell.setBookingID(booking.identifier);
  cell.setBookingWindows(booking.possibleTimes);
  cell.setBookingStatus(booking.status);
  cell.setNameString(booking.formattedName);
  cell.setPhoneString(booking.phone);
  cell.setBookingTitleString(booking.title);
  cell.setErrorMessage(booking.error ? booking.error->suggestedMessage() : std::nullopt);
  if (booking.isQuestionAvailable()) {
    cell.setQuestions({booking.question}, {booking.answer});
  } else {
    // Empty lists remove the question of the booking shown before.
    cell.setQuestions({}, {});
  }
  cell.setPendingStatus(booking.pendingStatus);
  // Both calls come after the status and error setters: progress takes the place of the buttons,
  // and setErrorMessage would replace the words about the unkept reply.
  if (booking.replying) cell.showProcessing();
  if (booking.replyNotKept) cell.showReplyNotKept();
  cell.setGroupSize(booking.isGroup() ? std::optional<std::uint64_t>(booking.groupSize) : std::nullopt);
  // A former date and the prompt to pick a time exclude each other, so whichever is set, the other
  // is cleared. An empty former date counts as none.
  if (booking.formattedPreviousDate && !booking.formattedPreviousDate->empty()) {
    cell.setPreviousDateString(booking.formattedPreviousDate);
    cell.setTitleString(std::nullopt);
  } else {
    cell.setPreviousDateString(std::nullopt);
    cell.setTitleString(KVLocalizedString("bookings_pending_select_date_time"));
  }
}

std::shared_ptr<ui::CollectionViewCell> MTBookingPendingViewController::mt_cellForItem(ui::IndexPath path) {
  if (path.section == 1) {
    return collectionView_->dequeueReusableCell(MTBookingPendingPlaceholderCollectionViewCell::reuseIdentifier(), path);
  }
  auto presenter = this->presenter();
  const auto booking = presenter ? presenter->pendingBookingAtIndex(static_cast<std::size_t>(path.item())) : std::nullopt;
  // The presenter may have no booking at this index; a blank cell then stands in.
  if (!booking) return std::make_shared<ui::CollectionViewCell>();
  if (booking->hasMultiplePossibleTimes()) {
    auto cell = std::dynamic_pointer_cast<MTBookingPendingARSECollectionViewCell>(
        collectionView_->dequeueReusableCell(MTBookingPendingARSECollectionViewCell::reuseIdentifier(), path));
    if (cell) mt_setupARSECell(*cell, *booking);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<MTBookingPendingG3CollectionViewCell>(
      collectionView_->dequeueReusableCell(MTBookingPendingG3CollectionViewCell::reuseIdentifier(), path));
  if (!cell) return nullptr;
  cell->setUpWithPendingBooking(*booking);
  // Size and margin depend on the orientation, which may have changed since this cell was last
  // used, so they are set at each dequeue.
  cell->setDateFontSize(cellDateFontSize_);
  cell->setDescriptionViewTopMargin(cellDescriptionViewTopMargin_);
  cell->setDelegate(std::dynamic_pointer_cast<MTBookingPendingCollectionViewCellDelegate>(
      sharedAs<MTBookingPendingViewController>()));
  return cell;
}

ui::Size MTBookingPendingViewController::mt_sizeForItem(ui::IndexPath path) {
  // The placeholder takes the list's full size, so its centred text sits in the middle of the
  // screen.
  if (path.section == 1) return collectionView_->bounds().size;
  const double width = mt_cellWidth();
  auto presenter = this->presenter();
  const auto booking = presenter ? presenter->pendingBookingAtIndex(static_cast<std::size_t>(path.item())) : std::nullopt;
  // Matches the blank cell that mt_cellForItem gives for a missing booking: it takes no height.
  if (!booking) return {width, 0};
  if (booking->hasMultiplePossibleTimes()) {
    auto& card = sizingTentativeCard(width);
    mt_setupARSECell(card, *booking);
    return {width, card.cellHeightForWidth(width)};
  }
  auto& card = sizingFixedCard(width);
  // Both values go in before measuring, since the height starts from the top margin: 49 with a
  // description of 200 and 40 below gives 289.
  card.setDateFontSize(cellDateFontSize_);
  card.setDescriptionViewTopMargin(cellDescriptionViewTopMargin_);
  return {width, card.cellHeightForPendingBooking(*booking)};
}

// Makes room for the summary bar when there are bookings. It also moves the list to its top, so it
// is called for a full update or an emptied list and not for the change of one card.
void MTBookingPendingViewController::mt_updateCollectionViewContentInsetOffset() {
  auto presenter = this->presenter();
  if (presenter && presenter->numberOfPendingBookings() > 0) {
    const auto offset = collectionView_->contentOffset();
    // A negative offset as large as the top inset puts the first card right below the bar. The
    // horizontal offset is kept.
    collectionView_->setContentOffset({offset.x, -kSummaryHeight});
    // The sides are the section's inset: the layout here places items inside the content inset.
    collectionView_->setContentInset({kSummaryHeight, 0, 92, 0});
  } else {
    // With no inset the placeholder, which is as large as the list, fits exactly.
    collectionView_->setContentInset({0, 0, 0, 0});
  }
}

void MTBookingPendingViewController::mt_setupBookingCounts() {
  auto presenter = this->presenter();
  // Takes the presenter's counting method as a member pointer, so the missing presenter is dealt
  // with once and gives 0 for each label.
  const auto count = [&](std::size_t (MTBookingPresenterProtocol::*method)() const) -> std::size_t {
    return presenter ? ((*presenter).*method)() : 0;
  };
  pendingCountLabel_->setText(
      KVFormat::format("%@ (%lu)", {MTBookingStyle::upper(KVLocalizedString("bookings_button_pending")),
                                    count(&MTBookingPresenterProtocol::numberOfPendingBookings)}));
  cancelledCountLabel_->setText(std::to_string(count(&MTBookingPresenterProtocol::numberOfPendingCancelledBookings)));
  requestedNewCountLabel_->setText(std::to_string(count(&MTBookingPresenterProtocol::numberOfPendingNewBookings)));
  urgentCountLabel_->setText(std::to_string(count(&MTBookingPresenterProtocol::numberOfPendingUrgentBookings)));
}

void MTBookingPendingViewController::updatePendingBookings() {
  // Must be set before the reload, because mt_numberOfItems reads it to decide on the placeholder.
  // It also tells an empty answer from no answer yet.
  dataIsReady_ = true;
  mt_updateCollectionViewContentInsetOffset();
  collectionView_->reloadData();
  mt_setupBookingCounts();
}

void MTBookingPendingViewController::updatePendingBookingAtIndex(std::size_t index) {
  auto presenter = this->presenter();
  const auto booking = presenter ? presenter->pendingBookingAtIndex(index) : std::nullopt;
  // An index with no booking leaves the list as it is.
  if (!booking) return;
  const ui::IndexPath path = ui::IndexPath::forItem(static_cast<int>(index), 0);
  // The updates block takes locals by reference and so has to run before this method returns. The
  // completion may come later, so it holds the screen weakly and captures nothing else.
  std::weak_ptr<MTBookingPendingViewController> weak = sharedAs<MTBookingPendingViewController>();
  collectionView_->performBatchUpdates(
      [&] {
        // A tentative card on screen is updated in place, so that its picks survive.
        if (auto tentative = std::dynamic_pointer_cast<MTBookingPendingARSECollectionViewCell>(
                collectionView_->cellForItem(path))) {
          tentative->setBookingStatus(booking->bookingStatus());
          tentative->setPendingStatus(booking->pendingStatus);
          if (booking->replying) tentative->showProcessing();
          tentative->setErrorMessage(booking->error ? booking->error->suggestedMessage() : std::nullopt);
          // Has to follow setErrorMessage, which would otherwise replace this text.
          if (booking->replyNotKept) tentative->showReplyNotKept();
        } else {
          // Reached for fixed cards and for cards not on screen. They hold no picks, so filling
          // them anew from the presenter loses nothing.
          collectionView_->reloadItems({path});
        }
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->mt_setupBookingCounts();
      });
}

void MTBookingPendingViewController::deletePendingBookingAtIndex(std::size_t index) {
  // Taken before the batch, while the list still counts the card to be removed. The presenter must
  // already have dropped the booking, because mt_numberOfItems reports the presenter's number once
  // the batch is applied.
  const int before = collectionView_->numberOfItems(0);
  // An index past the end, or an empty list, is ignored.
  if (static_cast<int>(index) >= before) return;
  std::weak_ptr<MTBookingPendingViewController> weak = sharedAs<MTBookingPendingViewController>();
  collectionView_->performBatchUpdates(
      [&] {
        collectionView_->deleteItems({ui::IndexPath::forItem(static_cast<int>(index), 0)});
        // Removing the last card turns section 1 from 0 items to 1, so the placeholder has to be
        // inserted in the same batch for the counts to agree.
        if (before == 1) collectionView_->insertItems({ui::IndexPath::forItem(0, 1)});
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->mt_setupBookingCounts();
        // Only an emptied list loses its insets. While cards remain the call is skipped, as it
        // would throw the user back to the top.
        if (self->collectionView_->numberOfItems(0) == 0) self->mt_updateCollectionViewContentInsetOffset();
      });
}

// The progress display is reached through static calls, so it does not belong to this screen's
// view tree.
void MTBookingPendingViewController::showProgress() { KXProgressHUD::show(); }
void MTBookingPendingViewController::hideProgress() { KXProgressHUD::dismiss(); }

// Stores values without touching any card. mt_cellForItem and mt_sizeForItem read them later, and
// willRotateToInterfaceOrientation applies them to visible cards.
void MTBookingPendingViewController::mt_configureCellDateFontSizeForOrientation(ui::InterfaceOrientation orientation) {
  const bool portrait = orientation == ui::InterfaceOrientation::Portrait ||
                        orientation == ui::InterfaceOrientation::PortraitUpsideDown;
  // Anything but the two portrait values, an unknown orientation included, gets the landscape
  // sizes.
  cellDateFontSize_ = portrait ? 24 : 36;
  cellDescriptionViewTopMargin_ = portrait ? 40 : 49;
}

void MTBookingPendingViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                      double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  orientation_ = orientation;
  // Card widths and margins change with the turn, so the sizes the layout worked out before no
  // longer hold.
  if (auto layout = collectionView_->collectionViewLayout()) layout->invalidateLayout();
  view()->setNeedsUpdateConstraints();
  mt_configureCellDateFontSizeForOrientation(orientation);
  // Cards already on screen are not dequeued again by a turn, so they get the new values here.
  // Tentative cards use neither value and are passed over.
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto fixed = std::dynamic_pointer_cast<MTBookingPendingG3CollectionViewCell>(cell)) {
      fixed->setDateFontSize(cellDateFontSize_);
      fixed->setDescriptionViewTopMargin(cellDescriptionViewTopMargin_);
    }
  }
}

// MARK: Card taps

void MTBookingPendingViewController::didTapDeclineActionForBooking(const std::string& bookingId) {
  // The presenter gets the reply before the event is sent. The three replies share one category
  // and action and differ in the label: REJECT, ACCEPT or SEEN.
  if (auto presenter = this->presenter()) presenter->eventDeclineBooking(bookingId);
  Tracking::GASendEventWithCategory("BOOKINGS", "REPLY_RESERVATION", std::string("REJECT"));
}

void MTBookingPendingViewController::didTapAcceptActionForBooking(const std::string& bookingId,
                                                                  const std::optional<foundation::Date>& date) {
  // The date is passed on unchanged: empty from a fixed card, the picked start from a tentative
  // one.
  if (auto presenter = this->presenter()) presenter->eventAcceptBooking(bookingId, date);
  Tracking::GASendEventWithCategory("BOOKINGS", "REPLY_RESERVATION", std::string("ACCEPT"));
}

void MTBookingPendingViewController::didTapAckActionForBooking(const std::string& bookingId) {
  if (auto presenter = this->presenter()) presenter->eventAcknowledgeBooking(bookingId);
  Tracking::GASendEventWithCategory("BOOKINGS", "REPLY_RESERVATION", std::string("SEEN"));
}

void MTBookingPendingViewController::didTapDescriptionViewForBooking(const std::string& bookingId) {
  // Opening the description is no reply, so it sends no tracking event.
  if (auto presenter = this->presenter()) presenter->eventShowCompleteDescription(bookingId);
}
