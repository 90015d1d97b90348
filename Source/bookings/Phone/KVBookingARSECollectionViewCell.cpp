/*
 * Builds, fills and turns over the booking card. setupForBooking writes the proposed windows, the
 * question and the deal's surroundings on the front and makes a new back view for the booking;
 * flipAction and showFront then swap the two sides. Which side is showing is not stored but read
 * from whether the back view has a superview. Taps on the question or the deal open a popup when
 * their text is too wide for its label, and prepareForReuse brings back the front before the cell
 * takes another booking.
 */
#include "Source/bookings/Phone/KVBookingARSECollectionViewCell.h"

#include <algorithm>
#include <map>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/bookings/Phone/KVBookingTextPopupView.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using C = UIColorMerchant;
namespace O = ui::AnimationOption;

namespace {
constexpr const char* kQuestionGlyph = "\xEE\x98\xB1";  // U+E631
constexpr int kDateLines = 3;

// Replaces each occurrence from left to right. The search resumes after the inserted text, so a
// replacement that contains the searched text is not replaced again.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Width the text would take without wrapping: the width limit is practically unbounded, and the
// height is the label's own, or unbounded too while the label has not been laid out.
double singleLineWidth(const ui::Label& label) {
  return label.sizeThatFits({1e6, label.bounds().height() > 0 ? label.bounds().height() : 1e6}).width;
}
}  // namespace

std::shared_ptr<KVBookingARSECollectionViewCell> KVBookingARSECollectionViewCell::create(const ui::Rect& frame) {
  auto cell = std::make_shared<KVBookingARSECollectionViewCell>(frame);
  // setup() runs after make_shared because buildContent takes a shared pointer to the cell for its
  // button targets, which a constructor could not supply.
  cell->setup();
  return cell;
}

void KVBookingARSECollectionViewCell::buildContent() {
  auto content = cardContentView();
  questionFontImageView_ = std::make_shared<KVFontImageView>(ui::Rect{0, 0, 22, 22});
  questionLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(15), C::MTDarkGrayColor());
  answerLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTMediumGrayColor());
  answerLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  showMoreLabel_ = MTBookingStyle::label(
      {}, UIFontRedemption1::MTLightItalicFontWithSize(13).value_or(MTBookingStyle::light(13)), C::MTGreenColor());
  dateMainLabel_ = MTBookingStyle::label({}, MTBookingStyle::semiBold(14), C::MTMediumGrayColor());
  for (int line = 0; line < kDateLines; ++line) {
    auto label = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTDarkGrayColor());
    // Date lines stay hidden until listOfPossibleTimes has a day to put in them.
    label->setHidden(true);
    dateBlockLabels_.push_back(label);
    content->addSubview(label);
  }
  // The question and the deal open whole when they do not fit.
  questionButton_ = ui::Button::create(ui::ButtonType::Custom);
  questionButton_->setAccessibilityIdentifier("booking_question");
  dealButton_ = ui::Button::create(ui::ButtonType::Custom);
  dealButton_->setAccessibilityIdentifier("booking_deal");
  selectTimeButton_ = KVButton::create<KVSecondaryButton>();
  selectTimeButton_->setAccessibilityIdentifier("booking_select_time");
  // The order is the stacking order: the two clear buttons come last, so they lie over the labels
  // and receive the taps.
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
           questionFontImageView_, questionLabel_, answerLabel_, showMoreLabel_, dateMainLabel_, selectTimeButton_,
           questionButton_, dealButton_}) {
    content->addSubview(view);
  }
  auto self = sharedAs<KVBookingARSECollectionViewCell>();
  selectTimeButton_->addTarget(self, &KVBookingARSECollectionViewCell::flipAction, ui::ControlEvent::TouchUpInside);
  questionButton_->addTarget(self, &KVBookingARSECollectionViewCell::questionAction, ui::ControlEvent::TouchUpInside);
  dealButton_->addTarget(self, &KVBookingARSECollectionViewCell::dealAction, ui::ControlEvent::TouchUpInside);
  frontButtons()->okButton()->addTarget(self, &KVBookingARSECollectionViewCell::okAction,
                                        ui::ControlEvent::TouchUpInside);
}

// Places the front's views at fixed tops in a card of the given size. Texts start at x 52, to the
// right of the 22-point icons at x 20, and end 20 points before the right edge.
void KVBookingARSECollectionViewCell::layoutContent(double width, double height) {
  // The proposed days take the place of a fixed request's date.
  dateMainLabel_->setFrame({52, 70, width - 72, 20});
  for (std::size_t line = 0; line < dateBlockLabels_.size(); ++line) {
    // The three lines have their tops at 92, 114 and 136, which ends them at 158, above the name
    // at 172.
    dateBlockLabels_[line]->setFrame({52, 92 + 22.0 * static_cast<double>(line), width - 72, 22});
  }
  // Shares the place of the first date line; setupForBooking hides the date lines when it shows
  // this label for a cancelled booking.
  oldDateLabel()->setFrame({52, 92, width - 72, 20});
  userFontImageView_->setFrame({20, 176, 22, 22});
  nameLabel()->setFrame({52, 172, width - 72, 24});
  sizeLabel()->setFrame({52, 196, width - 72, 20});
  phoneLabel()->setFrame({52, 216, width - 72, 20});
  dealFontImageView_->setFrame({20, 250, 22, 22});
  dealDescriptionLabel()->setFrame({52, 246, width - 72, 40});
  // The block starts at 297 when there is a question to show (282 + 15) and at 282 when there is
  // none.
  const double questionTop = 282 + questionVerticalSpace_;
  questionFontImageView_->setFrame({20, questionTop + 4, 22, 22});
  questionLabel_->setFrame({52, questionTop, width - 72, 20});
  answerLabel_->setFrame({52, questionTop + 20, width - 72, 20});
  showMoreLabel_->setFrame({52, questionTop + 40, width - 72, 18});
  // Centred and measured from the bottom edge: in a 335 by 480 card the button is at x 78 and y
  // 386.
  selectTimeButton_->setFrame({std::round(width / 2 - 90), height - 94, 180, 44});
  questionButton_->setFrame({20, questionTop, width - 40, 60});
  dealButton_->setFrame({20, 246, width - 40, 40});
  // The front side has no reply buttons of its own: they are on the back side.
  frontButtons()->declineButton()->setHidden(true);
  frontButtons()->acceptButton()->setHidden(true);
  if (backView_) backView_->setFrame(cardContentView()->frame());
}

void KVBookingARSECollectionViewCell::layoutSubviews() {
  KVBookingCollectionViewCell::layoutSubviews();
  // Asked after the base layout, because the fit is judged against the labels' current bounds.
  // Once emptied, the hint comes back only when setupForBooking sets it again.
  if (doesQuestionFit()) showMoreLabel_->setText("");
}

void KVBookingARSECollectionViewCell::prepareForReuse() {
  KVBookingCollectionViewCell::prepareForReuse();
  // Must come before the reset: both showsBackSide and showFront need the back view to put the
  // front back in its place.
  if (showsBackSide()) showFront(false);
  backView_.reset();
  // The reply sequences may still point at the dropped back view's buttons, so they are returned
  // to the front's.
  setReplyButtons(frontButtons());
  // These undo what setupForBooking hides for a cancelled booking; otherwise the next request
  // would have no way to its back side.
  selectTimeButton_->setHidden(false);
  dateMainLabel_->setHidden(false);
  hidePossibleTimes();
}

void KVBookingARSECollectionViewCell::setupForBooking(
    const std::shared_ptr<KVBooking>& booking, const std::shared_ptr<KVBookingCollectionViewCellDelegate>& delegate) {
  KVBookingCollectionViewCell::setupForBooking(booking, delegate);
  frontButtons()->okButton()->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
  selectTimeButton_->setTitle(KVLocalizedString("bookings_select_date"));
  const std::int64_t party = booking ? booking->partySize().value_or(0) : 0;
  // Wraps the text already in the label, so it must run once after each base setup. A party of
  // one, or an unknown size, leaves the label empty.
  sizeLabel()->setText(party >= 2 ? "(" + sizeLabel()->text() + ")" : "");
  dateMainLabel_->setText(KVLocalizedString("bookings_available_date"));
  if (booking) listOfPossibleTimes(*booking);
  // A new back view for each booking, so no days, times or choices carry over from the previous
  // one.
  backView_ = KVBookingARSEBackView::ARSEBackViewForCell(sharedAs<KVBookingARSECollectionViewCell>(), booking);
  const auto title = booking ? booking->question1Title() : std::nullopt;
  const auto answer = booking ? booking->question1Answer() : std::nullopt;
  // Both the title and a readable answer are needed; with either missing the whole block is
  // emptied, including its icon and the see-more hint.
  if (title && answer && NSStringAddon::containsRedableText(*answer)) {
    questionFontImageView_->setIconColor(userFontImageView_->iconColor());
    questionFontImageView_->setIconIdentifier(kQuestionGlyph);
    questionLabel_->setText(*title);
    answerLabel_->setText(*answer);
    questionVerticalSpace_ = 15;
    showMoreLabel_->setText(KVLocalizedString("dashboard_dashboard_feedback_see_more"));
  } else {
    questionFontImageView_->setIconIdentifier("");
    questionLabel_->setText("");
    answerLabel_->setText("");
    questionVerticalSpace_ = 0;
    showMoreLabel_->setText("");
  }
  // Comes after listOfPossibleTimes, so that the lines it has just shown are hidden again. The
  // card then has the struck-through date and no button to the back side.
  if (booking && booking->isCancelled()) {
    const auto date = booking->sortingDate();
    ui::TextAttributes attributes;
    attributes.strikethroughStyle = ui::UnderlineStyle::Single;
    oldDateLabel()->setAttributedText(ui::AttributedString(date ? NSDateAddon::localeDateTimeString(*date) : "",
                                                           attributes));
    oldDateLabel()->setHidden(false);
    selectTimeButton_->setHidden(true);
    dateMainLabel_->setHidden(true);
    hidePossibleTimes();
  }
  setNeedsLayout();
  // Lays out at once, so the new texts and question offset take effect and the see-more hint is
  // settled before this returns.
  layoutIfNeeded();
}

// Writes one line for each local day, earliest first because the map is sorted by day. Two windows
// on Monday and one on Tuesday give two lines: Monday with the "multiple times" text, Tuesday with
// its window. It only reveals labels, and relies on hidePossibleTimes for those left from an
// earlier booking.
void KVBookingARSECollectionViewCell::listOfPossibleTimes(const KVBooking& booking) {
  std::map<foundation::Date, std::string> lines;
  for (const auto& segment : booking.timeSegments()) {
    // A window without a start has no day to be listed under.
    if (!segment || !segment->startDate()) continue;
    const auto start = *segment->startDate();
    const auto key = NSDateAddon::localDay(start);
    const std::string day = formatSlotDate(start);
    if (lines.count(key)) {
      lines[key] = day + "\t" + KVLocalizedString("bookings_mulitple_times");
    } else {
      // A window without an end is written with its start as both ends.
      lines[key] = day + "\t" + formatSlotTimeWithStartDate(start, segment->endDate().value_or(start));
    }
  }
  std::size_t index = 0;
  for (const auto& [key, line] : lines) {
    // Days beyond the third are left off the front.
    if (index >= dateBlockLabels_.size()) break;
    dateBlockLabels_[index]->setText(line);
    dateBlockLabels_[index]->setHidden(false);
    ++index;
  }
}

void KVBookingARSECollectionViewCell::hidePossibleTimes() {
  for (const auto& label : dateBlockLabels_) label->setHidden(true);
}

std::string KVBookingARSECollectionViewCell::formatSlotDate(foundation::Date date) {
  return NSDateAddon::localeStringWithFormat(date, "EEE MMM d");
}

std::string KVBookingARSECollectionViewCell::formatSlotTimeWithStartDate(foundation::Date start, foundation::Date end) {
  // The end's marker covers the start only when both lie in the same half of the day: an evening
  // window past midnight would otherwise read as a morning one ("10 - 1AM").
  const bool sameHalf =
      NSDateAddon::localeStringWithFormat(start, "a") == NSDateAddon::localeStringWithFormat(end, "a");
  // With English formats 18:00 to 20:30 reads "6 - 8:30PM", and 11:00 to 13:00 reads "11AM - 1PM".
  return remove00minutes(NSDateAddon::localeStringWithFormat(start, sameHalf ? "h:mm" : "h:mma")) + " - " +
         remove00minutes(NSDateAddon::localeStringWithFormat(end, "h:mma"));
}

std::string KVBookingARSECollectionViewCell::remove00minutes(const std::string& text) {
  // Turns "6:00PM" into "6PM" and leaves "6:30PM" as it is.
  return replaceAll(text, ":00", "");
}

// True only when the question and the answer each fit on one line. It decides both whether the
// see-more hint stays and whether a tap opens the popup.
bool KVBookingARSECollectionViewCell::doesQuestionFit() const {
  return singleLineWidth(*questionLabel_) <= questionLabel_->bounds().width() &&
         singleLineWidth(*answerLabel_) <= answerLabel_->bounds().width();
}

namespace {
void showPopup(const std::shared_ptr<KVBookingTextPopupView>& popup) {
  auto window = ui::Application::shared().keyWindow();
  // Without a key window there is nowhere to put the popup, and the tap has no effect.
  if (window) popup->addInView(window, true);
}
}  // namespace

void KVBookingARSECollectionViewCell::questionAction() {
  if (doesQuestionFit()) return;
  showPopup(KVBookingTextPopupView::bookingTextPopupViewForIcon(questionFontImageView_->iconIdentifier(),
                                                                questionLabel_->text(), answerLabel_->text()));
}

void KVBookingARSECollectionViewCell::dealAction() {
  const auto& deal = dealDescriptionLabel();
  const double lines = deal->numberOfLines() > 0 ? deal->numberOfLines() : 0;
  // Compares the unwrapped width with the room on all lines: two lines of 263 points hold 526, so
  // a text 600 wide opens the popup. This is an estimate, as it ignores space lost where words
  // wrap. A line count of zero gives no room, so text of any width opens it.
  if (singleLineWidth(*deal) <= deal->bounds().width() * lines) return;
  showPopup(KVBookingTextPopupView::bookingTextPopupViewForIcon(dealFontImageView_->iconIdentifier(), deal->text(),
                                                                std::nullopt));
}

void KVBookingARSECollectionViewCell::okAction() {
  // Tracked before the checks below, so a tap is recorded even when an animation is running or no
  // delegate is left.
  trackReplyEvent("SEEN");
  auto delegate = this->delegate();
  if (currentAnimation() != kAnimationNone || !delegate) return;
  // When the delegate turns the acknowledgement down, the card shows the stored booking again
  // instead of playing the done animation.
  if (!delegate->cellAckBookingId(*this, bookingId(), kAckDelay)) {
    showStoredBooking();
    return;
  }
  animateForDone();
}

void KVBookingARSECollectionViewCell::flipAction() {
  // Ignored while a reply animation runs, before a booking is set, and when the back is already
  // showing.
  if (currentAnimation() != kAnimationNone || !backView_ || showsBackSide()) return;
  backView_->setFrame(cardContentView()->frame());
  // Clears any earlier day and time, so each turn to the back starts with nothing chosen and
  // accept disabled.
  backView_->reloadData();
  // The transition puts the back view in the front's place in the hierarchy, which is what
  // showsBackSide then reads.
  ui::View::transitionFromView(cardContentView(), backView_, 0.5, O::TransitionFlipFromRight | O::AllowUserInteraction);
}

void KVBookingARSECollectionViewCell::showFront(bool animated) {
  if (!showsBackSide()) return;
  // The back view held the card's place while the front was out of it, so the front takes over its
  // current frame.
  cardContentView()->setFrame(backView_->frame());
  // Without animation the duration and options are both zero, which swaps the sides with no flip;
  // prepareForReuse uses this.
  ui::View::transitionFromView(backView_, cardContentView(), animated ? 0.5 : 0,
                               animated ? (O::TransitionFlipFromLeft | O::AllowUserInteraction) : 0);
}
