#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <utility>
#include <string>

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Errors.h"

// The keeper of actions left not known, on its own: what the next press of the same action does,
// whose actions it keeps apart, and that nothing waits on it for ever.

namespace {

using Kind = KVActionResult::Kind;

// What the fake back end saw and what the press ended as.
struct Seen {
  int sends = 0;
  int checks = 0;
  std::optional<std::string> earlierSent;  // what the look-up first was told the open press sent
  std::optional<KVActionResult> result;
  KVUnsettledActions::SendCompletion unanswered;  // the send's completion, while it has not answered
};

class UnsettledActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    KVUnsettledActions::shared().forgetAll();
  }
  void TearDown() override {
    KVUnsettledActions::shared().forgetAll();
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useSystemClock();
  }

  static KVActionKey key(const std::string& merchant) { return {merchant, KVActionKind::kReviewReply, "rv-1"}; }

  // A press sending `text`: the send answers `answer` (none: it never answers), the record reads
  // `state` (none: the look-up never answers).
  static void press(const KVActionKey& key, const std::string& text, Seen& seen,
                    std::optional<std::optional<foundation::DomainError>> answer, std::optional<KVActionState> state) {
    KVUnsettledActions::Action action;
    action.key = key;
    action.sent = text;
    action.check = [&seen, state](const std::any* earlier) -> KVOutcomeCheck::StateCheck {
      if (earlier) seen.earlierSent = std::any_cast<std::string>(*earlier);
      return [&seen, state](const KVOutcomeCheck::StateCompletion& done) {
        ++seen.checks;
        if (state) done(*state, std::nullopt);
      };
    };
    action.send = [&seen, answer](const KVUnsettledActions::SendCompletion& done) {
      ++seen.sends;
      if (answer) return done(*answer);
      seen.unanswered = done;
    };
    action.refusalMayBeDone = KVOutcomeCheck::isConflict;
    action.asksAs = [text](const std::any& other) { return std::any_cast<std::string>(other) == text; };
    KVUnsettledActions::shared().perform(std::move(action), [&seen](const KVActionResult& result) { seen.result = result; });
    foundation::RunLoop::main().drain();
  }
  static foundation::DomainError gateway() { return KVError::errorWithCode(KVError::kOutcomeUnknown); }
  // What a second send of the same action draws.
  static foundation::DomainError conflict() {
    return foundation::DomainError(net::kErrorDomain, net::kErrorBadServerResponse, "Request failed: conflict (409)",
                                   std::nullopt, nullptr, foundation::Json{{net::kErrorStatusKey, 409}});
  }
};

struct LookFirstCase {
  const char* name;
  KVActionState record;
  int sends;
  Kind result;
  bool keptOpen;
};

const LookFirstCase kLookFirstCases[] = {
    {"done: nothing sent", KVActionState::kDone, 0, Kind::kDone, false},
    {"not done: sent once", KVActionState::kNotDone, 1, Kind::kDone, false},
    {"another's: nothing sent, told", KVActionState::kOtherwise, 0, Kind::kOtherwise, false},
    {"cannot tell: nothing sent, still open", KVActionState::kNotKnown, 0, Kind::kNotKnown, true},
};

TEST_F(UnsettledActionsTest, ThePressAfterANotKnownLooksTheRecordUpAndSendsOnlyWhenNotDone) {
  for (const auto& c : kLookFirstCases) {
    SCOPED_TRACE(c.name);
    KVUnsettledActions::shared().forgetAll();
    Seen first;
    press(key("10001"), "first words", first, gateway(), KVActionState::kNotKnown);
    ASSERT_TRUE(first.result);
    ASSERT_EQ(first.result->kind, Kind::kNotKnown);
    ASSERT_TRUE(KVUnsettledActions::shared().find(key("10001")));

    Seen next;
    press(key("10001"), "new words", next, std::optional<foundation::DomainError>(), c.record);
    EXPECT_EQ(next.checks, 1) << "looked up first";
    EXPECT_EQ(next.earlierSent, std::optional<std::string>("first words")) << "with what the open press sent";
    EXPECT_EQ(next.sends, c.sends);
    ASSERT_TRUE(next.result);
    EXPECT_EQ(next.result->kind, c.result);
    EXPECT_EQ(KVUnsettledActions::shared().find(key("10001")).has_value(), c.keptOpen);
  }
}

struct KeptRefusalCase {
  const char* name;
  KVActionState record;
  Kind result;
};

const KeptRefusalCase kKeptRefusalCases[] = {
    {"the record holds it: done", KVActionState::kDone, Kind::kDone},
    {"the record does not: the refusal told, nothing sent", KVActionState::kNotDone, Kind::kRefused},
};

// A 409 whose check could not tell stays open with that refusal: the next press checks it against
// the record before anything, never tells it as it came, and sends nothing.
TEST_F(UnsettledActionsTest, ARefusalLeftUncheckedIsCheckedAtTheNextPressNotToldAsItCame) {
  for (const auto& c : kKeptRefusalCases) {
    SCOPED_TRACE(c.name);
    KVUnsettledActions::shared().forgetAll();
    Seen first;
    press(key("10001"), "words", first, conflict(), KVActionState::kNotKnown);
    ASSERT_TRUE(first.result);
    ASSERT_EQ(first.result->kind, Kind::kNotKnown);
    ASSERT_TRUE(KVUnsettledActions::shared().find(key("10001")));

    Seen next;
    press(key("10001"), "words", next, std::optional<foundation::DomainError>(), c.record);
    EXPECT_EQ(next.checks, 1) << "checked first";
    EXPECT_EQ(next.sends, 0);
    ASSERT_TRUE(next.result);
    EXPECT_EQ(next.result->kind, c.result);
    EXPECT_FALSE(KVUnsettledActions::shared().find(key("10001")));
  }
}

TEST_F(UnsettledActionsTest, OneMerchantsOpenActionNeverTouchesAnothers) {
  Seen first;
  press(key("10001"), "words", first, gateway(), KVActionState::kNotKnown);
  ASSERT_TRUE(KVUnsettledActions::shared().find(key("10001")));

  Seen other;
  press(key("10003"), "words", other, std::optional<foundation::DomainError>(), KVActionState::kDone);
  EXPECT_EQ(other.checks, 0) << "nothing of another merchant's to look up";
  EXPECT_EQ(other.sends, 1);
  ASSERT_TRUE(other.result);
  EXPECT_EQ(other.result->kind, Kind::kDone);
  EXPECT_FALSE(KVUnsettledActions::shared().find(key("10003")));
  EXPECT_TRUE(KVUnsettledActions::shared().find(key("10001"))) << "the first merchant's still open";
}

TEST_F(UnsettledActionsTest, NeitherALookUpNorASendHoldsTheNextPressForEver) {
  // A look-up that never answers ends at the check's deadline, the action still open.
  Seen first;
  press(key("10001"), "words", first, gateway(), std::nullopt);
  EXPECT_FALSE(first.result);
  foundation::RunLoop::main().advance(KVOutcomeCheck::kCheckDeadline);
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.result->kind, Kind::kNotKnown);
  ASSERT_TRUE(KVUnsettledActions::shared().find(key("10001")));

  // Sent, and its answer never comes: a press meanwhile sends nothing and is told not known...
  Seen out;
  press(key("10001"), "words", out, std::nullopt, KVActionState::kNotDone);
  EXPECT_EQ(out.sends, 1);
  EXPECT_FALSE(out.result);
  Seen meanwhile;
  press(key("10001"), "words", meanwhile, std::optional<foundation::DomainError>(), KVActionState::kDone);
  EXPECT_EQ(meanwhile.sends + meanwhile.checks, 0);
  EXPECT_FALSE(meanwhile.result) << "waits for the press that is out";

  // ...and past the bound of a send and its checks, the press meanwhile is told not known and the
  // next press looks the record up.
  foundation::RunLoop::main().advance(KVUnsettledActions::inFlightBound());
  ASSERT_TRUE(meanwhile.result);
  EXPECT_EQ(meanwhile.result->kind, Kind::kNotKnown);
  EXPECT_EQ(meanwhile.sends + meanwhile.checks, 0);
  Seen later;
  press(key("10001"), "words", later, std::optional<foundation::DomainError>(), KVActionState::kDone);
  EXPECT_EQ(later.checks, 1);
  EXPECT_EQ(later.sends, 0);
  ASSERT_TRUE(later.result);
  EXPECT_EQ(later.result->kind, Kind::kDone);
}

// The bound holds to the second: a press just under it sends nothing and looks nothing up; just
// past it, the record is looked up. Measured from the send on the monotonic clock, so a step of
// the wall clock (back: an NTP correction; forward: a resume) neither lengthens nor shortens it.
struct BoundCase {
  const char* name;
  double wallStep;  // the wall clock alone, just after the send
  double after;     // the monotonic clock, from the send on
  bool lookedUp;
};

const BoundCase kBoundCases[] = {
    {"a second under the bound: waits", 0, KVUnsettledActions::inFlightBound() - 1, false},
    {"a second past the bound: looked up", 0, KVUnsettledActions::inFlightBound() + 1, true},
    {"the wall clock back ten minutes, past the bound: looked up", -600, KVUnsettledActions::inFlightBound() + 1, true},
    {"the wall clock forward ten minutes, a second later: waits", 600, 1, false},
    {"the wall clock forward a day, under the bound: waits", 86400, KVUnsettledActions::inFlightBound() - 1, false},
};

TEST_F(UnsettledActionsTest, TheBoundOfAPressThatIsOutIsKeptOnTheMonotonicClockToTheSecond) {
  for (const auto& c : kBoundCases) {
    SCOPED_TRACE(c.name);
    KVUnsettledActions::shared().forgetAll();
    Seen out;
    press(key("10001"), "words", out, std::nullopt, KVActionState::kNotDone);
    ASSERT_EQ(out.sends, 1);
    if (c.wallStep != 0) foundation::RunLoop::main().stepWallClock(c.wallStep);
    foundation::RunLoop::main().advance(c.after);

    Seen next;
    press(key("10001"), "words", next, std::optional<foundation::DomainError>(), KVActionState::kDone);
    EXPECT_EQ(next.sends, 0) << "never sent a second time blind";
    EXPECT_EQ(next.checks, c.lookedUp ? 1 : 0);
    EXPECT_EQ(next.result.has_value(), c.lookedUp);
    if (!c.lookedUp) {
      // It waits for the press that is out, and no longer than the bound from that press's send.
      foundation::RunLoop::main().advance(KVUnsettledActions::inFlightBound() - c.after - 0.5);
      EXPECT_FALSE(next.result) << "still within the bound";
      foundation::RunLoop::main().advance(1);
      ASSERT_TRUE(next.result) << "told at the bound";
      EXPECT_EQ(next.result->kind, Kind::kNotKnown);
      EXPECT_EQ(next.sends + next.checks, 0);
    }
    out.unanswered = nullptr;
  }
}

// A press while the same action is out sends nothing and is told that press's answer when it
// comes: asking the same, as its own; asking otherwise, the record is looked up against both
// first (the earlier press is the merchant's own) and this press sent only when it shows neither.
struct WaitingCase {
  const char* name;
  std::optional<foundation::DomainError> firstAnswer;
  KVActionState firstRecord;  // what the first press's check reads, when its answer cannot tell
  const char* secondText;
  KVActionState secondRecord;  // what the second press's look-up reads
  int secondChecks;
  int secondSends;
  Kind secondResult;
};

const WaitingCase kWaitingCases[] = {
    {"the same, taken: done", std::nullopt, KVActionState::kNotKnown, "words", KVActionState::kNotKnown, 0, 0,
     Kind::kDone},
    {"the same, answer lost and found done", KVError::errorWithCode(KVError::kOutcomeUnknown), KVActionState::kDone,
     "words", KVActionState::kNotKnown, 0, 0, Kind::kDone},
    {"the same, not known", KVError::errorWithCode(KVError::kOutcomeUnknown), KVActionState::kNotKnown, "words",
     KVActionState::kDone, 0, 0, Kind::kNotKnown},
    {"other words, the first taken: looked up, the first's found", std::nullopt, KVActionState::kNotKnown,
     "other words", KVActionState::kOtherwise, 1, 0, Kind::kOtherwise},
    {"other words, the first not done: looked up, sent", KVError::errorWithCode(KVError::kOutcomeUnknown),
     KVActionState::kNotDone, "other words", KVActionState::kNotDone, 1, 1, Kind::kDone},
    {"other words, the first not known: nothing more", KVError::errorWithCode(KVError::kOutcomeUnknown),
     KVActionState::kNotKnown, "other words", KVActionState::kDone, 0, 0, Kind::kNotKnown},
};

TEST_F(UnsettledActionsTest, APressWhileTheSameIsOutIsToldThatPresssAnswer) {
  for (const auto& c : kWaitingCases) {
    SCOPED_TRACE(c.name);
    KVUnsettledActions::shared().forgetAll();
    Seen first;
    press(key("10001"), "words", first, std::nullopt, c.firstRecord);
    ASSERT_TRUE(first.unanswered);
    Seen second;
    press(key("10001"), c.secondText, second, std::optional<foundation::DomainError>(), c.secondRecord);
    EXPECT_EQ(second.sends + second.checks, 0) << "nothing while the first is out";
    EXPECT_FALSE(second.result) << "waits for the first's answer";

    std::exchange(first.unanswered, nullptr)(c.firstAnswer);
    foundation::RunLoop::main().drain();
    ASSERT_TRUE(first.result);
    ASSERT_TRUE(second.result) << "told once the first's answer came";
    EXPECT_EQ(second.result->kind, c.secondResult);
    EXPECT_EQ(second.checks, c.secondChecks);
    EXPECT_EQ(second.sends, c.secondSends);
    if (c.secondChecks > 0) {
      EXPECT_EQ(second.earlierSent, std::optional<std::string>("words")) << "against the first";
    }
    EXPECT_EQ(first.sends, 1);
    // Nothing more comes later.
    const KVActionResult told = *second.result;
    foundation::RunLoop::main().advance(KVUnsettledActions::inFlightBound() + 1);
    EXPECT_EQ(second.result->kind, told.kind);
  }
}

// A press waiting on one that is out hears once even when the entry goes before that press's
// answer (a new word for it, a reset): as not known, and nothing later.
TEST_F(UnsettledActionsTest, APressWaitingHearsOnceWhenTheEntryIsForgotten) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every entry forgotten" : "the entry forgotten");
    KVUnsettledActions::shared().forgetAll();
    Seen first;
    press(key("10001"), "words", first, std::nullopt, KVActionState::kDone);
    Seen second;
    int told = 0;
    KVUnsettledActions::Action action;
    action.key = key("10001");
    action.sent = std::string("words");
    action.send = [&second](const KVUnsettledActions::SendCompletion&) { ++second.sends; };
    KVUnsettledActions::shared().perform(std::move(action), [&](const KVActionResult& result) {
      ++told;
      second.result = result;
    });
    foundation::RunLoop::main().drain();
    ASSERT_EQ(told, 0);
    if (all) {
      KVUnsettledActions::shared().forgetAll();
    } else {
      KVUnsettledActions::shared().forget(key("10001"));
    }
    foundation::RunLoop::main().drain();
    ASSERT_EQ(told, 1);
    EXPECT_EQ(second.result->kind, Kind::kNotKnown);
    std::exchange(first.unanswered, nullptr)(std::nullopt);
    foundation::RunLoop::main().advance(KVUnsettledActions::inFlightBound() + 1);
    EXPECT_EQ(told, 1) << "once";
    EXPECT_EQ(second.sends, 0);
  }
}

}  // namespace
