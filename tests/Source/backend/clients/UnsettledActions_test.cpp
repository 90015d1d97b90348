#include <gtest/gtest.h>

#include <any>
#include <optional>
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
      if (answer) done(*answer);
    };
    action.refusalMayBeDone = KVOutcomeCheck::isConflict;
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
  ASSERT_TRUE(meanwhile.result);
  EXPECT_EQ(meanwhile.result->kind, Kind::kNotKnown);

  // ...and past the bound of a send and its checks, the next press looks the record up.
  foundation::RunLoop::main().advance(KVUnsettledActions::inFlightBound());
  Seen later;
  press(key("10001"), "words", later, std::optional<foundation::DomainError>(), KVActionState::kDone);
  EXPECT_EQ(later.checks, 1);
  EXPECT_EQ(later.sends, 0);
  ASSERT_TRUE(later.result);
  EXPECT_EQ(later.result->kind, Kind::kDone);
}

}  // namespace
