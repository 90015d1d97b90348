// The record of this device's push registrations on its own: what it decides to ask next, how
// answers move it, and what it reads back from the disk (times from a wrong clock bounded, damaged
// entries and an earlier version's form). No network: the requests are the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Source/notifications/KVPushRegistrationRecord.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace notifications_test {
namespace {

using Record = KVPushRegistrationRecord;
using foundation::Json;

constexpr const char* kBlueDoor = "0/US/bd/dev";
constexpr const char* kHarbour = "0/US/hb/dev";

class PushRegistrationRecordTest : public testing::Test {
 protected:
  void SetUp() override { foundation::RunLoop::main().useManualClock(); }

  static double now() { return foundation::RunLoop::main().uptime(); }
  static void pass(double seconds) { foundation::RunLoop::main().advance(seconds); }

  static Record::Entry wanted(const std::string& merchant, const std::string& token = "login-1") {
    Record::Entry entry;
    entry.to.countryCode = "US";
    entry.to.merchantUUID = merchant;
    entry.to.deviceId = "dev";
    entry.baseURL = "https://127.0.0.1:1/";
    entry.deviceToken = "0506";
    entry.authorization = token;
    entry.channels = {"PAYMENT"};
    return entry;
  }
  // Asks what next() decides now and answers it.
  static void askAndAnswer(Record& record, const std::string& business, Record::Answer answer) {
    const auto step = record.next(business, now());
    ASSERT_TRUE(step.ask) << "nothing to ask";
    ASSERT_LE(step.at, now()) << "not due yet";
    const auto sent = record.sent(business, now());
    record.answered(business, sent, answer, now());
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
  double wait = Record::kFirstRetrySeconds;
  for (int tried = 1; tried < Record::kMostTries; ++tried) {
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
  EXPECT_FALSE(record.pushesCountFor(kHarbour));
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

// A push counts for the business logged in only while its registration is confirmed and no other
// business may hold this device.
TEST_F(PushRegistrationRecordTest, PushesCountOnlyWhileNoOtherBusinessMayHoldTheDevice) {
  Record record;
  record.wantRegistered(kHarbour, wanted("hb"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success));
  EXPECT_TRUE(record.pushesCountFor(kHarbour));
  record.wantWithdrawn(kHarbour, std::nullopt);
  record.wantRegistered(kBlueDoor, wanted("bd"));
  EXPECT_FALSE(record.pushesCountFor(kBlueDoor)) << "not yet confirmed";
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::success));
  EXPECT_FALSE(record.pushesCountFor(kBlueDoor)) << "the business left may still hold the device";
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::tryAgain));
  EXPECT_FALSE(record.pushesCountFor(kBlueDoor));
  pass(Record::kFirstRetrySeconds);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kHarbour, Record::Answer::success));
  EXPECT_TRUE(record.pushesCountFor(kBlueDoor));
  EXPECT_FALSE(record.pushesCountFor(kHarbour));
}

// Times read back wait at most what they were made for from now, whatever the clock that wrote
// them said; numbers no run writes, and an entry whose key is not its business, are damaged.
TEST_F(PushRegistrationRecordTest, WhatIsReadBackIsBoundedOrDropped) {
  Record record;
  record.wantRegistered(kBlueDoor, wanted("bd"));
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(record, kBlueDoor, Record::Answer::unknown));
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
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    Json stored = written;
    stored[kBlueDoor][damage.key] = damage.value;
    stored[kHarbour] = written[kBlueDoor];
    stored[kHarbour]["merchantUUID"] = "hb";
    const Record kept = Record::fromJson(stored);
    EXPECT_EQ(kept.find(kBlueDoor), nullptr) << "a damaged entry was kept";
    EXPECT_NE(kept.find(kHarbour), nullptr) << "a sound entry went with it";
  }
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
      {"registered", 0, 0, Record::Wanted::registered, Record::Known::confirmed, false},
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
  const char* const kCoffee = "0/US/hc/dev";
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

}  // namespace
}  // namespace notifications_test
