#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Url.h"
#include "platform/net/Session.h"
#include "tests/support/SandboxFixture.h"

// A route's test: one request to the stand-in, as any client would send it, and its answer.
class SandboxRouteTest : public SandboxFixture {
 protected:
  struct Answer {
    bool done = false;
    long status = 0;
    std::optional<foundation::Json> object;
    std::shared_ptr<const net::Response> response;
  };
  // The path is appended to the base URL as it is, so queries and escapes are the caller's to
  // write. Without a body no Content-Type is set.
  Answer send(const std::string& method, const std::string& path, const std::optional<foundation::Json>& body = std::nullopt) {
    auto session = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
    net::Request request(baseURL() + path, method);
    if (body) {
      request.setHeader("Content-Type", std::string("application/json"));
      request.setBody(body->dump());
    }
    Answer answer;
    session->dataTask(std::move(request), [&](const auto&, auto response, auto object, auto) {
             answer.done = true;
             // Zero means that no response came at all, which no expected status equals.
             answer.status = response ? response->statusCode() : 0;
             answer.object = object;
             answer.response = response;
           })->resume();
    EXPECT_TRUE(waitFor([&] { return answer.done; }));
    return answer;
  }
};
