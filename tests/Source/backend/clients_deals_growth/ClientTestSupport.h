#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "sandbox/Fault.h"
#include "sandbox/RecordedRequest.h"
#include "tests/support/BackendSandboxFixture.h"

// The merchants of the demo logins used here.
inline constexpr const char* kUSMerchantUUID = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";
inline constexpr const char* kEMEAMerchantUUID = "7c0e9d4b-2a6f-4f3e-8d21-6b5a4c3d2e01";
inline constexpr const char* kEMEAMerchantId = "20001";

// What one completion delivered, and how often it ran.
template <typename Result>
struct Outcome {
  int calls = 0;
  Result result{};
  std::optional<foundation::DomainError> error;

  bool done() const { return calls > 0; }
  long code() const { return error ? error->code() : 0; }
};

class ClientFamilyTest : public BackendSandboxFixture {
 protected:
  void logInUS() { ASSERT_TRUE(logIn("owner@bluedoor.example", "bluedoor-demo")); }
  void logInEMEA() {
    useEMEA("DE");
    ASSERT_TRUE(logIn("inhaber@lindenhof.example", "lindenhof-demo"));
  }

  // The requests to a path (without query), oldest first.
  std::vector<sandbox::RecordedRequest> requestsTo(const std::string& method, const std::string& path) {
    return sandbox().requests(method, path);
  }
  // The one request to a path; fails the test when there is not exactly one.
  sandbox::RecordedRequest onlyRequest(const std::string& method, const std::string& path) {
    auto found = requestsTo(method, path);
    EXPECT_EQ(found.size(), 1u) << method << " " << path;
    return found.empty() ? sandbox::RecordedRequest{} : found.back();
  }
  // Requests other than the token requests of the login.
  std::size_t businessRequestCount() {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.path.find("oauth/access_token") == std::string::npos) ++count;
    }
    return count;
  }
  // The query keys besides "client_id" and "device_id", each once, sorted.
  static std::vector<std::string> queryKeys(const sandbox::RecordedRequest& request) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : request.query) {
      if (key == "client_id" || key == "device_id") continue;
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  static foundation::Json jsonBody(const sandbox::RecordedRequest& request) {
    return foundation::Json::parse(request.body, nullptr, false);
  }
  // The next request to the path is answered 200 with this body instead of the sandbox's route.
  void answerOnce(const std::string& method, const std::string& path, const foundation::Json& body) {
    sandbox().script(method, path, sandbox::Fault::withStatus(200, body.dump()));
  }
  void answerOnceWithoutBody(const std::string& method, const std::string& path) {
    sandbox().script(method, path, sandbox::Fault::withStatus(200, ""));
  }
  std::size_t remoteLogCount(long code) const {
    return static_cast<std::size_t>(std::count_if(remoteLog_->entries().begin(), remoteLog_->entries().end(),
                                                  [code](const auto& entry) { return entry.code == code; }));
  }
};
