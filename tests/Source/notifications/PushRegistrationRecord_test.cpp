// The record of this device's push registrations on its own: what it decides to ask next, how
// answers move it, from when pushes count, and what it reads back from the disk (times from a
// wrong clock bounded, damaged entries, an earlier version's form and keys). No network: the
// requests are the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <string>

#include "Source/notifications/KVPushRegistrationRecord.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace notifications_test {
namespace {

using Record = KVPushRegistrationRecord;
using foundation::Json;

// The registration paths of the US back end, as the record keys its businesses.
const std::string kBlueDoor = "v2/merchants/bd/mobile/devices/dev/registration";
const std::string kHarbour = "v2/merchants/hb/mobile/devices/dev/registration";
// A back end's time (seconds since 2001), as an answer's Date carries it.
constexpr double kDate = 8.2e8;

class PushRegistrationRecordTest : public testing::Test {
 protected:
  void SetUp() override { foundation::RunLoop::main().useManualClock(); }

  static double now() { return foundation::RunLoop::main().uptime(); }
  static void pass(double seconds) { foundation::RunLoop::main().advance(seconds); }

  static Record::Entry wanted(const std::string& merchant, const std::string& token = "login-1",
                              const char* country = "US") {
    Record::Entry entry;
    entry.to.countryCode = country;
    entry.to.merchantUUID = merchant;
    entry.to.deviceId = "dev";
    entry.baseURL = "https://127.0.0.1:1/";
    entry.deviceToken = "0506";
    entry.authorization = token;
    entry.channels = {"PAYMENT"};
    return entry;
  }
  // Asks what next() decides now and answers it, dated `date` by the back end.
  static void askAndAnswer(Record& record, const std::string& business, Record::Answer answer,
                           std::optional<double> date = kDate) {
    const auto step = record.next(business, now());
    ASSERT_TRUE(step.ask) << "nothing to ask";
    ASSERT_LE(step.at, now()) << "not due yet";
    const auto sent = record.sent(business, now());
    record.answered(business, sent, answer, now(), date);
  }
  static KVPushGate::State gateOf(const Record& record, const std::string& business) {
    return record.pushGate(business).state;
  }
  // The record as a later start reads it back from the disk.
  static Record readBack(const Record& record) { return Record::fromJson(record.toJson()); }
};

// A withdrawal that gets no answer that agrees waits 30 s, then twice as long each time, and is
// given up at the eighth try; a success ends the entry.
TEST_F(PushRegistrationRecordTest, TriesWaitTwiceAsLongEachTimeAndEndAtTheEighth) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  double wait = 30;
  for (int tried = 1; tried < 8; ++tried) {
    SCOPED_TRACE(tried);
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::tryAgain));
    const auto step = record.next(kBlueDoor, now());
    ASSERT_TRUE(step.ask);
    EXPECT_DOUBLE_EQ(step.at - now(), std::min(wait, Record::kLongestRetrySeconds));
    pass(step.at - now());
    wait *= 2;
  }
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::tryAgain));
  EXPECT_EQ(record.find(kBlueDoor), nullptr) << "tried past the bound";
}

// A request given up without an answer may still land: an answer to one sent before its time
// does not take the mark away (the same business out and in again meanwhile too); the wanted
// state goes once more once the time has passed, and only that success ends it.
TEST_F(PushRegistrationRecordTest, AMarkLeavesOnlyWithASuccessSentAfterItsTime) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
  const double until = now() + Record::kMayLandSeconds;
  pass(Record::kFirstRetrySeconds);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success)) << "asked again after the wait";
  EXPECT_EQ(gateOf(record, kHarbour), KVPushGate::State::closed);
  // Out and in again, each answered.
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  ASSERT_NE(record.find(kBlueDoor), nullptr) << "the mark went with an answer sent before its time";
  record.wantRegistered(kBlueDoor, wanted("bd", "login-2"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  auto step = record.next(kBlueDoor, now());
  ASSERT_TRUE(step.ask) << "nothing more once answered";
  EXPECT_DOUBLE_EQ(step.at, until);
  // Read back by a later start, the time stays.
  record = readBack(record);
  step = record.next(kBlueDoor, now());
  ASSERT_TRUE(step.ask);
  EXPECT_NEAR(step.at, until, 1e-3);
  pass(until - now());
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  EXPECT_EQ(record.find(kBlueDoor), nullptr);
}

// An answer to what was wanted before (a registration on its way when the login ended) confirms
// nothing: what is wanted now goes at once, without a wait or a try counted.
TEST_F(PushRegistrationRecordTest, AnAnswerToWhatWasWantedBeforeConfirmsNothing) {
  for (const auto answer : {Record::Answer::success, Record::Answer::tryAgain, Record::Answer::unknown}) {
    SCOPED_TRACE(static_cast<int>(answer));
    Record record;
    record.wantRegistered(kBlueDoor, wanted("bd"));
    const auto sent = record.sent(kBlueDoor, now());
    record.wantWithdrawn(kBlueDoor, std::nullopt);
    EXPECT_FALSE(record.next(kBlueDoor, now()).ask) << "two requests of one business on their way";
    record.answered(kBlueDoor, sent, answer, now());
    const auto step = record.next(kBlueDoor, now());
    ASSERT_TRUE(step.ask);
    EXPECT_EQ(step.at, now());
    EXPECT_EQ(record.find(kBlueDoor)->tries, 0);
    EXPECT_EQ(record.find(kBlueDoor)->wanted, Record::Wanted::withdrawn);
  }
}

// A push counts for the business logged in only when the back end sent it after this device
// became registered for that business alone: after the Date of its registration's answer and of
// every other business's withdrawal done since (a give-up at the back end's time last heard), and
// the Date's second. Until then it is not known; a business not wanted registered gets none.
TEST_F(PushRegistrationRecordTest, PushesCountFromWhenTheBusinessAloneHeldTheDevice) {
  using State = KVPushGate::State;
  Record record;
  record.wantRegistered(kHarbour, wanted("hb"));
  EXPECT_EQ(gateOf(record, kHarbour), State::undecided) << "not yet answered";
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate));
  // No other business has held the device since the record began: every push counts.
  ASSERT_EQ(gateOf(record, kHarbour), State::open);
  EXPECT_EQ(record.pushGate(kHarbour).after, -std::numeric_limits<double>::infinity());
  // Its login asking other channels, or another login replacing it without a withdrawal, keeps
  // that: the device was the business's throughout.
  auto more = wanted("hb", "login-1b");
  more.channels.push_back("BOOKING");
  record.wantRegistered(kHarbour, more);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 50));
  EXPECT_EQ(record.pushGate(kHarbour).after, -std::numeric_limits<double>::infinity());

  record.wantWithdrawn(kHarbour, std::nullopt);
  EXPECT_EQ(gateOf(record, kHarbour), State::closed);
  record.wantRegistered(kBlueDoor, wanted("bd", "login-2"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, kDate + 100));
  EXPECT_EQ(gateOf(record, kBlueDoor), State::undecided) << "the business left may still hold the device";
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::tryAgain, kDate + 101));
  EXPECT_EQ(gateOf(record, kBlueDoor), State::undecided);
  pass(30);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 130));
  ASSERT_EQ(gateOf(record, kBlueDoor), State::open);
  EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, kDate + 131) << "not from the withdrawal's answer";
  EXPECT_EQ(gateOf(record, kHarbour), State::closed);
  // Read back by a later start, the time stays.
  EXPECT_DOUBLE_EQ(readBack(record).pushGate(kBlueDoor).after, kDate + 131);

  // A withdrawal given up leaves who holds the device unknown: the business logged in counts
  // from its own registration's Date as well as from the last let-go.
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  record.wantRegistered(kHarbour, wanted("hb", "login-3"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 200));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::tryAgain, kDate + 240));
  record.giveUp(kBlueDoor, "refused");
  ASSERT_EQ(gateOf(record, kHarbour), State::open);
  EXPECT_DOUBLE_EQ(record.pushGate(kHarbour).after, kDate + 201);
  EXPECT_EQ(record.vouches(), Record::Vouches::untilADatedRegistration);

  // A login's registration refused gets none, and is not asked again until it is wanted anew.
  record.wantWithdrawn(kHarbour, std::nullopt);
  record.wantRegistered(kBlueDoor, wanted("bd", "login-4"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::refused, kDate + 300));
  EXPECT_EQ(gateOf(record, kBlueDoor), State::closed);
  EXPECT_FALSE(record.next(kBlueDoor, now()).ask) << "a refused registration asked again by itself";
  pass(1800);
  EXPECT_FALSE(readBack(record).next(kBlueDoor, now()).ask);
  record.wantRegistered(kBlueDoor, wanted("bd", "login-4"));
  EXPECT_TRUE(record.next(kBlueDoor, now()).ask) << "not asked when wanted anew";
}

// A business left whose withdrawal is answered, but whose earlier request given up may still land,
// may still hold the device: the business logged in counts no push until the once-more after the
// mark's time is answered, and then only those sent after that answer.
TEST_F(PushRegistrationRecordTest, AnAnsweredWithdrawalWithAMarkStillHoldsPushesBack) {
  Record record;
  record.wantRegistered(kHarbour, wanted("hb"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::unknown, kDate));
  record.wantWithdrawn(kHarbour, std::nullopt);
  pass(30);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 30));
  ASSERT_NE(record.find(kHarbour), nullptr) << "the mark went with the withdrawal's answer";
  record.wantRegistered(kBlueDoor, wanted("bd", "login-2"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, kDate + 31));
  EXPECT_EQ(gateOf(record, kBlueDoor), KVPushGate::State::undecided);
  pass(240);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 270));
  EXPECT_EQ(record.find(kHarbour), nullptr);
  ASSERT_EQ(gateOf(record, kBlueDoor), KVPushGate::State::open);
  EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, kDate + 271);
}

// Only a registration of the business left that may still land keeps it holding the device past
// its withdrawal's answer. A withdrawal on its way when the run was killed, or given up without an
// answer, can only withdraw again when it lands: the business logged in counts its pushes from that
// answer, and the once-more after the mark moves nothing. A registration so left, or a withdrawal
// kept by an earlier version (which did not say what was on its way), holds them back until the
// once-more is answered.
TEST_F(PushRegistrationRecordTest, OnlyARegistrationThatMayStillLandHoldsPushesPastTheWithdrawal) {
  struct Case {
    const char* name;
    bool registrationLeft;  // the request left without an answer: the registration, else the withdrawal
    bool killed;            // on its way when the run was killed (read back at a start), else given up
    bool earlierVersion;    // the record read back in the form an earlier version wrote
    bool held;
  };
  const Case cases[] = {
      {"a withdrawal on its way at a kill", false, true, false, false},
      {"a withdrawal given up in the run", false, false, false, false},
      {"a registration on its way at a kill", true, true, false, true},
      {"a registration given up in the run", true, false, false, true},
      {"a withdrawal on its way, kept by an earlier version", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record record;
    record.wantRegistered(kHarbour, wanted("hb"));
    if (!c.registrationLeft) {
      ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate - 60));
      record.wantWithdrawn(kHarbour, std::nullopt);
    }
    if (c.killed) {
      record.sent(kHarbour, now());
      Json kept = record.toJson();
      if (c.earlierVersion) {
        kept = kept["entries"];
        kept[kHarbour].erase("registrationMayLand");
      }
      record = Record::fromJson(kept);
      record.started(now());
    } else {
      ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::unknown, std::nullopt));
    }
    if (c.registrationLeft) record.wantWithdrawn(kHarbour, std::nullopt);
    const double onceMoreAt = now() + Record::kMayLandSeconds;
    pass(record.next(kHarbour, now()).at - now());
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 30));
    record.wantRegistered(kBlueDoor, wanted("bd", "login-2"));
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, kDate + 31));
    const auto expected = c.held ? KVPushGate::State::undecided : KVPushGate::State::open;
    EXPECT_EQ(gateOf(record, kBlueDoor), expected);
    EXPECT_EQ(gateOf(readBack(record), kBlueDoor), expected) << "read back by a later start";
    if (!c.held) {
      EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, kDate + 31);
    }
    // The once-more, after what was left could have landed.
    const auto onceMore = record.next(kHarbour, now());
    ASSERT_TRUE(onceMore.ask) << "no once-more";
    EXPECT_NEAR(onceMore.at, onceMoreAt, 1e-3);
    pass(onceMore.at - now());
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 270));
    EXPECT_EQ(record.find(kHarbour), nullptr);
    ASSERT_EQ(gateOf(record, kBlueDoor), KVPushGate::State::open);
    EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, c.held ? kDate + 271 : kDate + 31)
        << "the once-more of what could only withdraw moved the let-go";
  }
}

// What a start finds, and the Date of the registration's answer: the business logged in counts
// every push once its registration is answered when the record has seen every holder of the
// device; where it cannot vouch (an earlier version's record in either form), the registration
// is asked again at the start and its pushes count from its Date. A push the back end sent 3 s
// after it registered this device is told in every case but the one that cannot be told apart and
// the one after a let-go written while the back end's clock ran an hour ahead (the safe side).
TEST_F(PushRegistrationRecordTest, WhatAStartKeptAndTheAnswersDateDecideFromWhenPushesCount) {
  using State = KVPushGate::State;
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  const auto registeredEntry = [] {
    Record one;
    one.wantRegistered(kBlueDoor, wanted("bd"));
    Json entry = one.toJson()["entries"][kBlueDoor];
    entry["known"] = "confirmed";
    for (const char* key : {"agreed", "fromOwnDate", "heardAt", "confirmedAt"}) entry.erase(key);
    return entry;
  };
  const Json typed = Json{{kBlueDoor, registeredEntry()}};
  Json stateForm = typed;
  stateForm[kBlueDoor].erase("wanted");
  stateForm[kBlueDoor].erase("known");
  stateForm[kBlueDoor]["state"] = "registered";
  Json withTimes = typed;
  withTimes[kBlueDoor]["confirmedAt"] = kDate - 50;
  const Json empty = Json{{"device", {{"vouches", true}}}, {"entries", Json::object()}};
  const Json letGo = Json{{"device", {{"vouches", true}, {"letGoAt", kDate - 100}}}, {"entries", Json::object()}};
  Json letGoAhead = letGo;
  letGoAhead["device"]["letGoAt"] = kDate + 3600;

  struct Case {
    const char* what;
    Json kept;
    std::optional<double> date;  // of the registration's answer
    bool askedAtStart;
    State state;
    double after;  // relative to kDate; kNone: every push
    bool toldAt3 = true;  // a push sent 3 s after the registration
  };
  const Case cases[] = {
      {"a new record", empty, kDate, false, State::open, kNone},
      {"a new record, the answer's Date 600 s ahead", empty, kDate + 600, false, State::open, kNone},
      {"a new record, no Date", empty, std::nullopt, false, State::open, kNone},
      {"another business let go", letGo, kDate + 600, false, State::open, -99},
      {"another business let go, no Date", letGo, std::nullopt, false, State::open, -99},
      {"another business let go under a clock an hour ahead", letGoAhead, kDate, false, State::open, 3601, false},
      {"an earlier version's typed form", typed, kDate, true, State::open, 1},
      {"an earlier version's state form", stateForm, kDate, true, State::open, 1},
      {"an earlier version's form, no Date", typed, std::nullopt, true, State::undecided, 0},
      {"the last version's form, with its Date", withTimes, kDate, false, State::open, -49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record record = Record::fromJson(c.kept);
    record.started(now());
    EXPECT_EQ(record.find(kBlueDoor) && record.next(kBlueDoor, now()).ask, c.askedAtStart);
    // The login's set-up asks for what it wants.
    record.wantRegistered(kBlueDoor, wanted("bd"));
    if (record.next(kBlueDoor, now()).ask) {
      ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, c.date));
    }
    const KVPushGate gate = record.pushGate(kBlueDoor);
    ASSERT_EQ(gate.state, c.state) << gate.waitsFor;
    if (c.state != State::open) {
      // Nothing asks it again in this run; the next start does.
      EXPECT_FALSE(record.next(kBlueDoor, now()).ask);
      Record later = readBack(record);
      later.started(now());
      EXPECT_TRUE(later.next(kBlueDoor, now()).ask);
      continue;
    }
    EXPECT_EQ(gate.after, c.after == kNone ? kNone : kDate + c.after);
    EXPECT_EQ(kDate + 3 > gate.after, c.toldAt3) << "a push sent 3 s after the registration";
    EXPECT_EQ(readBack(record).pushGate(kBlueDoor).after, gate.after) << "a later start reads it otherwise";
  }
}

// A withdrawal answered without a Date lets go no earlier than the back end could have acted: at
// the Date of a later answer of that back end; until then the business logged in waits, also
// across a start. The time a business let go never moves back.
TEST_F(PushRegistrationRecordTest, ALetGoWithoutADateTakesALaterAnswersAndNeverMovesBack) {
  Record record;
  record.wantRegistered(kHarbour, wanted("hb"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate));
  record.wantWithdrawn(kHarbour, std::nullopt);
  record.wantRegistered(kBlueDoor, wanted("bd", "login-2"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, kDate + 10));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, std::nullopt));
  EXPECT_EQ(record.find(kHarbour), nullptr);
  EXPECT_EQ(record.pushGate(kBlueDoor).state, KVPushGate::State::undecided) << "let go at an older answer's time";
  Record later = readBack(record);
  EXPECT_EQ(later.pushGate(kBlueDoor).state, KVPushGate::State::undecided);
  ASSERT_EQ(later.letGoWithoutDate().count("https://127.0.0.1:1/"), 1u);
  EXPECT_LE(later.letGoWithoutDate().at("https://127.0.0.1:1/"), now());

  record.heardAfterLetGo("https://127.0.0.1:2/", kDate + 30);
  EXPECT_EQ(record.pushGate(kBlueDoor).state, KVPushGate::State::undecided) << "another back end's Date";
  record.heardAfterLetGo("https://127.0.0.1:1/", kDate + 40);
  ASSERT_EQ(record.pushGate(kBlueDoor).state, KVPushGate::State::open);
  EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, kDate + 41);

  // A later withdrawal whose Date reads earlier (a node whose clock runs behind) moves nothing back.
  record.wantRegistered(kHarbour, wanted("hb", "login-3"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate + 50));
  record.wantWithdrawn(kHarbour, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success, kDate - 500));
  EXPECT_DOUBLE_EQ(*record.letGoAt(), kDate + 40);
  EXPECT_DOUBLE_EQ(record.pushGate(kBlueDoor).after, kDate + 41);
  // Kept when no entry is left.
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success, kDate + 60));
  ASSERT_TRUE(record.entries().empty());
  EXPECT_DOUBLE_EQ(*readBack(record).letGoAt(), kDate + 60);
}

// A request that leaves at or after the mark's time asks once more; an answer that moves the mark
// on (another request given up) owes a new once-more, at a start too.
TEST_F(PushRegistrationRecordTest, ANewMarkClearsTheOnceMore) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
  pass(Record::kMayLandSeconds);
  const auto sent = record.sent(kBlueDoor, now());
  EXPECT_TRUE(record.find(kBlueDoor)->askedAfterMark);
  record.answered(kBlueDoor, sent, Record::Answer::unknown, now(), kDate);
  EXPECT_FALSE(record.find(kBlueDoor)->askedAfterMark) << "the new mark's once-more counted as asked";
  Record later = readBack(record);
  later.started(now());
  EXPECT_GT(*later.find(kBlueDoor)->unknownUntil, now()) << "a start took the new mark as settled";
}

// Times read back wait at most what they were made for from now, whatever the clock that wrote
// them said; numbers no run writes, and an entry whose key is not its business, are damaged.
TEST_F(PushRegistrationRecordTest, WhatIsReadBackIsBoundedOrDropped) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
  record.wantWithdrawn(kBlueDoor, std::nullopt);
  pass(30);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::tryAgain));
  // Written by a run whose wall clock was a day fast.
  foundation::RunLoop::main().stepWallClock(86400);
  const Json written = record.toJson();
  foundation::RunLoop::main().stepWallClock(-86400);
  const Record read = Record::fromJson(written);
  ASSERT_NE(read.find(kBlueDoor), nullptr);
  EXPECT_LE(*read.find(kBlueDoor)->unknownUntil, now() + Record::kMayLandSeconds);
  EXPECT_LE(*read.find(kBlueDoor)->notBefore, now() + Record::kLongestRetrySeconds);

  struct Damage {
    const char* what;
    const char* key;
    Json value;
  };
  const Damage damages[] = {
      {"a negative try count", "tries", -1},
      {"more tries than the bound", "tries", Record::kMostTries + 1},
      {"a try count that is no whole number", "tries", 1.5},
      {"a negative time", "unknownUntil", -5.0},
      {"a huge time", "notBefore", 1e300},
      {"a time that is text", "unknownUntil", "soon"},
      {"an unknown wanted state", "wanted", "maybe"},
      {"an unknown known state", "known", "perhaps"},
      {"another business's fields", "merchantUUID", "hb"},
      {"channels that are not a list", "channels", "PAYMENT"},
      {"an address without a host", "baseURL", "nohost/"},
      {"an address that is no URL", "baseURL", "https://"},
      {"let go while its registration given up may still land", "released", true},
      {"a flag that is text", "registrationMayLand", "no"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    Json stored = written;
    auto& entries = stored["entries"];
    entries[kBlueDoor][damage.key] = damage.value;
    entries[kHarbour] = written["entries"][kBlueDoor];
    entries[kHarbour]["merchantUUID"] = "hb";
    entries[kHarbour]["wanted"] = "registered";
    const Record kept = Record::fromJson(stored);
    EXPECT_EQ(kept.find(kBlueDoor), nullptr) << "a damaged entry was kept";
    ASSERT_NE(kept.find(kHarbour), nullptr) << "a sound entry went with it";
    // Whoever the dropped entry was, it may still hold the device.
    EXPECT_EQ(kept.vouches(), Record::Vouches::untilADatedRegistration);
    EXPECT_TRUE(kept.find(kHarbour)->fromOwnDate);
  }
  EXPECT_EQ(Record::fromJson(written).vouches(), Record::Vouches::yes);
}

// A step of the wall clock in the run (a correction, a resume) moves no time of the record: what
// this run wrote, it reads back on its own clock.
TEST_F(PushRegistrationRecordTest, AStepOfTheWallClockInTheRunMovesNoTime) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
  const Record::Entry before = *record.find(kBlueDoor);
  ASSERT_TRUE(record.save());
  for (const double step : {3600.0, -3600.0}) {
    SCOPED_TRACE(step);
    foundation::RunLoop::main().stepWallClock(step);
    const Record read = Record::load();
    foundation::RunLoop::main().stepWallClock(-step);
    ASSERT_NE(read.find(kBlueDoor), nullptr);
    EXPECT_EQ(read.find(kBlueDoor)->unknownUntil, before.unknownUntil);
    EXPECT_EQ(read.find(kBlueDoor)->notBefore, before.notBefore);
  }
  ASSERT_TRUE(Record().save());
}

// An earlier version's form: asked (its answer may still come), registered, given up with its
// time, to be withdrawn, and answered with a time to go once more.
TEST_F(PushRegistrationRecordTest, AnEarlierVersionsFormIsReadAsWhatItMeant) {
  const double wall = foundation::RunLoop::main().now();
  const auto old = [](const char* state) {
    return Json{{"platform", 0},      {"deployment", 0},   {"countryCode", "US"}, {"merchantUUID", "bd"},
                {"deviceId", "dev"}, {"deviceToken", "0506"}, {"authorization", "t"},
                {"baseURL", "https://127.0.0.1:1/"}, {"state", state}};
  };
  struct Case {
    const char* state;
    double mayLandIn;   // 0: none
    double notBeforeIn;  // 0: none
    Record::Wanted wanted;
    Record::Known known;
    bool marked;
  };
  const Case cases[] = {
      {"asked", 0, 0, Record::Wanted::registered, Record::Known::onItsWay, false},
      // Without the Date its pushes count from: asked again.
      {"registered", 0, 0, Record::Wanted::registered, Record::Known::unconfirmed, false},
      {"givenUp", 100, 0, Record::Wanted::registered, Record::Known::unconfirmed, true},
      {"withdraw", 0, 0, Record::Wanted::withdrawn, Record::Known::unconfirmed, false},
      {"withdraw", 0, 100, Record::Wanted::withdrawn, Record::Known::confirmed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + (c.notBeforeIn ? " answered" : ""));
    Json entry = old(c.state);
    if (c.mayLandIn) entry["mayLandUntil"] = wall + c.mayLandIn;
    if (c.notBeforeIn) entry["notBefore"] = wall + c.notBeforeIn;
    const Record read = Record::fromJson(Json{{kBlueDoor, entry}});
    const auto* found = read.find(kBlueDoor);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->wanted, c.wanted);
    EXPECT_EQ(found->known, c.known);
    EXPECT_EQ(found->unknownUntil.has_value(), c.marked);
    EXPECT_EQ(read.vouches(), Record::Vouches::untilADatedRegistration);
    if (c.marked) {
      EXPECT_NEAR(*found->unknownUntil, now() + 100, 1e-3);
    }
  }
}

// A start: a request on its way when the run before ended may still land; what may have landed
// since is asked again at once (a withdrawal answered before a registration given up could
// land); waits end (a start asks at once).
TEST_F(PushRegistrationRecordTest, AStartMarksWhatWasOnItsWayAndAsksAtOnce) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  record.sent(kBlueDoor, now());
  const std::string kCoffee = "v2/merchants/hc/mobile/devices/dev/registration";
  record.wantRegistered(kCoffee, wanted("hc"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kCoffee, Record::Answer::unknown));
  record.wantWithdrawn(kCoffee, std::nullopt);
  pass(Record::kFirstRetrySeconds);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kCoffee, Record::Answer::success));
  ASSERT_EQ(record.find(kCoffee)->known, Record::Known::confirmed);
  record.wantRegistered(kHarbour, wanted("hb"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::tryAgain));
  Record next = readBack(record);
  next.started(now());
  const auto blueDoor = next.next(kBlueDoor, now());
  ASSERT_TRUE(blueDoor.ask);
  EXPECT_EQ(blueDoor.at, now());
  ASSERT_TRUE(next.find(kBlueDoor)->unknownUntil);
  EXPECT_DOUBLE_EQ(*next.find(kBlueDoor)->unknownUntil, now() + Record::kMayLandSeconds);
  const auto harbour = next.next(kHarbour, now());
  ASSERT_TRUE(harbour.ask);
  EXPECT_EQ(harbour.at, now()) << "a start waited for the retry";
  const auto coffee = next.next(kCoffee, now());
  ASSERT_TRUE(coffee.ask);
  EXPECT_EQ(coffee.at, now()) << "a start waited for the mark's time";
  EXPECT_TRUE(next.find(kCoffee)->unknownUntil) << "the once more after it went";
}

// A mark read at a start brings its once-more counted from that start, whatever time it reads:
// past (written under a slow clock, or long ago) or ahead (a fast clock); unless the run that wrote
// it had asked once more after it already, when what the start asks at once settles it.
TEST_F(PushRegistrationRecordTest, AMarkReadAtAStartIsBoundedBothWays) {
  struct Case {
    const char* what;
    double writerClock;    // how far the writing run's wall clock was ahead
    bool askedOnceMore;    // the writing run asked once more after the mark's time
    double onceMoreIn;     // when the start's once-more goes, from the start
  };
  const Case cases[] = {
      {"a clock a day slow", -86400, false, 240},
      {"a clock a day fast", 86400, false, 240},
      {"the right clock, the mark passed while closed", 0, false, 240},
      {"the once-more asked, a clock a day slow", -86400, true, 0},
      {"the once-more asked, the right clock", 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Record record;
    record.wantRegistered(kBlueDoor, wanted("bd"));
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
    record.wantWithdrawn(kBlueDoor, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
    if (c.askedOnceMore) {
      pass(240);
      ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::tryAgain));
    }
    foundation::RunLoop::main().stepWallClock(c.writerClock);
    const Json written = record.toJson();
    foundation::RunLoop::main().stepWallClock(-c.writerClock);
    // The next start, some time after the mark's own time on the right clock.
    pass(c.writerClock == 0 && !c.askedOnceMore ? 600 : 5);
    Record next = Record::fromJson(written);
    next.started(now());
    ASSERT_NE(next.find(kBlueDoor), nullptr);
    const auto first = next.next(kBlueDoor, now());
    ASSERT_TRUE(first.ask);
    EXPECT_EQ(first.at, now()) << "the start did not ask at once";
    ASSERT_TRUE(next.find(kBlueDoor)->unknownUntil);
    EXPECT_DOUBLE_EQ(*next.find(kBlueDoor)->unknownUntil - now(), c.onceMoreIn);
    // The start's ask answered: the once-more follows at the mark's time, or nothing more.
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(next, kBlueDoor, Record::Answer::success));
    if (c.onceMoreIn == 0) {
      EXPECT_EQ(next.find(kBlueDoor), nullptr) << "asked once more again";
      continue;
    }
    const auto onceMore = next.next(kBlueDoor, now());
    ASSERT_TRUE(onceMore.ask) << "no once-more counted from the start";
    EXPECT_DOUBLE_EQ(onceMore.at - now(), c.onceMoreIn);
  }
}

// One merchant logged in under two countries of one back end is one registration there: an
// earlier version's record, keyed by country too, is read as one entry that keeps the newest wish
// (the stored login's registration, else a registration) and what either knows may still land.
TEST_F(PushRegistrationRecordTest, TwoCountriesOfOneBusinessAreOneEntry) {
  const auto keyed = [](const Record::Entry& entry) {
    Record one;
    one.wantRegistered("k", entry);
    Json stored = one.toJson()["entries"]["k"];
    return std::pair{*Record::earlierKeyOf(entry.to), stored};
  };
  EXPECT_EQ(Record::businessOf(wanted("bd", "t", "US").to), kBlueDoor);
  EXPECT_EQ(Record::businessOf(wanted("bd", "t", "CA").to), kBlueDoor) << "Canada keyed apart on the US back end";
  auto emea = wanted("bd", "t", "DE");
  emea.to.platform = 1;
  EXPECT_EQ(Record::businessOf(emea.to), "v2/DE/merchants/bd/mobile/devices/dev/registration");

  struct Case {
    const char* what;
    const char* usWanted;  // the US entry: "registered" or "withdrawn"
    const char* caWanted;
    std::optional<std::string> storedLogin;
    const char* keptToken;  // null: either
    bool markOnUs;          // which of the two a request may still land for
  };
  const Case cases[] = {
      {"both registered, the stored login's kept", "registered", "registered", std::string("ca-login"), "ca-login",
       true},
      {"both registered, the other stored", "registered", "registered", std::string("us-login"), "us-login", true},
      {"both registered, the mark on the one left", "registered", "registered", std::string("us-login"), "us-login",
       false},
      {"a withdrawal and a later login", "withdrawn", "registered", std::nullopt, "ca-login", true},
      {"a login and a later withdrawal", "registered", "withdrawn", std::nullopt, "us-login", true},
      {"both withdrawn", "withdrawn", "withdrawn", std::nullopt, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [usKey, us] = keyed(wanted("bd", "us-login", "US"));
    auto [caKey, ca] = keyed(wanted("bd", "ca-login", "CA"));
    ASSERT_NE(usKey, caKey);
    us["wanted"] = c.usWanted;
    us["known"] = "confirmed";
    ca["wanted"] = c.caWanted;
    ca["known"] = "confirmed";
    // A request of one of them may still land.
    (c.markOnUs ? us : ca)["unknownUntil"] = foundation::RunLoop::main().now() + 100;
    const Record read = Record::fromJson(Json{{usKey, us}, {caKey, ca}}, c.storedLogin);
    ASSERT_EQ(read.entries().size(), 1u);
    const auto* entry = read.find(kBlueDoor);
    ASSERT_NE(entry, nullptr);
    if (c.keptToken) {
      EXPECT_EQ(entry->authorization, c.keptToken);
    }
    EXPECT_TRUE(entry->unknownUntil.has_value()) << "what may still land was dropped";
    // Two wishes that differ leave what the back end holds unknown, and a registration of an
    // earlier version's record has no Date to count its pushes from: asked again.
    const bool agree = std::string(c.usWanted) == c.caWanted && entry->wanted == Record::Wanted::withdrawn;
    EXPECT_EQ(entry->known, agree ? Record::Known::confirmed : Record::Known::unconfirmed);
  }
}

}  // namespace
}  // namespace notifications_test
