/*
 * Drives the phone booking cards and the day strip through taps and a manual clock, then compares
 * what they show and what they send out. A test creates bookings in an in-memory store, puts a
 * card for one of them on screen and steps time across the moments where its state changes.
 * Replies arrive as text lines in a recording delegate and tracking events in a recording tracker,
 * so order and repeats can be checked. The store has to exist before the first booking is created,
 * and store, locale, time zone, tracker, clock and animator are shared by the process, so each
 * test sets them up and puts them back. The day strip tests also use its data source and cell
 * directly, without a window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/bookings/Phone/KVBookingARSECollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingBadgeView.h"
#include "Source/bookings/Phone/KVDayPickerViewCell.h"
#include "Source/bookings/Phone/KVBookingG3CollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingTextPopupView.h"
#include "Source/bookings/Phone/KVDayPickerView.h"
#include "Source/bookings/Phone/KVPickerDaySource.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/Source/bookings/phone/PhoneTestSupport.h"

namespace {

using foundation::Date;
using phone_test::GAEvent;
using phone_test::RecordingCardDelegate;
using phone_test::RecordingGA;

// Parses a UTC timestamp and dereferences the result unchecked, so the text must match the pattern
// exactly. New York is four hours behind in May: 22:00Z is 18:00 on the cards.
Date cardZ(const std::string& text) { return *foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'").date(text); }

// Cards in a phone window on the manual clock, over an in-memory store, in New York.
class PhoneBookingCardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal check, because without a store no booking can be created and the test body would
    // have nothing to work on.
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    foundation::Locale::setCurrent("en_US");
    foundation::TimeZone::setSystem("America/New_York");
    foundation::RunLoop::main().useManualClock(800000000);
    ui::Application::shared().reset();
    ui::Animator::shared().reset();
    ga_ = std::make_shared<RecordingGA>();
    // Replaces the shared tracker, so that events sent from anywhere in the card code end up in
    // ga_.
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
    root_ = std::make_shared<ui::ViewController>();
    window_ = ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    delegate_ = std::make_shared<RecordingCardDelegate>();
  }
  void TearDown() override {
    // Window and root view go before the store is cleaned up, since the cards in them were set up
    // with bookings from that store.
    window_.reset();
    root_.reset();
    Tracking::setSharedInstance(nullptr);
    ui::Animator::shared().reset();
    ui::Application::shared().reset();
    foundation::TimeZone::setSystem(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
    foundation::RunLoop::main().reset();
    KVModel::cleanUp();
  }

  // Stores a booking for two at 18:00 New York time. Tests change single fields afterwards, before
  // the card is shown, as a card takes its texts when it is set up.
  static std::shared_ptr<KVBooking> booking(const std::string& id, const std::string& status) {
    auto booking = KVBooking::createEntity();
    booking->setIdentifier(id);
    booking->setStatus(status);
    booking->setFirstName(std::string("Ada"));
    booking->setLastName(std::string("Lovelace"));
    booking->setPhoneNumber(std::string("+1 312 555 0100"));
    booking->setDealTitle(std::string("Sourdough class for two"));
    booking->setPartySize(2);
    booking->setEarliestDate(cardZ("2030-05-03T22:00:00Z"));
    return booking;
  }
  // Makes one offered time window from two UTC times. The duration is in seconds, 3600 being a
  // service of one hour.
  static std::shared_ptr<KVBookingTimeSegment> window(const std::string& start, const std::string& end,
                                                      int duration) {
    auto segment = KVBookingTimeSegment::createEntity();
    segment->setStartDate(cardZ(start));
    segment->setEndDate(cardZ(end));
    segment->setDuration(duration);
    return segment;
  }
  // Puts a new card of the given type in the window, sets it up and lays it out, so it can be
  // tapped at once. The card stays on the root view until the caller removes it, which matters in
  // loops that show several. Its width of 335 is what the frame checks count from.
  template <class Card>
  std::shared_ptr<Card> show(const std::shared_ptr<KVBooking>& shown) {
    auto card = Card::create({20, 80, 335, 480});
    root_->view()->addSubview(card);
    card->setupForBooking(shown, delegate_);
    ui::Interaction::layout();
    return card;
  }
  // Moves the clock and runs the work that has come due, but does not lay out. A test that needs
  // cells created by the step calls layout itself.
  static void advance(double seconds) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
  }

  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<RecordingCardDelegate> delegate_;
};

TEST_F(PhoneBookingCardsTest, AnUrgentRequestExpiresSoonBelowTwoHours) {
  struct Case {
    double expiresIn;
    bool expiresSoon;
  };
  // The limit itself does not count as soon: 7199 seconds shows the text and 7200 does not. This
  // can be checked to the second because the manual clock does not run on between setting the date
  // and showing the card.
  for (const Case& c : {Case{7199, true}, Case{7200, false}, Case{9000, false}}) {
    auto urgent = booking("rr-u", "urgent");
    urgent->setExpirationDate(Date::now().addingTimeInterval(c.expiresIn));
    auto card = show<KVBookingG3CollectionViewCell>(urgent);
    EXPECT_EQ(!card->urgentDateLabel()->isHidden(), c.expiresSoon) << c.expiresIn;
    EXPECT_EQ(card->urgentDateLabel()->text(), c.expiresSoon ? "Expires soon" : "") << c.expiresIn;
    EXPECT_EQ(card->statusLabel()->text(), "URGENT");
    // Card and booking both go before the next round, which creates a booking with the same id
    // again.
    card->removeFromSuperview();
    urgent->deleteEntity();
  }
}

TEST_F(PhoneBookingCardsTest, PartySizeShowsFromTwoAndACancelledRequestOnlyOffersOK) {
  auto request = booking("rr-1", "requested");
  // Nobody and a single guest both leave the label empty; the text starts at two.
  for (const auto& [party, text] : std::vector<std::pair<int, std::string>>{{0, ""}, {1, ""}, {2, "Party of 2"}}) {
    request->setPartySize(party);
    EXPECT_EQ(show<KVBookingG3CollectionViewCell>(request)->sizeLabel()->text(), text) << party;
  }
  auto cancelled = booking("rr-2", "user_declined");
  auto card = show<KVBookingG3CollectionViewCell>(cancelled);
  EXPECT_EQ(card->statusLabel()->text(), "CANCELLED");
  EXPECT_FALSE(card->okButton()->isHidden());
  EXPECT_TRUE(card->acceptButton()->isHidden());
  EXPECT_TRUE(card->declineButton()->isHidden());
  ASSERT_TRUE(ui::Interaction::tap(card->okButton()));
  // The reply goes out on the tap itself, and the card goes straight to its closing animation
  // without the undo bar that follows an accept or a decline.
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"ack rr-2 0.4"}));
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationDone);
  EXPECT_EQ(ga_->events.back(), (GAEvent{"BOOKINGS", "REPLY_RESERVATION", "SEEN"}));
}

// Steps through one reply on a single time line, counted from the tap: the result until 0.8 s, the
// undo bar until 2.8 s, then the fall. Checks sit 0.01 s on either side of each change, so a
// changed duration in the card shows up here.
TEST_F(PhoneBookingCardsTest, AReplyShowsItsResultThenTheUndoBarThenFallsAway) {
  auto request = booking("rr-1", "requested");
  auto card = show<KVBookingG3CollectionViewCell>(request);
  ASSERT_TRUE(ui::Interaction::tap(card->declineButton()));
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"decline rr-1 3.4"}));
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationDecline);
  EXPECT_EQ(card->actionLabel()->text(), "Declined");
  // A second tap while the sequence runs is tracked and ignored.
  ASSERT_TRUE(ui::Interaction::tap(card->declineButton()));
  EXPECT_EQ(delegate_->messages.size(), 1u);
  // Both taps were tracked, although only the first one reached the delegate.
  EXPECT_EQ(ga_->events.size(), 2u);
  advance(0.79);
  EXPECT_FALSE(card->showsUndoState());
  // The tapped button has shrunk to half of its normal 78 by the end of the sequence.
  EXPECT_EQ(card->buttonsView()->declineHeight(), 39);
  advance(0.02);  // 0.81 s: the reply sequence is over, the undo bar comes in
  EXPECT_TRUE(card->showsUndoState());
  EXPECT_TRUE(card->isDoneScheduled());
  advance(0.3);
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
  // With the undo bar in place the card has narrowed to 268, four fifths of its 335.
  EXPECT_NEAR(card->cardView()->frame().width(), 0.8 * 335, 1e-6);
  advance(1.68);  // 2.79 s
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
  advance(0.02);  // 2.81 s: the card falls away
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationDone);
  advance(0.4);
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
  EXPECT_EQ(card->cardView()->alpha(), 0);
  // The fall sends nothing more: the decline was reported once, at the tap.
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"decline rr-1 3.4"}));
}

// Runs the same steps for both replies, with chosen and other swapped. The checks fall at 0.21,
// 0.51 and 0.81 s after the tap: the other button is gone, then the word is there and the chosen
// button has shrunk, then the undo bar is in.
TEST_F(PhoneBookingCardsTest, EachReplyNamesItselfFadesTheOtherButtonAndShrinksItsOwnBesideTheWord) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accept" : "decline");
    auto request = booking(accept ? "rr-a" : "rr-d", "requested");
    auto card = show<KVBookingG3CollectionViewCell>(request);
    auto chosen = accept ? card->acceptButton() : card->declineButton();
    auto other = accept ? card->declineButton() : card->acceptButton();
    ASSERT_TRUE(ui::Interaction::tap(chosen));
    EXPECT_EQ(card->currentAnimation(),
              accept ? KVBookingCollectionViewCell::kAnimationAccept : KVBookingCollectionViewCell::kAnimationDecline);
    EXPECT_EQ(card->actionLabel()->text(), accept ? "Accepted" : "Declined");
    EXPECT_EQ(card->actionLabel()->textColor(), accept ? UIColorMerchant::MTGreenColor() : UIColorMerchant::MTRedColor());
    advance(0.21);
    EXPECT_EQ(other->alpha(), 0);
    EXPECT_EQ(chosen->alpha(), 1);
    advance(0.3);
    EXPECT_EQ(card->actionLabel()->alpha(), 1);
    const auto& buttons = *card->buttonsView();
    const auto& word = card->actionLabel()->frame();
    if (accept) {
      EXPECT_EQ(buttons.acceptHeight(), 39);
      EXPECT_EQ(buttons.declineHeight(), 78);
      // The accept button ends up left of the word and is placed from the right edge: the distance
      // back to the word's start, a gap of 5 and half the shrunken size. With a width of 300 and a
      // word starting at 120 that is 300 - 120 + 5 + 19.5 = 204.5.
      EXPECT_DOUBLE_EQ(buttons.acceptTrailing(), buttons.bounds().width() - word.minX() + 5 + 39 / 2.0);
    } else {
      EXPECT_EQ(buttons.declineHeight(), 39);
      EXPECT_EQ(buttons.acceptHeight(), 78);
      // The decline button ends up right of the word and is placed from the left edge, so the
      // word's end is used directly: an end at 180 gives 180 + 5 + 19.5 = 204.5.
      EXPECT_DOUBLE_EQ(buttons.declineLeading(), word.maxX() + 5 + 39 / 2.0);
    }
    EXPECT_FALSE(card->showsUndoState());
    advance(0.3);  // the sequence is over: the undo bar comes in
    EXPECT_TRUE(card->showsUndoState());
    card->removeFromSuperview();
    request->deleteEntity();
  }
}

TEST_F(PhoneBookingCardsTest, UndoRedoesTheCardFromTheStore) {
  auto request = booking("rr-1", "requested");
  auto card = show<KVBookingG3CollectionViewCell>(request);
  ASSERT_TRUE(ui::Interaction::tap(card->acceptButton()));
  // Inside the time in which the undo bar stands, between 0.8 and 2.8 s after the tap.
  advance(1.2);
  ASSERT_TRUE(card->showsUndoState());
  // Changed while the undo bar covers the card, so the name seen later tells whether the card read
  // the booking again or kept its old texts.
  request->setFirstName(std::string("Grace"));
  request->setLastName(std::string("Hopper"));
  ASSERT_TRUE(ui::Interaction::tap(card->undoView()->undoButton()));
  EXPECT_EQ(card->currentAnimation(), KVBookingCollectionViewCell::kAnimationRedo);
  // The pending fall has to be called off at the tap, or it would still take the restored card
  // away.
  EXPECT_FALSE(card->isDoneScheduled());
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"accept rr-1 3.4", "undo rr-1 0"}));
  advance(0.25);
  // The reset tells the inbox once; the card is full size and shows the booking as stored now.
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"accept rr-1 3.4", "undo rr-1 0", "reuse rr-1"}));
  EXPECT_FALSE(card->showsUndoState());
  EXPECT_EQ(card->nameLabel()->text(), "Grace Hopper");
  EXPECT_NEAR(card->cardView()->frame().width(), 335, 1e-6);
  EXPECT_EQ(card->buttonsView()->acceptHeight(), 78);
  // Goes well past the moment at which the fall was due; the card must still be fully visible.
  advance(5);
  EXPECT_EQ(card->cardView()->alpha(), 1);
  EXPECT_EQ(ga_->events.back(), (GAEvent{"BOOKINGS", "REPLY_RESERVATION", "UNDO"}));
}

TEST_F(PhoneBookingCardsTest, TheTentativeCardOffersEveryHalfHourWhileTheServiceFits) {
  auto tentative = booking("rr-t", "requested");
  tentative->setIsTentative(true);
  tentative->setDuration(3600);
  // 18:00 to 21:00 in New York, then a window shorter than the service the next day.
  tentative->setTimeSegments({window("2030-05-03T22:00:00Z", "2030-05-04T01:00:00Z", 3600),
                              window("2030-05-04T23:00:00Z", "2030-05-04T23:30:00Z", 3600)});
  auto card = show<KVBookingARSECollectionViewCell>(tentative);
  auto back = card->backView();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->sortedDays().size(), 2u);
  std::vector<std::string> starts;
  for (const auto& start : back->timeSlotsForDay(back->sortedDays()[0])) {
    starts.push_back(NSDateAddon::localeStringWithFormat(start, "H:mm"));
  }
  // The last start is 20:00, which ends at 21:00 with the window. A start at 20:30 would run until
  // 21:30 and is left out.
  EXPECT_EQ(starts, (std::vector<std::string>{"18:00", "18:30", "19:00", "19:30", "20:00"}));
  // The window is shorter than the service, yet the day still offers one start instead of none.
  EXPECT_EQ(back->timeSlotsForDay(back->sortedDays()[1]).size(), 1u);
  // Day and hours are parted by a tab. Whole hours drop their minutes, and the marker stands once
  // when both ends share it.
  EXPECT_EQ(card->dateBlockLabels()[0]->text(), "Fri May 3\t6 - 9PM");
  EXPECT_EQ(card->dateBlockLabels()[1]->text(), "Sat May 4\t7 - 7:30PM");
  EXPECT_TRUE(card->dateBlockLabels()[2]->isHidden());
  EXPECT_EQ(card->sizeLabel()->text(), "(Party of 2)");
}

TEST_F(PhoneBookingCardsTest, AWindowsStartCarriesItsMarkerOnlyWhenItDiffersFromTheEnds) {
  // New York times: a window from the evening past midnight must not read as a morning one.
  struct Case {
    const char* start;
    const char* end;
    const char* text;
  };
  // In New York the windows run 19:00 to 21:30, 22:00 to 01:00, 11:30 to 14:00 and 9:00 to 11:00.
  // The first and last lie within one half of the day and name it once, at the end; the two in the
  // middle cross midnight or noon and name it twice.
  for (const Case& c : {Case{"2030-05-03T23:00:00Z", "2030-05-04T01:30:00Z", "7 - 9:30PM"},
                        Case{"2030-05-04T02:00:00Z", "2030-05-04T05:00:00Z", "10PM - 1AM"},
                        Case{"2030-05-03T15:30:00Z", "2030-05-03T18:00:00Z", "11:30AM - 2PM"},
                        Case{"2030-05-03T13:00:00Z", "2030-05-03T15:00:00Z", "9 - 11AM"}}) {
    EXPECT_EQ(KVBookingARSECollectionViewCell::formatSlotTimeWithStartDate(cardZ(c.start), cardZ(c.end)), c.text) << c.start;
  }
}

// Follows a choice on the back side through three states: day only, day and time, then another day
// with the time cleared. The accept button has to follow each of them.
TEST_F(PhoneBookingCardsTest, AcceptNeedsADayAndATimeAndCarriesStartAndEnd) {
  auto tentative = booking("rr-t", "requested");
  tentative->setIsTentative(true);
  tentative->setDuration(3600);
  tentative->setTimeSegments({window("2030-05-03T22:00:00Z", "2030-05-04T01:00:00Z", 3600),
                              window("2030-05-04T22:00:00Z", "2030-05-04T23:00:00Z", 3600)});
  auto card = show<KVBookingARSECollectionViewCell>(tentative);
  ASSERT_TRUE(ui::Interaction::tap(card->selectTimeButton()));
  advance(1.0);
  ASSERT_TRUE(card->showsBackSide());
  auto back = card->backView();
  // The day row gets its cells in this pass, and the first day is chosen along with them.
  ui::Interaction::layout();
  // The first day is chosen as soon as the day row shows; no time yet.
  ASSERT_TRUE(back->selectedDayIndexPath());
  EXPECT_EQ(back->selectedDayIndexPath()->row, 0);
  EXPECT_FALSE(back->acceptButton()->isEnabled());
  back->timesCollectionView()->tapItem(ui::IndexPath::forItem(2, 0));
  EXPECT_TRUE(back->acceptButton()->isEnabled());
  // Another day clears the time: a picked time never carries over.
  back->daysCollectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  EXPECT_FALSE(back->selectedTimeIndexPath());
  EXPECT_FALSE(back->acceptButton()->isEnabled());
  // The tap counts as made even on a disabled button, so the empty message list is what proves
  // that nothing was sent.
  ASSERT_TRUE(ui::Interaction::tap(back->acceptButton()));
  EXPECT_TRUE(delegate_->messages.empty());
  // This day's window is as long as the service, so it has one start, and the reply carries 22:00Z
  // to 23:00Z.
  back->timesCollectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(ui::Interaction::tap(back->acceptButton()));
  EXPECT_EQ(delegate_->messages,
            (std::vector<std::string>{"accept rr-t 2030-05-04T22:00:00Z 2030-05-04T23:00:00Z 3.4"}));
  // The reply plays on the back side's buttons.
  EXPECT_EQ(back->buttonsView()->actionLabel()->text(), "Accepted");
  advance(1.0);
  EXPECT_TRUE(card->showsUndoState());
}

// Uses one card for two bookings, the way a list recycles its cells: leave a picked time on the
// back, prepare for reuse, set up for the other booking and turn it again.
TEST_F(PhoneBookingCardsTest, AReusedTentativeCardComesBackOnItsFrontWithNoChoice) {
  auto tentative = booking("rr-t", "requested");
  tentative->setIsTentative(true);
  tentative->setDuration(3600);
  tentative->setTimeSegments({window("2030-05-03T22:00:00Z", "2030-05-04T01:00:00Z", 3600)});
  auto card = show<KVBookingARSECollectionViewCell>(tentative);
  card->flipAction();
  advance(1.0);
  ui::Interaction::layout();
  card->backView()->timesCollectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  ASSERT_TRUE(card->backView()->acceptButton()->isEnabled());
  // Has to come before the next set-up: it turns the card to its front and reports the old
  // booking's id.
  card->prepareForReuse();
  EXPECT_FALSE(card->showsBackSide());
  auto other = booking("rr-o", "requested");
  other->setIsTentative(true);
  other->setTimeSegments({window("2030-05-06T22:00:00Z", "2030-05-07T01:00:00Z", 3600)});
  card->setupForBooking(other, delegate_);
  card->flipAction();
  advance(1.0);
  EXPECT_FALSE(card->backView()->selectedTimeIndexPath());
  EXPECT_FALSE(card->backView()->acceptButton()->isEnabled());
  // One reuse line and no accept: the time picked for the first booking was never sent.
  EXPECT_EQ(delegate_->messages, (std::vector<std::string>{"reuse rr-t"}));
}

TEST_F(PhoneBookingCardsTest, ALongAnswerShowsTheHintAndOpensWholeShortOnesDoNot) {
  struct Case {
    std::string answer;
    bool opens;
  };
  for (const Case& c : {Case{"Yes", false},
                        Case{"A birthday surprise for my sister, she has been waiting to learn this for years", true}}) {
    auto tentative = booking("rr-q", "requested");
    tentative->setIsTentative(true);
    tentative->setQuestion1Title(std::string("Special occasion?"));
    tentative->setQuestion1Answer(c.answer);
    tentative->setTimeSegments({window("2030-05-03T22:00:00Z", "2030-05-04T01:00:00Z", 3600)});
    auto card = show<KVBookingARSECollectionViewCell>(tentative);
    // The hint and the popup go together: text in the label exactly when a tap will open the whole
    // answer.
    EXPECT_EQ(card->showMoreLabel()->text().empty(), !c.opens) << c.answer;
    ASSERT_TRUE(ui::Interaction::tap(card->questionButton()));
    advance(0.5);
    // The popup is looked up by identifier across the screen. With no popup the cast gives null,
    // which is the expected result for the short answer.
    auto popup = std::dynamic_pointer_cast<KVBookingTextPopupView>(ui::Interaction::find("booking_text_popup"));
    EXPECT_EQ(popup != nullptr, c.opens) << c.answer;
    if (popup) {
      EXPECT_EQ(popup->darkLabel()->text(), "Special occasion?");
      EXPECT_EQ(popup->lightLabel()->text(), c.answer);
      ASSERT_TRUE(ui::Interaction::tap(popup->dismissButton()));
      advance(0.5);
      EXPECT_FALSE(ui::Interaction::find("booking_text_popup"));
      // Escape closes it too.
      ASSERT_TRUE(ui::Interaction::tap(card->questionButton()));
      advance(0.5);
      ASSERT_TRUE(ui::Interaction::find("booking_text_popup"));
      EXPECT_TRUE(ui::Interaction::pressEscape());
      advance(0.5);
      EXPECT_FALSE(ui::Interaction::find("booking_text_popup"));
    }
    // Takes the card away so that the next round's question button is not shared with an old one.
    card->removeFromSuperview();
  }
  // An answer of blanks is no answer: no question shows.
  auto blank = booking("rr-b", "requested");
  blank->setIsTentative(true);
  blank->setQuestion1Title(std::string("Special occasion?"));
  blank->setQuestion1Answer(std::string("   "));
  // Blanks count as empty although the title is set, so the question is hidden together with its
  // answer.
  EXPECT_EQ(show<KVBookingARSECollectionViewCell>(blank)->questionLabel()->text(), "");
}

TEST_F(PhoneBookingCardsTest, TheBadgeStaysRoundAtAnySize) {
  auto badge = std::make_shared<KVBookingBadgeView>(ui::Rect{0, 0, 24, 24});
  EXPECT_EQ(badge->layer()->cornerRadius(), 12);
  EXPECT_EQ(badge->layer()->borderWidth(), 2);
  root_->view()->addSubview(badge);
  // The sides now differ and half of the shorter one counts: 30 / 2 = 15. Half of the longer, 20,
  // would be more than the badge can round. The radius follows after the layout pass.
  badge->setFrame({0, 0, 40, 30});
  ui::Interaction::layout();
  EXPECT_EQ(badge->layer()->cornerRadius(), 15);
}

// MARK: Day strip

TEST_F(PhoneBookingCardsTest, TheStripHoldsSixtyTwoDaysWithTodayAtThirtyOne) {
  KVPickerDaySource source;
  const Date now = Date::now();
  source.setStartDate(now);
  ASSERT_EQ(source.daysData().size(), 62u);
  const Date today = NSDateAddon::localDay(now);
  // A time in the middle of the day still finds its day, since dates are matched by local day.
  EXPECT_EQ(source.indexForDate(now), 31);
  EXPECT_EQ(*source.dateForIndex(31), today);
  EXPECT_EQ(*source.dateForIndex(0), NSDateAddon::dateByAddingCalendarDays(today, -31));
  EXPECT_EQ(source.indexForDate(NSDateAddon::dateByAddingCalendarDays(today, 30)), 61);
  EXPECT_EQ(source.indexForDate(NSDateAddon::dateByAddingCalendarDays(today, 31)), -1);
  EXPECT_EQ(source.indexForDate(std::nullopt), -1);
  EXPECT_FALSE(source.dayForIndex(62));
  EXPECT_EQ(source.dayForIndex(31)->day, foundation::Calendar::current().component(foundation::CalendarUnit::Day, now));
}

// One cell is set up three times, as in a recycled strip, so each set-up has to replace the
// colours left by the one before.
TEST_F(PhoneBookingCardsTest, TheStripMarksTheChosenDayAndToday) {
  KVPickerDaySource source;
  source.setStartDate(Date::now());
  auto cell = KVDayPickerViewCell::create();
  cell->setupForDay(source.dayForIndex(31), false);  // today, not chosen
  EXPECT_EQ(cell->dayNumberLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_EQ(cell->dayInitialLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_TRUE(cell->indicatorView()->isHidden());
  cell->setupForDay(source.dayForIndex(32), true);
  // Green and the indicator mark the chosen day; today alone gets dark gray without the indicator.
  EXPECT_EQ(cell->dayNumberLabel()->textColor(), UIColorMerchant::MTGreenColor());
  EXPECT_FALSE(cell->indicatorView()->isHidden());
  cell->setupForDay(source.dayForIndex(33), false);
  EXPECT_EQ(cell->dayNumberLabel()->textColor(), UIColorMerchant::MTMediumGrayColor());
  EXPECT_EQ(cell->dayInitialLabel()->textColor(), UIColorMerchant::MTLightGrayColor());
  EXPECT_EQ(cell->dayNumberLabel()->text(), std::to_string(source.dayForIndex(33)->day));
  EXPECT_EQ(cell->dayInitialLabel()->text().size(), 1u);
}

TEST_F(PhoneBookingCardsTest, TappingADayIsTrackedByItsDistanceFromToday) {
  const Date today = NSDateAddon::localDay(Date::now());
  // The sign is dropped and full weeks are counted down: 13 days is still 1W, 14 is 2W and 21 days
  // back is 3W. Today and distances from two to six days share xD, as 0 and 5 show, and 28 days
  // gives xM.
  for (const auto& [days, label] : std::vector<std::pair<int, std::string>>{
           {1, "1D"}, {-1, "1D"}, {0, "xD"}, {5, "xD"}, {7, "1W"}, {13, "1W"}, {14, "2W"}, {-21, "3W"}, {28, "xM"}}) {
    EXPECT_EQ(KVDayPickerView::clickLabelForDate(NSDateAddon::dateByAddingCalendarDays(today, days)), label) << days;
  }
  auto picker = KVDayPickerView::create({0, 0, 375, 50});
  picker->flowLayout()->itemSize = {375.0 / 7, 50};
  root_->view()->addSubview(picker);
  // The start date fills the strip and so comes first; a current date that is not in the strip is
  // ignored.
  picker->setStartDate(Date::now());
  picker->setCurrentDate(Date::now());
  ASSERT_EQ(picker->currentIndex()->row, 31);
  picker->addDaysToCurrentDay(-31);
  EXPECT_EQ(picker->currentIndex()->row, 0);
  // Would lead to index -1, so the selection stays on the first day.
  picker->addDaysToCurrentDay(-1);
  EXPECT_EQ(picker->currentIndex()->row, 0);
  // A day outside the strip changes nothing.
  picker->setCurrentDate(NSDateAddon::dateByAddingCalendarDays(today, 31));
  EXPECT_EQ(picker->currentIndex()->row, 0);
  picker->setCurrentDate(today);
  // Lays out after the jump back to today, so that the day two places further on can be tapped.
  ui::Interaction::layout();
  picker->tapItem(ui::IndexPath::forItem(33, 0));
  EXPECT_EQ(picker->currentIndex()->row, 33);
  EXPECT_EQ(*picker->currentDate(), NSDateAddon::dateByAddingCalendarDays(today, 2));
  // Index 33 is two days from today, which falls under xD.
  EXPECT_EQ(ga_->events.back(), (GAEvent{"BOOKINGS", "CALENDAR_CLICK_DATE", "xD"}));
}

}  // namespace
