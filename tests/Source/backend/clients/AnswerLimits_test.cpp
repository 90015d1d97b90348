// Answers the JSON reader must refuse or read exactly, sent by the sandbox to real clients.
#include <gtest/gtest.h>

#include <string>

#include "Source/backend/KVJSON.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "platform/net/Errors.h"
#include "tests/support/BackendSandboxFixture.h"

namespace {

using foundation::DomainError;
using foundation::Json;

constexpr const char* kAnswerPath = "v2/test/answer";
constexpr const char* kLimitsVoucherList = "v2/merchant_vouchers";

// About 100 kB: an array nested 50,000 levels deep.
std::string deepAnswer() { return std::string(50000, '[') + std::string(50000, ']'); }

// Adds an authorised route to the sandbox and logs in, so that a test can script one answer for
// that route and fetch it through a real client with get().
class AnswerLimitsTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    sandbox().route("GET", kAnswerPath, sandbox::Server::Access::Authorised,
                    [](sandbox::Call&, sandbox::Reply& reply) { reply.json(200, {{"ok", true}}); });
    logIn("owner@bluedoor.example", "bluedoor-demo");
    // Drops what the login may have recorded, so that a test can count the records of its own
    // requests.
    performance_->clear();
  }

  // Both callbacks raise the same counter, so calls shows whether the request completed exactly
  // once, whichever way it ended.
  struct Outcome {
    int calls = 0;
    std::optional<Json> object;
    std::optional<DomainError> error;
  };

  Outcome get(const std::string& base) {
    Outcome outcome;
    auto client = KVAPI::authClient();
    client->GET(
        client->createKVAPIPath()(base),
        [&](const KVAPIClient::Task&, const std::optional<Json>& object) {
          ++outcome.calls;
          outcome.object = object;
        },
        [&](const KVAPIClient::Task&, const DomainError& error) {
          ++outcome.calls;
          outcome.error = error;
        });
    EXPECT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    // Waiting stops at the first callback. Draining the main loop lets a wrongly queued second one
    // run before the count is checked.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(outcome.calls, 1);
    return outcome;
  }

  static void expectTooDeep(const DomainError& error) {
    EXPECT_EQ(error.domain(), net::kErrorDomain);
    EXPECT_EQ(error.code(), net::kErrorCannotParseResponse);
    EXPECT_EQ(error.localizedFailureReason(), "JSON nested deeper than 512 levels");
    // The status stays 200 because the transfer itself succeeded; it was the reading of the body
    // that failed.
    EXPECT_EQ(net::statusCode(error), 200);
  }
};

TEST_F(AnswerLimitsTest, DeepAnswerFailsTheRequestWithAClearError) {
  // The scripted answer takes the place of the route's own for one request. That is why the second
  // get() below receives {"ok": true} again.
  sandbox().script("GET", kAnswerPath, sandbox::Fault::withStatus(200, deepAnswer()));
  const Outcome outcome = get(kAnswerPath);
  ASSERT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.object);
  expectTooDeep(*outcome.error);
  // The request's record is closed like any other failed request's.
  ASSERT_EQ(performance_->records().size(), 1u);
  EXPECT_TRUE(performance_->records()[0].closed);
  EXPECT_EQ(performance_->records()[0].statusCode, 200);
  EXPECT_TRUE(performance_->records()[0].errorMessage);

  // The next answer on the same connection reads as usual.
  const Outcome next = get(kAnswerPath);
  ASSERT_TRUE(next.object);
  EXPECT_EQ(*next.object, Json({{"ok", true}}));
}

TEST_F(AnswerLimitsTest, DeepVoucherListReachesTheVoucherClientAsAnError) {
  // Here the deep array sits inside an otherwise ordinary object, so the limit has to hold below
  // the top level as well.
  sandbox().script("GET", kLimitsVoucherList, sandbox::Fault::withStatus(200, R"({"vouchers": )" + deepAnswer() + "}"));
  bool done = false;
  std::optional<KVVoucherAPIClient::Vouchers> vouchers;
  std::optional<DomainError> error;
  KVAPI::voucherClient()->getVouchersWithCodePrefix(
      std::string("BDB-1001-REDM"), 1, 1, [&](const auto& found, const std::optional<DomainError>& failure) {
        vouchers = found;
        error = failure;
        done = true;
      });
  ASSERT_TRUE(waitFor([&] { return done; }));
  // The list must be absent, not empty; otherwise a caller could take the failure for a search
  // without results.
  EXPECT_FALSE(vouchers);
  ASSERT_TRUE(error);
  expectTooDeep(*error);
}

// The value of "below" is one less than the smallest signed 64-bit integer and "max" is the
// largest unsigned one, while "id" has thirty digits. Read as doubles they would lose their last
// digits, so they are compared as text.
TEST_F(AnswerLimitsTest, IntegersBeyondSixtyFourBitsKeepTheirDigits) {
  sandbox().script("GET", kAnswerPath,
                   sandbox::Fault::withStatus(200, R"({"id": 123456789012345678901234567890,
                     "below": -9223372036854775809, "max": 18446744073709551615, "small": 42})"));
  const Outcome outcome = get(kAnswerPath);
  // The streamed description shows why the request failed if no object arrived.
  ASSERT_TRUE(outcome.object) << (outcome.error ? outcome.error->localizedDescription() : "");
  const Json& answer = *outcome.object;
  EXPECT_EQ(KVJSON::stringForKey(answer, "id"), "123456789012345678901234567890");
  EXPECT_EQ(KVJSON::stringForKey(answer, "below"), "-9223372036854775809");
  EXPECT_EQ(KVJSON::stringForKey(answer, "max"), "18446744073709551615");
  EXPECT_EQ(KVJSON::stringForKey(answer, "small"), "42");
  EXPECT_EQ(KVJSON::longLongForKey(answer, "small", 0), 42);
}

}  // namespace
