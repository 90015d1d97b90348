#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/Errors.h"
#include "tests/support/BackendSandboxFixture.h"

// Demo merchants of the sandbox's data.
inline constexpr const char* kBlueDoorUuid = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";
inline constexpr const char* kHarbourGrillUuid = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e02";
inline constexpr const char* kHarbourSpaUuid = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e04";
inline constexpr const char* kLindenhofUuid = "7c0e9d4b-2a6f-4f3e-8d21-6b5a4c3d2e01";

// What a completion received, and how often it was called.
template <typename... Args>
struct Completion {
  int calls = 0;
  std::tuple<std::decay_t<Args>...> values;

  auto callback() {
    return [this](const Args&... args) {
      ++calls;
      values = std::make_tuple(args...);
    };
  }
  template <std::size_t I>
  const auto& get() const {
    return std::get<I>(values);
  }
  bool done() const { return calls > 0; }
};

class AccountsVouchersTest : public BackendSandboxFixture {
 protected:
  void logInOwner() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  void logInManager() { ASSERT_TRUE(logIn("manager@harbour.example", "harbour-demo")); }
  void logInLindenhof() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }

  template <typename C>
  void wait(const C& completion) {
    ASSERT_TRUE(waitFor([&] { return completion.done(); })) << "the operation did not complete";
    // Nothing completes twice: let any late work run, then count.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(completion.calls, 1);
  }

  // The requests other than the token requests of the logins.
  std::vector<sandbox::RecordedRequest> clientRequests() const {
    std::vector<sandbox::RecordedRequest> found;
    for (auto& request : sandbox().requests()) {
      if (request.path.find("oauth/access_token") == std::string::npos) found.push_back(request);
    }
    return found;
  }
  // The one request the client sent to the path.
  sandbox::RecordedRequest onlyRequest(const std::string& method, const std::string& path) const {
    const auto found = sandbox().requests(method, path);
    EXPECT_EQ(found.size(), 1u) << method << " " << path;
    return found.empty() ? sandbox::RecordedRequest{} : found.front();
  }
  static foundation::Json bodyOf(const sandbox::RecordedRequest& request) {
    return foundation::Json::parse(request.body, nullptr, false);
  }
  // The query as sent (decoded), in the order sent.
  static std::vector<std::pair<std::string, std::string>> queryOf(const sandbox::RecordedRequest& request) {
    return request.query;
  }
  static std::string deviceId() { return foundation::Uuid::vendorIdentifier(); }
  // The identifiers every path carries, as the sandbox recorded them.
  static std::vector<std::pair<std::string, std::string>> withIds(
      std::vector<std::pair<std::string, std::string>> pairs) {
    pairs.emplace_back("client_id", kClientId);
    pairs.emplace_back("device_id", deviceId());
    std::stable_sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
  }
  static long statusOf(const std::optional<foundation::DomainError>& error) {
    return error ? net::statusCode(*error) : 0;
  }
};
