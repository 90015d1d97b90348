#include "Source/bookings/Phone/KVBookingCollectionViewCell.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Renderer.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;
namespace O = ui::AnimationOption;

namespace {

// Glyphs of the merchant icon font: time, customer, deal.
constexpr const char* kTimeGlyph = "\xEE\x98\x90";      // U+E610
constexpr const char* kCustomerGlyph = "\xEE\x98\xA0";  // U+E620
constexpr const char* kDealGlyph = "\xEE\x98\x96";      // U+E616
constexpr double kDoneAngle = -0.10471976;              // -6 degrees

ui::Font lightItalic(double size) {
  return UIFontRedemption1::MTLightItalicFontWithSize(size).value_or(MTBookingStyle::light(size));
}

std::shared_ptr<KVFontImageView> iconView() {
  auto icon = std::make_shared<KVFontImageView>(ui::Rect{0, 0, 22, 22});
  icon->defaultView()->setFont(UIFontRedemption::MXIconFontWithSize(18));
  icon->defaultView()->setTextAlignment(ui::TextAlignment::Center);
  return icon;
}

ui::AttributedString struck(const std::string& text) {
  ui::TextAttributes attributes;
  attributes.strikethroughStyle = ui::UnderlineStyle::Single;
  return ui::AttributedString(text, attributes);
}

}  // namespace

KVBookingCollectionViewCell::KVBookingCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

void KVBookingCollectionViewCell::setup() {
  setBackgroundColor(ui::Color::clear());
  cardView_ = std::make_shared<ui::View>(bounds());
  cardView_->setBackgroundColor(ui::Color::white());
  cardContentView_ = std::make_shared<ui::View>(cardView_->bounds());
  cardContentView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  cardContentView_->setBackgroundColor(ui::Color::white());
  cardContentView_->setClipsToBounds(true);
  cardView_->addSubview(cardContentView_);
  addSubview(cardView_);

  statusLabel_ = MTBookingStyle::label({}, MTBookingStyle::semiBold(15), C::MTGreenColor());
  urgentDateLabel_ = MTBookingStyle::label({}, lightItalic(12), C::MTRedColor());
  timeFontImageView_ = iconView();
  userFontImageView_ = iconView();
  dealFontImageView_ = iconView();
  oldDateLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTMediumGrayColor());
  nameLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(18), C::MTDarkGrayColor());
  sizeLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTMediumGrayColor());
  phoneLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTDarkGrayColor());
  dealDescriptionLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTDarkGrayColor(),
                                                ui::TextAlignment::Left, 2);
  dealDescriptionLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           statusLabel_, urgentDateLabel_, timeFontImageView_, userFontImageView_, dealFontImageView_, oldDateLabel_,
           nameLabel_, sizeLabel_, phoneLabel_, dealDescriptionLabel_}) {
    cardContentView_->addSubview(view);
  }
  frontButtons_ = KVBookingButtonsView::create({0, 0, bounds().width(), 120});
  cardContentView_->addSubview(frontButtons_);
  buttons_ = frontButtons_;
  buildContent();
  awakeFromNib();
}

void KVBookingCollectionViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  cardView_->setClipsToBounds(false);
  cardView_->layer()->setCornerRadius(2.0);
  cardView_->layer()->setShadowColor(ui::Color::black());
  cardView_->layer()->setShadowOpacity(0.17);
  cardView_->layer()->setShadowOffset({1.0, 2.5});
  cardView_->layer()->setBorderWidth(1.0);
  cardView_->layer()->setBorderColor(C::MTGreenColor());
}

void KVBookingCollectionViewCell::setCardBorderColor(ui::Color color) { cardView_->layer()->setBorderColor(color); }

void KVBookingCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // The card follows the slot while no sequence or scroll effect has moved it.
  if (currentAnimation_ == kAnimationNone && !showsUndoState() && cardView_->alpha() > 0 &&
      cardView_->frame().size.width != bounds().width()) {
    cardView_->setFrame(bounds());
    originalFrame_ = bounds();
  }
  const double width = cardContentView_->bounds().width();
  const double height = cardContentView_->bounds().height();
  statusLabel_->setFrame({20, 16, width - 40, 22});
  urgentDateLabel_->setFrame({20, 38, width - 40, 16});
  timeFontImageView_->setFrame({20, 70, 22, 22});
  userFontImageView_->setFrame({20, 134, 22, 22});
  nameLabel_->setFrame({52, 130, width - 72, 24});
  sizeLabel_->setFrame({52, 154, width - 72, 20});
  phoneLabel_->setFrame({52, 174, width - 72, 20});
  dealFontImageView_->setFrame({20, 212, 22, 22});
  dealDescriptionLabel_->setFrame({52, 208, width - 72, 40});
  frontButtons_->setFrame({0, height - 130, width, 120});
  layoutContent(width, height);
}

void KVBookingCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  mt_cancelScheduledDone();
  if (auto delegate = delegate_.lock()) delegate->willReuseCell(*this, bookingId_);
  const auto container = mt_container();
  if (undoBackgroundImageView_) undoBackgroundImageView_->removeFromSuperview();
  if (undoView_) undoView_->removeFromSuperview();
  undoBackgroundImageView_.reset();
  undoView_.reset();
  replyNotKept_ = false;
  undoneDuringReply_ = false;
  setHidden(false);
  cardView_->setHidden(false);
  cardView_->setAlpha(1);
  cardView_->setTransform(ui::AffineTransform::identity());
  cardContentView_->setHidden(false);
  for (const auto& subview : cardContentView_->subviews()) subview->setHidden(false);
  for (const auto& subview : container->subviews()) subview->setHidden(false);
  for (const auto& buttons : {frontButtons_, buttons_}) {
    KVBookingButtonsView::setReplySelected(*buttons->declineButton(), false);
    KVBookingButtonsView::setReplySelected(*buttons->acceptButton(), false);
    for (const auto& button : {buttons->declineButton(), buttons->acceptButton()}) {
      button->setAlpha(1);
      button->setHidden(false);
    }
    buttons->actionLabel()->setHidden(true);
    buttons->okButton()->setHidden(true);
    buttons->resetConstraints();
  }
  cardView_->setFrame({0, 0, originalFrame_.width() > 0 ? originalFrame_.width() : bounds().width(),
                       originalFrame_.height() > 0 ? originalFrame_.height() : bounds().height()});
  currentAnimation_ = kAnimationNone;
}

void KVBookingCollectionViewCell::setupForBooking(const std::shared_ptr<KVBooking>& booking,
                                                  const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate) {
  bookingId_ = booking ? booking->identifier().value_or("") : "";
  delegate_ = delegate;
  for (const auto& [icon, glyph] : {std::pair{timeFontImageView_, kTimeGlyph}, std::pair{userFontImageView_, kCustomerGlyph},
                                    std::pair{dealFontImageView_, kDealGlyph}}) {
    icon->setIconColor(C::MTLightGrayColor());
    icon->setIconIdentifier(glyph);
  }
  oldDateLabel_->setHidden(true);
  oldDateLabel_->setAttributedText(std::nullopt);
  oldDateLabel_->setText("");
  urgentDateLabel_->setHidden(true);
  urgentDateLabel_->setText("");
  // The look of a new request.
  statusLabel_->setTextColor(C::MTGreenColor());
  actionLabel()->setFont(lightItalic(15));
  setCardBorderColor(C::MTGreenColor());
  statusLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_new")));

  dealDescriptionLabel_->setText(booking ? booking->dealTitle().value_or("") : "");
  nameLabel_->setText(booking ? booking->oneLineName() : "");
  phoneLabel_->setText(booking ? booking->phoneNumber().value_or("") : "");
  const std::int64_t party = booking ? booking->partySize().value_or(0) : 0;
  sizeLabel_->setText(party < 2 ? "" : KVLocalizedFormat("bookings_party_size", {std::to_string(party)}));

  auto previous = booking ? booking->previousTimeSegment() : nullptr;
  if (previous && previous->startDate()) {
    oldDateLabel_->setHidden(false);
    oldDateLabel_->setAttributedText(struck(NSDateAddon::localeDateTimeString(*previous->startDate())));
  }
  if (booking && booking->isUrgent()) {
    const auto expiry = booking->expirationDate();
    if (expiry && expiry->timeIntervalSinceNow() < 7200) {
      urgentDateLabel_->setHidden(false);
      urgentDateLabel_->setFont(lightItalic(12));
      urgentDateLabel_->setText(KVLocalizedString("bookings_expires_soon"));
    }
    statusLabel_->setTextColor(C::MTRedColor());
    statusLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_urgent")));
    setCardBorderColor(C::MTRedColor());
  } else if (booking && booking->isRescheduled()) {
    statusLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_rescheduled")));
    setCardBorderColor(C::MTGreenColor());
  } else if (booking && booking->isCancelled()) {
    statusLabel_->setTextColor(C::MTMediumGrayColor());
    statusLabel_->setText(MTBookingStyle::upper(KVLocalizedString("bookings_status_cancelled")));
    frontButtons_->okButton()->setHidden(false);
    frontButtons_->declineButton()->setHidden(true);
    frontButtons_->acceptButton()->setHidden(true);
    setCardBorderColor(C::MTMediumGrayColor());
  }
  originalFrame_ = cardView_->frame();
  setNeedsLayout();
  layoutIfNeeded();
}

std::shared_ptr<ui::View> KVBookingCollectionViewCell::mt_container() const {
  // The side on show: the content, or a side that took its place.
  return cardView_->subviews().empty() ? cardContentView_ : cardView_->subviews().front();
}

std::shared_ptr<ui::Image> KVBookingCollectionViewCell::screenshot() { return ui::Renderer::render(*mt_container()); }

void KVBookingCollectionViewCell::animateForDecline(std::function<void(bool)> completion) {
  mt_animateReply(false, std::move(completion));
}

void KVBookingCollectionViewCell::animateForAccept(std::function<void(bool)> completion) {
  mt_animateReply(true, std::move(completion));
}

void KVBookingCollectionViewCell::mt_animateReply(bool accept, std::function<void(bool)> completion) {
  currentAnimation_ = accept ? kAnimationAccept : kAnimationDecline;
  undoneDuringReply_ = false;
  // Given with the keyboard: the keys stay on the reply's button, which takes the undo until the
  // bar's UNDO is up.
  auto& keys = ui::Application::shared().keyFocus();
  const auto focused = keys.focusedView();
  keyReply_ = focused && focused->isDescendantOf(this) && keys.showsRing(*focused) ? focused : nullptr;
  auto label = actionLabel();
  label->setText(KVLocalizedString(accept ? "bookings_accepted" : "bookings_declined"));
  label->setAlpha(0);
  label->setHidden(false);
  label->setTextColor(accept ? C::MTGreenColor() : C::MTRedColor());
  KVBookingButtonsView::setReplySelected(*(accept ? acceptButton() : declineButton()), true);
  buttons_->setNeedsLayout();
  buttons_->layoutIfNeeded();
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  // The other reply fades out, then the label shows and the chosen button shrinks beside it.
  ui::View::transition(cardView_, 0.2, O::CurveEaseOut, [weak, accept] {
    if (auto cell = weak.lock()) (accept ? cell->declineButton() : cell->acceptButton())->setAlpha(0);
  }, [weak, accept, completion = std::move(completion)](bool) mutable {
    auto cell = weak.lock();
    if (!cell) return;
    ui::View::transition(cell->cardView_, 0.3, O::CurveEaseOut, [weak, accept] {
      auto cell = weak.lock();
      if (!cell) return;
      cell->actionLabel()->setAlpha(1);
      KVBookingButtonsView& buttons = *cell->buttons_;
      if (accept) {
        buttons.setAcceptHeight(buttons.acceptHeight() / 2);
        buttons.setAcceptTrailing(buttons.bounds().width() - cell->actionLabel()->frame().minX() + 5 +
                                  buttons.acceptHeight() / 2);
      } else {
        buttons.setDeclineHeight(buttons.declineHeight() / 2);
        buttons.setDeclineLeading(cell->actionLabel()->frame().maxX() + 5 + buttons.declineHeight() / 2);
      }
      buttons.layoutIfNeeded();
    }, [weak, completion = std::move(completion)](bool finished) mutable {
      foundation::RunLoop::main().postAfter(0.3, [weak, finished, completion = std::move(completion)] {
        auto cell = weak.lock();
        if (!cell) return;
        cell->currentAnimation_ = kAnimationNone;
        if (completion) completion(finished);
      });
    });
  });
}

void KVBookingCollectionViewCell::animateForUndo() {
  currentAnimation_ = kAnimationUndo;
  auto container = mt_container();
  // A reply given with the keyboard: its button goes away with the card, so the focus goes to
  // the bar's UNDO, the one thing to press within its time on screen.
  auto& keys = ui::Application::shared().keyFocus();
  const auto focused = keys.focusedView();
  const bool keyboardHere = focused && focused->isDescendantOf(this) && keys.showsRing(*focused);
  keyReply_ = keyboardHere ? focused : nullptr;
  undoBackgroundImageView_ = std::make_shared<ui::ImageView>(screenshot());
  undoBackgroundImageView_->setFrame(container->bounds());
  undoBackgroundImageView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  for (const auto& subview : container->subviews()) subview->setHidden(true);
  container->addSubview(undoBackgroundImageView_);
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  undoView_ = KVBookingUndoView::undoViewWithAction([weak] {
    if (auto cell = weak.lock()) cell->undoAction();
  });
  undoView_->setFrame(container->bounds());
  undoView_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  undoView_->setAlpha(0);
  if (replyNotKept_) undoView_->showNotKept();
  container->addSubview(undoView_);
  container->layoutIfNeeded();
  ui::View::transition(cardView_, 0.2, O::CurveEaseOut, [weak] {
    auto cell = weak.lock();
    if (!cell) return;
    const ui::Rect f = cell->cardView_->frame();
    cell->cardView_->setFrame({f.minX() + 0.1 * f.width(), f.minY() + 0.1 * f.height(), 0.8 * f.width(),
                               0.8 * f.height()});
    cell->undoView_->setAlpha(1);
    cell->cardView_->layoutIfNeeded();
  }, [weak](bool) {
    // An undo during the fade-in has started the way back meanwhile: that one ends it.
    if (auto cell = weak.lock(); cell && cell->currentAnimation_ == kAnimationUndo) {
      cell->currentAnimation_ = kAnimationNone;
    }
  });
  // The bar shows from its first frame (its end alpha is set): the focus may go there now.
  if (keyboardHere) keys.focus(undoView_->undoButton());
}

void KVBookingCollectionViewCell::animateForRedo() {
  currentAnimation_ = kAnimationRedo;
  KVBookingButtonsView::setReplySelected(*declineButton(), false);
  KVBookingButtonsView::setReplySelected(*acceptButton(), false);
  actionLabel()->setHidden(true);
  acceptButton()->setHidden(false);
  acceptButton()->setAlpha(0);
  buttons_->setAcceptTrailing(KVBookingButtonsView::kRestOffset);
  buttons_->setAcceptHeight(KVBookingButtonsView::kRestHeight / 2);
  declineButton()->setHidden(false);
  declineButton()->setAlpha(0);
  buttons_->setDeclineLeading(KVBookingButtonsView::kRestOffset);
  buttons_->setDeclineHeight(KVBookingButtonsView::kRestHeight / 2);
  buttons_->setHidden(false);
  if (auto parent = buttons_->superview()) parent->bringSubviewToFront(buttons_);
  cardView_->layoutIfNeeded();
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  ui::View::transition(cardView_, 0.2, O::CurveEaseOut, [weak] {
    auto cell = weak.lock();
    if (!cell) return;
    const ui::Rect f = cell->cardView_->frame();
    const double w = f.width() / 0.8;
    const double h = f.height() / 0.8;
    cell->cardView_->setFrame({f.minX() - 0.1 * w, f.minY() - 0.1 * h, w, h});
    if (cell->undoView_) cell->undoView_->setAlpha(0);
    cell->acceptButton()->setAlpha(1);
    cell->declineButton()->setAlpha(1);
    cell->buttons_->setAcceptHeight(KVBookingButtonsView::kRestHeight);
    cell->buttons_->setDeclineHeight(KVBookingButtonsView::kRestHeight);
    cell->cardView_->layoutIfNeeded();
  }, [weak](bool) {
    auto cell = weak.lock();
    if (!cell) return;
    cell->currentAnimation_ = kAnimationNone;
    cell->prepareForReuse();
    // The card shows the booking as it now stands in the store.
    cell->setupForBooking(KVBooking::fetchWithIdentifier(cell->bookingId_), cell->delegate_.lock());
    // Unless the keys went elsewhere meanwhile, the focus is on the card made whole.
    if (std::exchange(cell->focusAfterRedo_, false) && !ui::Application::shared().keyFocus().focusedView()) {
      cell->mt_focusRestoredCard();
    }
  });
}

bool KVBookingCollectionViewCell::mt_focusRestoredCard() {
  auto& keys = ui::Application::shared().keyFocus();
  auto reply = keyReply_.lock();
  if (reply && reply->isDescendantOf(this) && keys.focus(reply)) return true;
  for (const auto& control : std::vector<std::shared_ptr<ui::View>>{acceptButton(), declineButton(), okButton()}) {
    if (keys.focus(control)) return true;
  }
  return false;
}

void KVBookingCollectionViewCell::animateForDone() {
  currentAnimation_ = kAnimationDone;
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  ui::View::transition(cardView_, 0.4, O::CurveEaseOut, [weak] {
    auto cell = weak.lock();
    if (!cell) return;
    ui::Rect f = cell->cardView_->frame();
    const auto parent = cell->superview();
    f.origin.y = parent ? parent->frame().height() : f.height();
    cell->cardView_->setFrame(f);
    cell->cardView_->setAlpha(0);
    cell->cardView_->setTransform(ui::AffineTransform::makeRotation(kDoneAngle));
    cell->cardView_->layoutIfNeeded();
  }, [weak](bool) {
    if (auto cell = weak.lock()) cell->currentAnimation_ = kAnimationNone;
  });
}

void KVBookingCollectionViewCell::showUndoStateAndScheduleDone() {
  if (std::exchange(undoneDuringReply_, false)) {
    // Undone while the reply played: no bar, the card as the store has it, the keys on it.
    showStoredBooking();
    mt_focusRestoredCard();
    return;
  }
  animateForUndo();
  std::weak_ptr<KVBookingCollectionViewCell> weak = self();
  doneWork_ = foundation::RunLoop::main().postAfter(kUndoDuration, [weak] {
    if (auto cell = weak.lock()) cell->animateForDone();
  });
}

void KVBookingCollectionViewCell::showStoredBooking() {
  auto delegate = delegate_.lock();
  const std::string bookingId = bookingId_;
  prepareForReuse();
  setupForBooking(KVBooking::fetchWithIdentifier(bookingId), delegate);
}

void KVBookingCollectionViewCell::showReplyNotKept() {
  replyNotKept_ = true;
  if (undoView_) undoView_->showNotKept();
}

void KVBookingCollectionViewCell::mt_cancelScheduledDone() {
  doneWork_.cancel();
  doneWork_ = {};
}

void KVBookingCollectionViewCell::updateSize() {
  if (showsUndoState()) return;
  auto scroll = superview();
  if (!scroll) return;
  const auto* scrollView = dynamic_cast<ui::ScrollView*>(scroll.get());
  const double offset = scrollView ? scrollView->contentOffset().x : 0;
  const double half = scroll->frame().width() / 2;
  if (half <= 0 || originalFrame_.height() <= 0) return;
  const double centre = offset + half;
  const double distance = std::fabs(centre - frame().midX());
  const double height = originalFrame_.height() * (100 - 2.5 * distance / half) / 100;
  const double ratio = height / originalFrame_.height();
  cardView_->setAlpha(1 - 10 * (1 - ratio));
  const ui::Rect current = cardView_->frame();
  cardView_->setFrame({current.minX(), originalFrame_.minY() + (originalFrame_.height() - height) / 2, current.width(),
                       height});
}

void KVBookingCollectionViewCell::updateOnScroll() {
  auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(superview());
  if (!scroll) return;
  const double offset = scroll->contentOffset().x;
  const ui::Rect f = frame();
  const bool outside = f.minX() < offset || f.maxX() > offset + scroll->frame().width();
  auto delegate = delegate_.lock();
  if (outside && showsUndoState() && delegate) {
    mt_cancelScheduledDone();
    animateForDone();
    delegate->willReuseCell(*this, bookingId_);
  }
}

void KVBookingCollectionViewCell::undoAction() {
  trackReplyEvent("UNDO");
  mt_cancelScheduledDone();
  // The bar takes the undo from the first frame it shows, while it still fades in.
  if (currentAnimation_ != kAnimationNone && currentAnimation_ != kAnimationUndo) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // UNDO pressed with the keyboard: its bar goes, and the keys go on from the card it restores.
  auto& keys = ui::Application::shared().keyFocus();
  const auto focused = keys.focusedView();
  const bool byKeys = undoView_ && focused && focused->isDescendantOf(undoView_.get()) && keys.showsRing(*focused);
  delegate->cellUndoBookingId(*this, bookingId_, 0);
  animateForRedo();
  if (byKeys) focusAfterRedo_ = !mt_focusRestoredCard();
}

bool KVBookingCollectionViewCell::takeUndoDuringReply() {
  if (currentAnimation_ != kAnimationAccept && currentAnimation_ != kAnimationDecline) return false;
  if (undoneDuringReply_) return true;
  auto& keys = ui::Application::shared().keyFocus();
  const auto reply = keyReply_.lock();
  const auto focused = keys.focusedView();
  if (!reply || focused != reply || !keys.showsRing(*reply)) return false;
  auto delegate = delegate_.lock();
  if (!delegate) return false;
  trackReplyEvent("UNDO");
  // Taken off the queue now: the reply is never sent, whatever happens to the card meanwhile.
  delegate->cellUndoBookingId(*this, bookingId_, 0);
  undoneDuringReply_ = true;
  return true;
}

void KVBookingCollectionViewCell::trackReplyEvent(const std::string& label) {
  Tracking::GASendEventWithCategory("BOOKINGS", "REPLY_RESERVATION", label);
}
