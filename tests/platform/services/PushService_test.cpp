#include "platform/services/PushService.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "sandbox/PushStreams.h"
#include "tests/support/SandboxFixture.h"

namespace {

using services::PushService;

class PushServiceTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    folder_ = std::filesystem::path(testing::TempDir()) /
              ("push-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    auto& push = PushService::shared();
    push.reset();
    push.setTokenFolder(folder_);
    push.setHandlers([this](const std::vector<unsigned char>& token) { tokens_.push_back(token); },
                     [this](const foundation::DomainError& error) { failures_.push_back(error.code()); },
                     [this](const foundation::Json& payload) { payloads_.push_back(payload); });
  }
  void TearDown() override {
    PushService::shared().reset();
    std::filesystem::remove_all(folder_);
    SandboxFixture::TearDown();
  }

  std::string streamPath() const { return "push/devices/" + PushService::hexToken(tokens_.at(0)) + "/stream"; }
  bool waitForPoll() {
    return waitFor([this] { return sandbox().pushStreams().waiting(PushService::hexToken(tokens_.at(0))) == 1; });
  }

  std::filesystem::path folder_;
  std::vector<std::vector<unsigned char>> tokens_;
  std::vector<long> failures_;
  std::vector<foundation::Json> payloads_;
};

TEST_F(PushServiceTest, WithoutAPushHostRegistrationFailsWithTheUnavailableCodeOnALaterPass) {
  PushService::shared().registerForRemoteNotifications();
  EXPECT_TRUE(failures_.empty()) << "answered inside the call";
  ASSERT_TRUE(waitFor([this] { return !failures_.empty(); }));
  EXPECT_EQ(failures_, std::vector<long>{PushService::kUnavailableErrorCode});
  EXPECT_TRUE(tokens_.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / PushService::kTokenFileName));
}

TEST_F(PushServiceTest, TheTokenIsMadeOnceKeptPrivateAndDescribedAsThePlatformPrintsIt) {
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  ASSERT_EQ(tokens_[0].size(), PushService::kTokenLength);
  const auto file = folder_ / PushService::kTokenFileName;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new start of the service finds the same token.
  push.reset();
  push.setTokenFolder(folder_);
  push.setPushHost(baseURL());
  push.setHandlers([this](const std::vector<unsigned char>& token) { tokens_.push_back(token); }, {}, {});
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 2; }));
  EXPECT_EQ(tokens_[1], tokens_[0]);

  EXPECT_EQ(PushService::tokenDescription({0xa1, 0xb2, 0xc3, 0xd4, 0x05, 0x06, 0x07, 0x08, 0xff}),
            "<a1b2c3d4 05060708 ff>");
  EXPECT_EQ(PushService::hexToken({0x00, 0x0f, 0xf0}), "000ff0");
}

// A pipe, a link to an endless device or a 300 MB file in the token's place is refused unread (a
// pipe nobody writes would hold the start for ever, the others would be read whole), and a new
// token is written in its place, not into it.
TEST_F(PushServiceTest, APipeADeviceOrAHugeFileInTheTokensPlaceIsReplacedUnread) {
  const auto file = folder_ / PushService::kTokenFileName;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    if (kind == 0) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else if (kind == 1) {
      std::filesystem::create_symlink("/dev/zero", file);
    } else {
      std::ofstream(file) << std::string(PushService::kTokenLength * 2, 'a') << "\n";
      std::filesystem::resize_file(file, 300u << 20);
    }
    tokens_.clear();
    auto& push = PushService::shared();
    push.reset();
    push.setTokenFolder(folder_);
    push.setPushHost(baseURL());
    push.setHandlers([this](const std::vector<unsigned char>& token) { tokens_.push_back(token); }, {}, {});
    push.registerForRemoteNotifications();
    ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
    EXPECT_NE(tokens_[0], std::vector<unsigned char>(PushService::kTokenLength, 0xaa));
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, std::streamoff(PushService::kTokenLength * 2 + 1));
  }
}

TEST_F(PushServiceTest, PayloadsPostedToTheDevicesStreamArriveInOrderWhileTheStreamStaysOpen) {
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  ASSERT_TRUE(waitForPoll());
  const std::string token = PushService::hexToken(tokens_[0]);
  sandbox().pushStreams().post(token, {{"g", {{"channels", {{"PAYMENT", 1.5}}}}}});
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 1; }));
  EXPECT_EQ(payloads_[0]["g"]["channels"]["PAYMENT"], 1.5);
  // The next poll waits again and takes the next payload.
  ASSERT_TRUE(waitForPoll());
  sandbox().pushStreams().post(token, {{"n", 2}});
  sandbox().pushStreams().post(token, {{"n", 3}});
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 3; }));
  EXPECT_EQ(payloads_[1]["n"], 2);
  EXPECT_EQ(payloads_[2]["n"], 3);
  EXPECT_EQ(push.lastEventSequence(), sandbox().pushStreams().events(token).back().sequence);
  // Another device's payload does not arrive here.
  sandbox().pushStreams().post(std::string(64, 'a'), {{"n", 4}});
  ASSERT_TRUE(waitForPoll());
  EXPECT_EQ(payloads_.size(), 3u);
}

TEST_F(PushServiceTest, AfterFailedPollsTheStreamReconnectsWithDoublingPausesOnTheLoopsClock) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  // The first poll was sent before the fault could be scripted; it is answered by the fault
  // once the stream is reset, so script two failures of the next polls.
  ASSERT_TRUE(waitForPoll());
  sandbox().script("GET", streamPath(), sandbox::Fault::withStatus(503), 2);
  sandbox().pushStreams().reset();  // the open poll comes home empty; the next ones fail
  // An empty answer that came at once is followed by a pause before the next poll.
  ASSERT_TRUE(waitFor([&] { return push.idlePause() == PushService::kFirstBackoff; }));
  loop.advance(PushService::kFirstBackoff);
  ASSERT_TRUE(waitFor([&] { return push.connectionFailures() == 1; }));
  EXPECT_EQ(push.nextBackoff(), 2 * PushService::kFirstBackoff);
  const auto polls = sandbox().requests("GET", streamPath()).size();
  // Nothing is sent again before the pause has passed on the loop's clock.
  loop.drain();
  EXPECT_EQ(sandbox().requests("GET", streamPath()).size(), polls);
  loop.advance(PushService::kFirstBackoff);
  ASSERT_TRUE(waitFor([&] { return push.connectionFailures() == 2; }));
  EXPECT_EQ(push.nextBackoff(), 4 * PushService::kFirstBackoff);
  loop.advance(2 * PushService::kFirstBackoff);
  ASSERT_TRUE(waitForPoll());
  EXPECT_EQ(sandbox().requests("GET", streamPath()).size(), polls + 2);
  // A working poll resets the pause.
  sandbox().pushStreams().post(PushService::hexToken(tokens_[0]), {{"n", 1}});
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 1; }));
  EXPECT_EQ(push.connectionFailures(), 0);
  EXPECT_EQ(push.nextBackoff(), PushService::kFirstBackoff);
}

TEST_F(PushServiceTest, APayloadSentWhileTheStreamWasClosedArrivesOnceItOpensAgain) {
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  ASSERT_TRUE(waitForPoll());
  const std::string token = PushService::hexToken(tokens_[0]);
  sandbox().pushStreams().post(token, {{"n", 1}});
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 1; }));
  push.stop();
  EXPECT_FALSE(push.isPolling());
  sandbox().pushStreams().post(token, {{"n", 2}});
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 2; }));
  EXPECT_EQ(payloads_[1]["n"], 2);
  ASSERT_TRUE(waitForPoll());
  EXPECT_EQ(payloads_.size(), 2u) << "the first payload came again";
}

// A hostile or broken host: sequence numbers of the wrong type, negative or beyond any count are
// no sequence numbers (their events are skipped and nothing ends the process or stalls the
// stream), and answers that bring nothing new at once are not followed by a poll at once.
TEST_F(PushServiceTest, EventsWithoutAUsableSequenceAreSkippedAndEmptyAnswersArePaused) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  ASSERT_TRUE(waitForPoll());
  const char* answers[] = {
      R"({"events":[{"seq":"7","payload":{"n":1}}]})",
      R"({"events":[{"seq":-1,"payload":{"n":2}},{"seq":1.5,"payload":{"n":3}}]})",
      R"({"events":[{"seq":18446744073709551615,"payload":{"n":4}},{"seq":true,"payload":{"n":5}},{"seq":null}]})",
  };
  for (const char* answer : answers) sandbox().script("GET", streamPath(), sandbox::Fault::withStatus(200, answer));
  sandbox().pushStreams().reset();  // the open poll comes home empty
  double pause = PushService::kFirstBackoff;
  for (std::size_t answer = 0; answer <= std::size(answers); ++answer) {
    ASSERT_TRUE(waitFor([&] { return push.idlePause() == pause; })) << answer;
    const auto polls = sandbox().requests("GET", streamPath()).size();
    loop.drain();
    EXPECT_EQ(sandbox().requests("GET", streamPath()).size(), polls) << "asked again at once after " << answer;
    loop.advance(pause);
    pause *= 2;
  }
  EXPECT_TRUE(payloads_.empty());
  EXPECT_EQ(push.lastEventSequence(), 0u);
  EXPECT_EQ(push.connectionFailures(), 0);
  // The stream still works: the next real event arrives and ends the pauses.
  ASSERT_TRUE(waitForPoll());
  sandbox().pushStreams().post(PushService::hexToken(tokens_[0]), {{"n", 6}});
  ASSERT_TRUE(waitFor([this] { return payloads_.size() == 1; }));
  EXPECT_EQ(payloads_[0]["n"], 6);
  EXPECT_EQ(push.idlePause(), 0.0);
}

// How long a poll was held open is measured on the monotonic clock: an empty answer that came
// at once after a step of the wall clock forward is still paused after, and one the host held
// open while the wall clock stepped back is still followed by the next poll at once.
TEST_F(PushServiceTest, AWallClockStepDoesNotChangeHowLongAPollWasHeld) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  const struct {
    double wallStep;
    double held;
    bool paused;
  } rows[] = {{120, 0, true}, {-120, 5, false}, {86400, 0, true}, {-86400, 5, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "wall step " << row.wallStep << ", held " << row.held);
    ASSERT_TRUE(waitForPoll());
    const auto polls = sandbox().requests("GET", streamPath()).size();
    loop.stepWallClock(row.wallStep);
    loop.advance(row.held);
    sandbox().pushStreams().reset();  // the open poll comes home empty
    if (row.paused) {
      ASSERT_TRUE(waitFor([&] { return push.idlePause() == PushService::kFirstBackoff; }));
      loop.drain();
      EXPECT_EQ(sandbox().requests("GET", streamPath()).size(), polls) << "asked again at once";
      loop.advance(PushService::kFirstBackoff);
    } else {
      ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", streamPath()).size() > polls; }))
          << "not asked again at once";
      EXPECT_EQ(push.idlePause(), 0.0);
    }
  }
}

}  // namespace

namespace {

// A push host restarts (numbering from 1 again) or jumps to the largest number a JSON reader
// counts exactly, after which its numbering starts again: every event after each reaches the
// merchant once, and an event an answer repeats is shown once.
TEST_F(PushServiceTest, TheStreamFollowsAHostThatRenumbersItsEvents) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto& push = PushService::shared();
  push.setPushHost(baseURL());
  push.registerForRemoteNotifications();
  ASSERT_TRUE(waitFor([this] { return tokens_.size() == 1; }));
  ASSERT_TRUE(waitForPoll());
  const std::string token = PushService::hexToken(tokens_[0]);
  auto& streams = sandbox().pushStreams();
  int sent = 0;
  auto send = [&](int count) {
    for (int i = 0; i < count; ++i) streams.post(token, {{"n", ++sent}});
  };
  // The open poll comes home empty when the host restarts; the next one follows a short pause.
  auto restart = [&](std::uint64_t first) {
    ASSERT_TRUE(waitForPoll());
    streams.restartNumbering(first);
    ASSERT_TRUE(waitFor([&] { return push.idlePause() > 0; }));
  };
  auto expectEveryEventOnce = [&](const char* when) {
    ASSERT_TRUE(waitFor([&] { return payloads_.size() == static_cast<std::size_t>(sent); })) << when;
    ASSERT_TRUE(waitForPoll()) << when;
    ASSERT_EQ(payloads_.size(), static_cast<std::size_t>(sent)) << when;
    for (int i = 0; i < sent; ++i) EXPECT_EQ(payloads_[i]["n"], i + 1) << when;
  };

  send(5);
  expectEveryEventOnce("before the restart");
  EXPECT_EQ(push.lastEventSequence(), streams.events(token).back().sequence);

  restart(1);
  send(3);
  loop.advance(push.idlePause());
  expectEveryEventOnce("after the host numbered from 1 again");
  EXPECT_EQ(push.lastEventSequence(), 3u);

  restart(sandbox::PushStreams::kLargestSequence);
  send(1);
  loop.advance(push.idlePause());
  expectEveryEventOnce("after the largest number");
  EXPECT_EQ(push.lastEventSequence(), sandbox::PushStreams::kLargestSequence);
  // The host's numbering starts again after the largest number.
  send(2);
  expectEveryEventOnce("after the numbering started again");
  EXPECT_EQ(push.lastEventSequence(), 2u);
  EXPECT_EQ(push.idlePause(), 0.0);

  // A host that repeats an event within one answer, and numbers below the last one seen.
  const std::size_t before = payloads_.size();
  sandbox().script("GET", streamPath(),
                   sandbox::Fault::withStatus(
                       200, R"({"events":[{"seq":1,"payload":{"n":"a"}},{"seq":1,"payload":{"n":"a"}},{"seq":2,"payload":{"n":"b"}}]})"));
  streams.reset();  // the open poll comes home empty; the next one is answered as scripted
  ASSERT_TRUE(waitFor([&] { return push.idlePause() > 0; }));
  loop.advance(push.idlePause());
  ASSERT_TRUE(waitFor([&] { return payloads_.size() == before + 2; }));
  ASSERT_TRUE(waitForPoll());
  ASSERT_EQ(payloads_.size(), before + 2);
  EXPECT_EQ(payloads_[before]["n"], "a");
  EXPECT_EQ(payloads_[before + 1]["n"], "b");
}

}  // namespace
