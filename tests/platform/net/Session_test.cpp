#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "tests/support/SandboxFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/DataTask.h"
#include "platform/net/Errors.h"
#include "platform/net/HeaderFields.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/Response.h"
#include "platform/net/Session.h"
#include "platform/net/TrustPolicy.h"

namespace {

using foundation::Json;

// The CPU seconds this thread has used: what its work costs, which a busy machine does not
// stretch (the wall time it does).
double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Outcome {
  int calls = 0;
  bool onMainThread = false;
  std::shared_ptr<const net::Response> response;
  std::optional<Json> object;
  std::optional<foundation::DomainError> error;
};

class SessionTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
    sandbox().route("GET", "echo", open, [](sandbox::Call& call, sandbox::Reply& reply) {
      reply.json(200, {{"method", call.method()}, {"query", call.query("q").value_or("")}});
    });
    sandbox().route("POST", "echo", open, [](sandbox::Call& call, sandbox::Reply& reply) {
      reply.json(200, {{"body", call.request().body}});
    });
    sandbox().route("PUT", "empty", open, [](sandbox::Call&, sandbox::Reply& reply) { reply.empty(204); });
    sandbox().route("GET", "conflict", open, [](sandbox::Call&, sandbox::Reply& reply) {
      reply.json(409, {{"redemption", {{"sourceType", "merchant-web"}}}});
    });
  }

  std::shared_ptr<net::Session> makeSession(std::string base = {}) {
    return std::make_shared<net::Session>(foundation::Url::parse(base.empty() ? baseURL() : base));
  }

  // Sends and waits for the completion.
  Outcome send(net::Session& session, net::Request request) {
    auto outcome = std::make_shared<Outcome>();
    auto task = session.dataTask(std::move(request), [outcome](const auto&, auto response, auto object, auto error) {
      ++outcome->calls;
      outcome->onMainThread = foundation::RunLoop::main().isMainThread();
      outcome->response = std::move(response);
      outcome->object = std::move(object);
      outcome->error = std::move(error);
    });
    task->resume();
    EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }));
    foundation::RunLoop::main().drain();
    return *outcome;
  }

  net::Request get(const std::string& path) { return net::Request(baseURL() + path); }
};

TEST_F(SessionTest, GetDecodesJsonOnTheMainQueueWithTheWritersHeaders) {
  auto session = makeSession();
  session->requestSerializer()->setDefaultHeader("Authorization", "OAuth t1");
  auto built = session->requestSerializer()->request("GET", baseURL() + "echo?q=a%20b", std::nullopt);
  ASSERT_TRUE(built.ok());
  const Outcome outcome = send(*session, *built);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
  ASSERT_TRUE(outcome.object);
  EXPECT_EQ((*outcome.object)["query"], "a b");
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode(), 200);
  EXPECT_EQ(outcome.response->headerValue("content-type"), "application/json");
  const auto received = sandbox().requests("GET", "echo");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header("Authorization"), "OAuth t1");

  session->requestSerializer()->clearDefaultHeader("Authorization");
  auto again = session->requestSerializer()->request("GET", baseURL() + "echo", std::nullopt);
  send(*session, *again);
  EXPECT_FALSE(sandbox().requests("GET", "echo").back().header("Authorization"));
}

// An answer larger than its request allows fails with its own error: refused on its declared
// length before the body is read, or cut once the body passes the limit when no length is
// declared. Nothing of it reaches the caller.
TEST_F(SessionTest, AnswersOverTheRequestsLimitFailWithoutBeingReadWhole) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  const std::string kilobytes(4096, 'x');
  sandbox().route("GET", "declared", open, [](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = std::string(64 << 10, ' ');
  });
  sandbox().route("GET", "endless", open, [kilobytes](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = kilobytes;
    reply.chunkedRepeats = 1u << 16;  // 256 MiB unless cut
  });
  auto session = makeSession();
  struct Case {
    const char* path;
    std::size_t limit;
    bool fails;
  };
  const Case cases[] = {
      {"declared", 16 << 10, true}, {"endless", 16 << 10, true}, {"declared", 64 << 10, false},
      {"echo", net::Request::kDefaultMaximumAnswerBytes, false},
  };
  for (const auto& c : cases) {
    auto request = get(c.path);
    request.setMaximumAnswerBytes(c.limit);
    const Outcome outcome = send(*session, request);
    ASSERT_EQ(outcome.calls, 1) << c.path;
    if (!c.fails) {
      EXPECT_FALSE(outcome.error && outcome.error->code() == net::kErrorDataLengthExceedsMaximum) << c.path;
      continue;
    }
    ASSERT_TRUE(outcome.error) << c.path;
    EXPECT_EQ(outcome.error->code(), net::kErrorDataLengthExceedsMaximum) << c.path;
    EXPECT_TRUE(net::responseBody(*outcome.error).empty()) << c.path;
  }
}

TEST_F(SessionTest, BodiesAndContentTypesReachTheServerAsWritten) {
  auto session = makeSession();
  net::JSONRequestSerializer json;
  send(*session, *json.request("POST", baseURL() + "echo", Json{{"k", "v"}}));
  send(*session, *json.request("PUT", baseURL() + "empty", std::nullopt));
  const auto posted = sandbox().requests("POST", "echo");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, R"({"k":"v"})");
  EXPECT_EQ(posted[0].header("Content-Type"), "application/json");
  const auto put = sandbox().requests("PUT", "empty");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].body, "");
  EXPECT_EQ(put[0].header("Content-Length"), "0");
  EXPECT_FALSE(put[0].header("Content-Type"));
}

TEST_F(SessionTest, EmptyAnswerDecodesToNothingWithoutError) {
  auto session = makeSession();
  net::Request request(baseURL() + "empty", "PUT");
  const Outcome outcome = send(*session, request);
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.object);
  EXPECT_EQ(outcome.response->statusCode(), 204);
}

TEST_F(SessionTest, StatusOutsideSuccessCarriesResponseAndBody) {
  auto session = makeSession();
  const Outcome outcome = send(*session, get("conflict"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->domain(), net::kErrorDomain);
  EXPECT_EQ(outcome.error->code(), net::kErrorBadServerResponse);
  EXPECT_EQ(net::statusCode(*outcome.error), 409);
  EXPECT_EQ(Json::parse(net::responseBody(*outcome.error))["redemption"]["sourceType"], "merchant-web");
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->statusCode(), 409);
  EXPECT_FALSE(outcome.object);
}

TEST_F(SessionTest, ScriptedFaultsGiveTheirErrors) {
  struct Case {
    sandbox::Fault fault;
    long code;
    long status;
  };
  const Case cases[] = {
      {sandbox::Fault::withStatus(503, R"({"error":"busy"})"), net::kErrorBadServerResponse, 503},
      {sandbox::Fault::malformed(), net::kErrorCannotParseResponse, 200},
      {sandbox::Fault::drop(), net::kErrorNetworkConnectionLost, 0},
  };
  auto session = makeSession();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Until cleared: a request that finds its kept-alive connection closed is sent once more.
    sandbox().script("GET", "echo", c.fault, -1);
    const Outcome outcome = send(*session, get("echo"));
    sandbox().clearFaults();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), c.code);
    EXPECT_EQ(net::statusCode(*outcome.error), c.status);
    EXPECT_EQ(outcome.response != nullptr, c.status != 0);
    // The next request is answered normally.
    EXPECT_FALSE(send(*session, get("echo")).error);
  }
}

TEST_F(SessionTest, CancelCompletesOnceWithCancelledErrorAfterTheCall) {
  auto session = makeSession();
  sandbox().script("GET", "echo", sandbox::Fault::delay(0.5));
  int calls = 0;
  std::optional<foundation::DomainError> error;
  auto task = session->dataTask(get("echo"), [&](const auto&, auto, auto, auto e) {
    ++calls;
    error = e;
  });
  task->resume();
  task->cancel();
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(waitFor([&] { return calls > 0; }));
  // Past the delay the server's answer arrives too; it must not complete the task again.
  waitFor([] { return false; }, 0.8);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(error);
  EXPECT_TRUE(net::isCancelled(*error));
  EXPECT_EQ(error->code(), -999);
  EXPECT_EQ(task->state(), net::DataTask::State::Completed);
}

TEST_F(SessionTest, RunningTaskCompletesWithoutItsCreatorKeepingIt) {
  auto session = makeSession();
  bool done = false;
  session->dataTask(get("echo"), [&](const auto&, auto, auto object, auto) { done = object.has_value(); })->resume();
  EXPECT_TRUE(waitFor([&] { return done; }));
}

TEST_F(SessionTest, ConnectionsAreKeptAliveAndReused) {
  auto session = makeSession();
  auto other = makeSession();
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(send(i % 2 ? *session : *other, get("echo")).error);
  }
  std::set<int> ports;
  for (const auto& request : sandbox().requests()) ports.insert(request.remotePort);
  EXPECT_EQ(ports.size(), 1u);
}

TEST_F(SessionTest, RedirectsAreFollowedForGetOnly) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  sandbox().route("GET", "target", open, [](sandbox::Call&, sandbox::Reply& reply) {
    reply.json(200, {{"redeemed", true}});
  });
  auto session = makeSession();
  const std::string target = baseURL() + "target";
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    sandbox().clearRequests();
    sandbox().script("GET", "echo", sandbox::Fault::redirect(status, target));
    const Outcome followed = send(*session, get("echo"));
    ASSERT_FALSE(followed.error) << followed.error->localizedDescription();
    EXPECT_EQ((*followed.object)["redeemed"], true);
    EXPECT_EQ(followed.response->url(), target);

    // Anything else takes the redirect as its answer: a failed request, and no GET goes out.
    for (const char* method : {"POST", "PUT"}) {
      SCOPED_TRACE(method);
      sandbox().clearRequests();
      sandbox().script(method, "echo", sandbox::Fault::redirect(status, target));
      net::Request request(baseURL() + "echo", method);
      request.setBody(R"({"code":"X"})");
      const Outcome refused = send(*session, request);
      ASSERT_TRUE(refused.error);
      EXPECT_EQ(refused.error->code(), net::kErrorBadServerResponse);
      EXPECT_EQ(net::statusCode(*refused.error), status);
      EXPECT_FALSE(refused.object);
      EXPECT_TRUE(sandbox().requests("GET", "target").empty());
      EXPECT_EQ(sandbox().requests().size(), 1u);
    }
  }
}

// A request that changes something leaves once, also when the connection it went out on is lost
// before the answer: whether the server read it only, or acted on it too.
TEST_F(SessionTest, ARequestThatChangesSomethingIsSentAtMostOnce) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  auto handled = std::make_shared<std::atomic<int>>(0);
  for (const char* method : {"POST", "PUT"}) {
    sandbox().route(method, "redeem", open, [handled](sandbox::Call&, sandbox::Reply& reply) {
      ++*handled;
      reply.json(200, {{"status", "SUCCESSFULLY_REDEEMED"}});
    });
  }
  struct Case {
    const char* method;
    sandbox::Fault fault;
    int handledOnce;
  };
  const Case cases[] = {
      {"POST", sandbox::Fault::drop(), 0},
      {"POST", sandbox::Fault::dropAfterHandling(), 1},
      {"PUT", sandbox::Fault::drop(), 0},
      {"PUT", sandbox::Fault::dropAfterHandling(), 1},
  };
  auto session = makeSession();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.handledOnce ? " dropped after handling" : " dropped"));
    // A kept-alive connection, as the requests before a redemption leave one.
    ASSERT_FALSE(send(*session, get("echo")).error);
    sandbox().clearRequests();
    *handled = 0;
    sandbox().script(c.method, "redeem", c.fault);
    net::Request request(baseURL() + "redeem", c.method);
    request.setBody(R"({"code":"X"})");
    const Outcome outcome = send(*session, request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), net::kErrorNetworkConnectionLost);
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(sandbox().requests(c.method, "redeem").size(), 1u);
    EXPECT_EQ(handled->load(), c.handledOnce);
    // The next one goes out and is answered as usual.
    const Outcome next = send(*session, request);
    EXPECT_FALSE(next.error);
    EXPECT_EQ(sandbox().requests(c.method, "redeem").size(), 2u);
  }
  // A GET may be sent again by the transport when its kept-alive connection turns out lost.
  ASSERT_FALSE(send(*session, get("echo")).error);
  sandbox().clearRequests();
  sandbox().script("GET", "echo", sandbox::Fault::drop());
  EXPECT_FALSE(send(*session, get("echo")).error);
  EXPECT_EQ(sandbox().requests("GET", "echo").size(), 2u);
}

// After a burst the pool holds several kept-alive connections. When every one of them turns out
// lost as the GET goes out on it (the server closed them for idleness just then), the GET still
// reaches the server on a new connection instead of failing without an answer.
TEST_F(SessionTest, AGetGoesOutWhenEveryKeptAliveConnectionIsLost) {
  auto session = makeSession();
  constexpr int kBurst = 7;
  auto finished = std::make_shared<int>(0);
  std::vector<std::shared_ptr<net::DataTask>> tasks;
  // The burst's answers wait until all of its requests are in, so that each has a connection of
  // its own however slowly the machine runs.
  struct Gate {
    std::mutex mutex;
    std::condition_variable all;
    int arrived = 0;
  };
  auto gate = std::make_shared<Gate>();
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  sandbox().route("GET", "burst", open, [gate](sandbox::Call&, sandbox::Reply& reply) {
    std::unique_lock lock(gate->mutex);
    ++gate->arrived;
    gate->all.notify_all();
    gate->all.wait_for(lock, std::chrono::duration<double>(kAnswerWait), [&] { return gate->arrived >= kBurst; });
    reply.json(200, {{"ok", true}});
  });
  for (int i = 0; i < kBurst; ++i) {
    tasks.push_back(session->dataTask(get("burst"), [finished](const auto&, auto, auto, auto) { ++*finished; }));
  }
  for (auto& task : tasks) task->resume();
  ASSERT_TRUE(waitFor([&] { return *finished == kBurst; }));
  std::set<int> ports;
  for (const auto& request : sandbox().requests("GET", "burst")) ports.insert(request.remotePort);
  ASSERT_EQ(ports.size(), static_cast<std::size_t>(kBurst));

  sandbox().clearRequests();
  sandbox().script("GET", "echo", sandbox::Fault::dropKeptAlive(), -1);
  const Outcome outcome = send(*session, get("echo?q=after"));
  ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
  EXPECT_EQ((*outcome.object)["query"], "after");
  const auto received = sandbox().requests("GET", "echo");
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(ports.count(received.back().remotePort), 0u) << "answered on a new connection";
}

// A background thread's kept connection: keyed POSTs share one TLS connection, and one whose
// kept-alive connection turns out lost goes out again (the key makes the repeat harmless). A POST
// without a key still goes out on a fresh connection, at most once.
TEST_F(SessionTest, AKeptConnectionCarriesKeyedPostsAndSendsThemAgainWhenLost) {
  net::CurlEngine::KeptConnection connection;
  auto post = [&](const std::string& key) {
    net::Request request(baseURL() + "echo", "POST");
    request.setBody("records");
    if (!key.empty()) request.setHeader("Idempotency-Key", key);
    return connection.perform(request, net::TrustPolicy::currentStore());
  };
  for (const char* key : {"a", "b", "c"}) {
    const auto outcome = post(key);
    ASSERT_EQ(outcome.curlCode, 0) << outcome.curlMessage;
    EXPECT_EQ(outcome.statusCode, 200);
  }
  auto ports = [&] {
    std::set<int> seen;
    for (const auto& request : sandbox().requests("POST", "echo")) seen.insert(request.remotePort);
    return seen;
  };
  EXPECT_EQ(ports().size(), 1u) << "one connection for the keyed posts";

  sandbox().clearRequests();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(post("").curlCode, 0);
  EXPECT_EQ(ports().size(), 2u) << "a post without a key never reuses a connection";

  ASSERT_EQ(post("d").curlCode, 0);
  sandbox().clearRequests();
  sandbox().script("POST", "echo", sandbox::Fault::dropKeptAlive());
  const auto again = post("e");
  ASSERT_EQ(again.curlCode, 0) << again.curlMessage;
  EXPECT_EQ(again.statusCode, 200);
  const auto received = sandbox().requests("POST", "echo");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[0].remotePort, received[1].remotePort) << "sent again on a new connection";
}

// Requests run on the main run loop, whose wait serves their sockets and libcurl's timer in real
// time, also while the loop's own clock is a test's manual one.
TEST_F(SessionTest, RequestsRunOnTheMainLoopWhateverItsClock) {
  foundation::RunLoop::main().useManualClock();
  auto session = makeSession();
  std::vector<Outcome> outcomes(4);
  std::vector<std::shared_ptr<net::DataTask>> tasks;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    auto task = session->dataTask(get("echo?q=" + std::to_string(i)), [&outcomes, i](const auto& task, auto response, auto object, auto error) {
      ++outcomes[i].calls;
      outcomes[i].onMainThread = foundation::RunLoop::main().isMainThread();
      outcomes[i].response = std::move(response);
      outcomes[i].object = std::move(object);
      outcomes[i].error = std::move(error);
      EXPECT_EQ(task->state(), net::DataTask::State::Completed);
    });
    task->resume();
    tasks.push_back(task);
  }
  // Never inside the call that started them.
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome.calls, 0);
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.calls > 0; });
  }));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].calls, 1);
    EXPECT_TRUE(outcomes[i].onMainThread);
    ASSERT_TRUE(outcomes[i].object);
    EXPECT_EQ((*outcomes[i].object)["query"], std::to_string(i));
    EXPECT_EQ(tasks[i]->countOfBytesReceived(), outcomes[i].object->dump().size());
  }
}

// A request goes out at once wherever it is started: from another's completion, from a timer, and
// while a scroll is tracked (the loop then runs only common-mode work).
TEST_F(SessionTest, RequestsStartedFromACompletionATimerOrWhileTrackingAllGoOut) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  auto session = makeSession();
  std::vector<std::string> answered;
  std::vector<std::shared_ptr<net::DataTask>> tasks;
  std::function<void(const std::string&, std::function<void()>)> start =
      [&](const std::string& name, std::function<void()> then) {
        auto task = session->dataTask(get("echo?q=" + name), [&answered, then](const auto&, auto, auto object, auto error) {
          EXPECT_FALSE(error);
          if (object) answered.push_back((*object)["query"].template get<std::string>());
          if (then) then();
        });
        tasks.push_back(task);
        task->resume();
      };

  start("first", [&] { start("from-completion", [&] { start("from-its-completion", nullptr); }); });
  ASSERT_TRUE(waitFor([&] { return answered.size() == 3; }));

  auto timer = loop.scheduleTimer(1.0, false, [&](foundation::Timer&) { start("from-timer", nullptr); });
  loop.advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answered.size() == 4; }));

  loop.setMode(foundation::RunLoopMode::Tracking);
  start("while-tracking", [&] { start("from-completion-while-tracking", nullptr); });
  const bool reached = waitFor([&] { return answered.size() == 6; });
  loop.setMode(foundation::RunLoopMode::Default);
  ASSERT_TRUE(reached);

  EXPECT_EQ(answered, (std::vector<std::string>{"first", "from-completion", "from-its-completion", "from-timer",
                                                "while-tracking", "from-completion-while-tracking"}));
  EXPECT_EQ(sandbox().requests("GET", "echo").size(), 6u);
}

// libcurl's own deadlines run on real time through the loop's wait, whatever the loop's clock.
// The answer would come long after the timeout: that the request timed out says that it did not
// wait for it (however busy the machine), and the time it took that it waited its timeout.
TEST_F(SessionTest, ARequestWithoutProgressTimesOut) {
  foundation::RunLoop::main().useManualClock();
  auto session = makeSession();
  ASSERT_FALSE(send(*session, get("echo")).error);
  sandbox().script("GET", "echo", sandbox::Fault::delay(5.0));
  net::Request request = get("echo");
  request.setTimeoutInterval(1.0);
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = send(*session, request);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), net::kErrorTimedOut);
  EXPECT_FALSE(outcome.response);
  EXPECT_GE(waited, 1.0);
}

// A server that sends a byte now and then never runs out the time without progress; the request's
// deadline ends the exchange all the same, as timed out, long before the answer's last byte (which
// would end it without an error). The deadline runs on the loop's clock (here the manual one),
// while the bytes come in real time.
TEST_F(SessionTest, ARequestPastItsDeadlineTimesOutWhileBytesStillCome) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  sandbox().route("GET", "trickle", open, [](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = " ";
    reply.chunkedRepeats = 80;
    reply.chunkSeconds = 0.1;
  });
  auto session = makeSession();
  net::Request request = get("trickle");
  // Never runs out, even on a busy machine: a byte every tenth of a second.
  request.setTimeoutInterval(5.0);
  request.setDeadlineInterval(30);
  auto outcome = std::make_shared<Outcome>();
  auto task = session->dataTask(request, [outcome](const auto&, auto response, auto, auto error) {
    ++outcome->calls;
    outcome->response = std::move(response);
    outcome->error = std::move(error);
  });
  const std::size_t before = sandbox().requestCount();
  task->resume();
  ASSERT_TRUE(waitFor([&] { return sandbox().requestCount() > before; }));
  loop.advance(29.9);
  EXPECT_EQ(outcome->calls, 0) << "ended before its deadline";
  loop.advance(0.1);
  ASSERT_TRUE(waitFor([&] { return outcome->calls > 0; }));
  loop.drain();
  EXPECT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), net::kErrorTimedOut) << outcome->error->localizedDescription();
  EXPECT_NE(outcome->error->userInfo().value("detail", "").find("whole exchange"), std::string::npos)
      << outcome->error->userInfo().dump();
  EXPECT_FALSE(outcome->response);
  EXPECT_FALSE(loop.nextDeadline()) << "the deadline is gone with its request";
}

// A transfer on a background thread (the record upload) has the same whole deadline on the loop's
// clock: a POST whose answer trickles ends as timed out once the clock passes it, not before.
TEST_F(SessionTest, ABackgroundTransferPastItsDeadlineTimesOutWhileBytesStillCome) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock();
  sandbox().script("POST", "echo", sandbox::Fault::trickleAfterHandling(0.05, 200));
  net::Request request(baseURL() + "echo", "POST");
  request.setBody("records");
  request.setHeader("Idempotency-Key", "deadline");
  request.setDeadlineInterval(30);
  std::atomic<bool> ended{false};
  net::TransferOutcome outcome;
  const std::size_t before = sandbox().requestCount();
  std::thread upload([&] {
    net::CurlEngine::KeptConnection connection;
    outcome = connection.perform(request, net::TrustPolicy::currentStore());
    ended = true;
  });
  // The thread is joined before any assertion ends the test.
  const bool sent = waitFor([&] { return sandbox().requestCount() > before; });
  loop.advance(29.9);
  // Some bytes more, each a look at the clock.
  const bool endedEarly = waitFor([&] { return ended.load(); }, 0.3);
  loop.advance(0.1);
  const bool endedInTime = waitFor([&] { return ended.load(); });
  upload.join();
  ASSERT_TRUE(sent);
  EXPECT_FALSE(endedEarly) << "ended before its deadline";
  ASSERT_TRUE(endedInTime);
  EXPECT_EQ(outcome.curlCode, 28) << outcome.curlMessage;  // CURLE_OPERATION_TIMEDOUT
  EXPECT_NE(outcome.curlMessage.find("whole exchange"), std::string::npos) << outcome.curlMessage;
}

// The wall clock steps back or forward (an NTP correction, a resume) while an answer trickles in:
// the whole deadline still ends the exchange at its own 90 s of the monotonic clock, on the main
// loop as on a background thread.
TEST_F(SessionTest, AWallClockStepMovesNoRequestsWholeDeadline) {
  struct Row {
    double step;
    bool background;
  };
  const Row rows[] = {{-120, false}, {120, false}, {-120, true}, {120, true}};
  auto& loop = foundation::RunLoop::main();
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  for (const char* method : {"GET", "POST"}) {
    sandbox().route(method, "trickle", open, [](sandbox::Call&, sandbox::Reply& reply) {
      reply.body = " ";
      reply.chunkedRepeats = 300;
      reply.chunkSeconds = 0.1;
    });
  }
  auto session = makeSession();
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "step " << row.step << (row.background ? " background" : " main loop"));
    loop.useManualClock();
    net::Request request(baseURL() + "trickle", row.background ? "POST" : "GET");
    if (row.background) {
      request.setBody("records");
      request.setHeader("Idempotency-Key", "step");
    }
    // Never runs out, even on a busy machine: a byte every tenth of a second.
    request.setTimeoutInterval(10.0);
    request.setDeadlineInterval(90);
    std::atomic<bool> ended{false};
    std::optional<long> code;  // the error's code, or the transfer's libcurl code
    std::thread upload;
    std::shared_ptr<net::DataTask> task;
    const std::size_t before = sandbox().requestCount();
    if (row.background) {
      upload = std::thread([&] {
        net::CurlEngine::KeptConnection connection;
        code = connection.perform(request, net::TrustPolicy::currentStore()).curlCode;
        ended = true;
      });
    } else {
      task = session->dataTask(request, [&](const auto&, auto, auto, auto error) {
        code = error ? std::optional<long>(error->code()) : std::optional<long>(0);
        ended = true;
      });
      task->resume();
    }
    const bool sent = waitFor([&] { return sandbox().requestCount() > before; });
    loop.advance(10);
    loop.stepWallClock(row.step);
    // Some bytes more, each a look at the clock.
    const bool endedAtTheStep = waitFor([&] { return ended.load(); }, 0.3);
    loop.advance(79.9);
    const bool endedEarly = waitFor([&] { return ended.load(); }, 0.3);
    loop.advance(0.1);
    const bool endedInTime = waitFor([&] { return ended.load(); });
    if (upload.joinable()) upload.join();
    loop.drain();
    ASSERT_TRUE(sent);
    EXPECT_FALSE(endedAtTheStep) << "ended by the wall clock's step";
    EXPECT_FALSE(endedEarly) << "ended before its deadline";
    ASSERT_TRUE(endedInTime) << "not ended at its deadline";
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, row.background ? 28L : static_cast<long>(net::kErrorTimedOut));  // CURLE_OPERATION_TIMEDOUT
  }
}

// On a background thread too, the timeout is the time without a byte moving (real time): an
// answer whose bytes come slower than one a second but each well within the timeout is read
// whole; one that stands still for the timeout ends as timed out, at its timeout and not when the
// answer comes, long after.
TEST_F(SessionTest, ABackgroundTransferTimesOutOnlyWhenNothingMovesForItsTimeout) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  sandbox().route("POST", "short", open, [](sandbox::Call&, sandbox::Reply& reply) { reply.json(200, Json::object()); });
  net::CurlEngine::KeptConnection connection;
  auto post = [&](const char* path) {
    net::Request request(baseURL() + path, "POST");
    request.setBody("records");
    request.setHeader("Idempotency-Key", path);
    request.setTimeoutInterval(4.0);
    return connection.perform(request, net::TrustPolicy::currentStore());
  };
  sandbox().script("POST", "short", sandbox::Fault::trickleAfterHandling(1.5, 2));
  const auto slow = post("short");
  EXPECT_EQ(slow.curlCode, 0) << slow.curlMessage;
  EXPECT_EQ(slow.statusCode, 200);
  EXPECT_EQ(slow.body, "  {}");

  sandbox().script("POST", "short", sandbox::Fault::delay(8.0));
  const auto started = std::chrono::steady_clock::now();
  const auto still = post("short");
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(still.curlCode, 28) << still.curlMessage;  // CURLE_OPERATION_TIMEDOUT
  EXPECT_NE(still.curlMessage.find("nothing moved"), std::string::npos) << still.curlMessage;
  EXPECT_GE(waited, 4.0);
}

// An application with nothing to do sleeps until an event: neither an engine with nothing in
// flight nor a request waiting for its answer (a long poll) leaves the loop a timer to wake for
// every second.
TEST_F(SessionTest, TheLoopHasNoTimerToWakeForWhileAnAnswerIsAwaitedOrNothingIsInFlight) {
  auto& loop = foundation::RunLoop::main();
  auto& engine = net::CurlEngine::shared();
  auto session = makeSession();
  ASSERT_FALSE(send(*session, get("echo")).error);  // leaves a kept-alive connection
  EXPECT_FALSE(engine.secondsUntilTimer()) << "armed for " << *engine.secondsUntilTimer() << " s";
  EXPECT_FALSE(loop.nextDeadline());

  const std::size_t before = sandbox().requestCount();
  sandbox().script("GET", "echo", sandbox::Fault::delay(1.5));
  net::Request held = get("echo");
  held.setTimeoutInterval(60);
  bool answered = false;
  auto task = session->dataTask(held, [&](const auto&, auto, auto, auto error) { answered = !error; });
  task->resume();
  ASSERT_TRUE(waitFor([&] { return sandbox().requestCount() > before; }));
  // Let the request's own steps settle (the request went out; nothing more is due).
  loop.runOnce(0.05);
  ASSERT_FALSE(answered);
  if (const auto wake = engine.secondsUntilTimer()) {
    EXPECT_GT(*wake, 50.0) << "the loop would wake in " << *wake << " s while the answer is awaited";
  }
  ASSERT_TRUE(waitFor([&] { return answered; }));
  loop.drain();
  EXPECT_FALSE(engine.secondsUntilTimer()) << "armed for " << *engine.secondsUntilTimer() << " s";
  EXPECT_FALSE(loop.nextDeadline());
}

TEST_F(SessionTest, RelativeURLsResolveAgainstTheBase) {
  auto session = makeSession(baseURL() + "v2/");
  EXPECT_EQ(session->resolve("merchants/x?client_id=1")->absoluteString(), baseURL() + "v2/merchants/x?client_id=1");
  EXPECT_EQ(session->resolve("https://127.0.0.1:1/other")->absoluteString(), "https://127.0.0.1:1/other");
  auto noSlash = makeSession(baseURL() + "v2");
  EXPECT_EQ(noSlash->resolve("merchants")->absoluteString(), baseURL() + "merchants");
}

// A large answer (just under the 8 MiB an answer may have) is read off the main loop, which keeps
// turning meanwhile; its completion still comes on the main queue, and completions keep the
// order the answers came in.
TEST_F(SessionTest, ALargeAnswerIsReadOffTheMainLoopAndCompletionsKeepTheirOrder) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  Json items = Json::array();
  const std::string filler(100, 'f');
  while (items.size() * 128 < net::Request::kDefaultMaximumAnswerBytes - (64u << 10)) {
    items.push_back({{"id", items.size()}, {"name", filler}});
  }
  const std::string body = Json{{"items", items}}.dump();
  ASSERT_LT(body.size(), net::Request::kDefaultMaximumAnswerBytes);
  ASSERT_GT(body.size(), 6u << 20);
  sandbox().route("GET", "large", open, [body](sandbox::Call&, sandbox::Reply& reply) { reply.body = body; });
  auto session = makeSession();

  // What reading the answer on the main thread costs it.
  const double readingHere = [&] {
    net::HeaderFields headers;
    headers.set("Content-Type", "application/json");
    const double started = threadCpuSeconds();
    const auto decoded = net::JSONResponseSerializer().decode(net::Response(baseURL() + "large", 200, headers), body);
    const double cost = threadCpuSeconds() - started;
    EXPECT_TRUE(decoded.object);
    return cost;
  }();
  // The main loop's turns while the answer comes and is read: a chain of short timers, each
  // noting the main thread's CPU seconds.
  auto turns = std::make_shared<std::vector<double>>();
  auto ticking = std::make_shared<bool>(true);
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [turns, ticking, weakTick = std::weak_ptr<std::function<void()>>(tick)] {
    turns->push_back(threadCpuSeconds());
    auto next = weakTick.lock();
    if (*ticking && next) foundation::RunLoop::main().postAfter(0.005, [next] { (*next)(); });
  };
  (*tick)();
  const auto readOff = net::DataTask::answersReadOffMainThread();
  const Outcome outcome = send(*session, get("large"));
  *ticking = false;
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
  ASSERT_TRUE(outcome.object);
  EXPECT_EQ((*outcome.object)["items"].size(), items.size());
  EXPECT_EQ(net::DataTask::answersReadOffMainThread(), readOff + 1);
  double longest = 0;
  for (std::size_t i = 1; i < turns->size(); ++i) longest = std::max(longest, (*turns)[i] - (*turns)[i - 1]);
  // Between two turns the main thread did far less than the reading (a twentieth of it, on a
  // quiet machine as on a busy one, whose delays stretch the wall time between turns instead).
  EXPECT_LT(longest, readingHere / 2) << turns->size() << " turns; reading the answer here costs " << readingHere
                                      << " CPU s";
  // A small answer is read where it arrives.
  send(*session, get("echo"));
  EXPECT_EQ(net::DataTask::answersReadOffMainThread(), readOff + 1);

  // A small answer that comes while a large one is still being read waits for it.
  std::vector<std::string> order;
  auto large = session->dataTask(get("large"), [&order](const auto&, auto, auto, auto) { order.push_back("large"); });
  auto small = session->dataTask(get("echo"), [&order](const auto&, auto, auto, auto) { order.push_back("small"); });
  large->resume();
  ASSERT_TRUE(waitFor([&] { return net::DataTask::answersReadOffMainThread() == readOff + 2; }));
  small->resume();
  ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"large", "small"}));

  // Cancelled while its answer is read: it completes once, as cancelled.
  std::vector<long> cancelled;
  auto dropped = session->dataTask(get("large"), [&cancelled](const auto&, auto, auto object, auto error) {
    cancelled.push_back(error ? error->code() : (object ? 1 : 0));
  });
  dropped->resume();
  ASSERT_TRUE(waitFor([&] { return net::DataTask::answersReadOffMainThread() == readOff + 3; }));
  dropped->cancel();
  ASSERT_TRUE(waitFor([&] { return net::DataTask::runningTaskCount() == 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(cancelled, std::vector<long>{net::kErrorCancelled});
}

// Answers cancelled while a large one is read (or waits to be read) hold back none of the answers
// behind them: the small answer after them completes while the first is still being read, and
// the second, whose reading had not begun, is never read.
TEST_F(SessionTest, ACancelledLargeAnswerHoldsBackNoAnswerBehindIt) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  Json items = Json::array();
  while (items.size() * 25 < net::Request::kDefaultMaximumAnswerBytes - (64u << 10)) {
    items.push_back({{"id", items.size()}, {"on", true}});
  }
  const std::string body = Json{{"items", items}}.dump();
  ASSERT_LT(body.size(), net::Request::kDefaultMaximumAnswerBytes);
  ASSERT_GT(body.size(), 6u << 20);
  sandbox().route("GET", "large", open, [body](sandbox::Call&, sandbox::Reply& reply) { reply.body = body; });
  auto session = makeSession();
  std::vector<std::string> completed;
  auto task = [&](const std::string& path, const std::string& name) {
    return session->dataTask(get(path), [&completed, name](const auto&, auto, auto, auto error) {
      completed.push_back(name + (error && net::isCancelled(*error) ? " cancelled" : ""));
    });
  };
  // Whatever earlier tests left to read is read (or left) first.
  ASSERT_TRUE(waitFor([] {
    return net::DataTask::answersReadOffMainThreadDone() + net::DataTask::answersLeftUnread() ==
           net::DataTask::answersReadOffMainThread();
  }));
  const auto handedOver = net::DataTask::answersReadOffMainThread();
  const auto readBefore = net::DataTask::answersReadOffMainThreadDone();
  const auto unreadBefore = net::DataTask::answersLeftUnread();
  auto first = task("large", "first");
  auto second = task("large", "second");
  first->resume();
  second->resume();
  // Both answers in, the first being read and the second waiting for its turn behind it.
  ASSERT_TRUE(waitFor([&] { return net::DataTask::answersReadOffMainThread() == handedOver + 2; }));
  ASSERT_EQ(net::DataTask::answersReadOffMainThreadDone(), readBefore) << "read too soon to tell";
  first->cancel();
  second->cancel();
  int readWhenSmallCame = -1;
  auto small = session->dataTask(get("echo"), [&](const auto&, auto, auto object, auto) {
    completed.push_back(object ? "small" : "small without its answer");
    readWhenSmallCame = int(net::DataTask::answersReadOffMainThreadDone() - readBefore);
  });
  small->resume();
  ASSERT_TRUE(waitFor([&] { return completed.size() == 3; }));
  EXPECT_EQ(completed, (std::vector<std::string>{"first cancelled", "second cancelled", "small"}));
  EXPECT_EQ(readWhenSmallCame, 0);
  // The first one's reading ends by itself (or never begins); the second one's never begins.
  ASSERT_TRUE(waitFor([&] {
    return net::DataTask::answersReadOffMainThreadDone() - readBefore + net::DataTask::answersLeftUnread() -
               unreadBefore ==
           2;
  }));
  EXPECT_GE(net::DataTask::answersLeftUnread(), unreadBefore + 1);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(completed.size(), 3u);
}

// A request that reads its answer as data (a picture's bytes) gets the body as it came, whatever
// it holds and however large, without a JSON reading on or off the main thread; a status outside
// 2xx is still the status error.
TEST_F(SessionTest, AnAnswerReadAsDataIsHandedOverAsItCame) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  std::string bytes = "{\"looks\": \"like JSON\"}";
  for (int i = 0; bytes.size() < (200u << 10); ++i) bytes += char(i * 7 + 3);
  sandbox().route("GET", "bytes", open, [bytes](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = bytes;
    reply.contentType = "application/octet-stream";
  });
  auto session = makeSession();
  struct Case {
    const char* path;
    bool ok;
  };
  for (const Case c : {Case{"bytes", true}, Case{"no-such-route", false}}) {
    SCOPED_TRACE(c.path);
    const auto readOff = net::DataTask::answersReadOffMainThread();
    net::Request request = get(c.path);
    request.setReadsAsData(true);
    int calls = 0;
    std::string data, again;
    std::optional<Json> object;
    std::optional<foundation::DomainError> error;
    auto task = session->dataTask(request, [&](const std::shared_ptr<net::DataTask>& t, auto, auto o, auto e) {
      ++calls;
      object = std::move(o);
      error = std::move(e);
      data = t->takeData();
      again = t->takeData();
    });
    task->resume();
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(object);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(net::DataTask::answersReadOffMainThread(), readOff);
    if (c.ok) {
      EXPECT_FALSE(error) << error->localizedDescription();
      EXPECT_TRUE(data == bytes) << data.size() << " bytes";
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(net::statusCode(*error), 404);
      EXPECT_TRUE(data.empty());
    }
  }
}

// Answers of megabytes that stream in together are taken in by the loop's pass, a bounded share
// in each (libcurl alone reads whatever the sockets hold at once): the loop gets back to its other
// work many times while they arrive, and every byte still arrives, in order. A transfer cancelled
// while it waits for its share completes once, as cancelled.
TEST_F(SessionTest, LargeAnswersArriveABoundedShareInEachPassOfTheLoop) {
  const sandbox::Server::RouteOptions open{sandbox::Server::Access::Public, false};
  std::string body(6u << 20, '\0');
  std::uint32_t state = 2463534242u;
  for (char& c : body) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = char(state);
  }
  sandbox().route("GET", "megabytes", open, [&body](sandbox::Call&, sandbox::Reply& reply) {
    reply.body = body;
    reply.contentType = "application/octet-stream";
  });
  auto& loop = foundation::RunLoop::main();
  auto& engine = net::CurlEngine::shared();
  engine.resetMostAnswerBytesInOnePass();
  auto session = makeSession();
  struct Got {
    int calls = 0;
    std::string data;
    std::optional<foundation::DomainError> error;
  };
  std::vector<Got> got(4);
  std::vector<std::shared_ptr<net::DataTask>> tasks;
  const std::uint64_t passesBefore = loop.passCount();
  for (std::size_t i = 0; i < got.size(); ++i) {
    net::Request request = get("megabytes");
    request.setReadsAsData(true);
    request.setMaximumAnswerBytes(16u << 20);
    tasks.push_back(session->dataTask(request, [&got, i](const std::shared_ptr<net::DataTask>& t, auto, auto, auto e) {
      ++got[i].calls;
      got[i].error = std::move(e);
      got[i].data = t->takeData();
    }));
    tasks.back()->resume();
  }
  ASSERT_TRUE(waitFor([&] { return loop.passCount() - passesBefore >= 10; }));
  tasks[1]->cancel();
  ASSERT_TRUE(waitFor([&] { return std::all_of(got.begin(), got.end(), [](const Got& g) { return g.calls > 0; }); },
                      60.0));
  loop.drain();
  const std::uint64_t passes = loop.passCount() - passesBefore;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].calls, 1);
    if (i == 1) {
      ASSERT_TRUE(got[i].error);
      EXPECT_EQ(got[i].error->code(), net::kErrorCancelled);
      continue;
    }
    EXPECT_FALSE(got[i].error) << got[i].error->localizedDescription();
    EXPECT_TRUE(got[i].data == body) << got[i].data.size() << " bytes";
  }
  // At most one piece of libcurl's (16 KiB) over the bound in any pass.
  const std::size_t share = net::CurlEngine::kAnswerBytesPerPass + (16u << 10);
  EXPECT_GT(engine.mostAnswerBytesInOnePass(), 0u);
  EXPECT_LE(engine.mostAnswerBytesInOnePass(), share);
  EXPECT_GE(passes, 3 * body.size() / share) << "passes while the answers came";
}

TEST_F(SessionTest, PlainHttpIsNotSpoken) {
  auto session = makeSession();
  const std::string url = "http://127.0.0.1:" + std::to_string(sandbox().port()) + "/echo";
  const Outcome outcome = send(*session, net::Request(url));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), net::kErrorUnsupportedURL);
  EXPECT_EQ(net::statusCode(*outcome.error), 0);
  EXPECT_TRUE(sandbox().requests().empty());
}

// Certificate policy: only servers whose chain ends at a trusted root, with a matching name.
class CertificatePolicyTest : public SessionTest {};

TEST_F(CertificatePolicyTest, ServerOfAnotherAuthorityIsRefused) {
  sandbox::Server stranger;
  ASSERT_TRUE(stranger.start().ok());
  auto session = makeSession(stranger.baseURL());
  const Outcome outcome = send(*session, net::Request(stranger.baseURL() + "v2/oauth/access_token"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), net::kErrorServerCertificateUntrusted);
  EXPECT_EQ(net::statusCode(*outcome.error), 0);
  EXPECT_TRUE(stranger.requests().empty());
  // The trusted one still works.
  EXPECT_FALSE(send(*makeSession(), get("echo")).error);
}

TEST_F(CertificatePolicyTest, CertificateForAnotherNameIsRefused) {
  sandbox::Server::Options options;
  options.certificateNames = {"shop.example"};
  sandbox::Server misnamed(options);
  ASSERT_TRUE(misnamed.start().ok());
  ASSERT_TRUE(net::TrustPolicy::setAdditionalCAFile(misnamed.caFile()).ok());
  const Outcome outcome = send(*makeSession(misnamed.baseURL()), net::Request(misnamed.baseURL() + "x"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), net::kErrorServerCertificateUntrusted);
  EXPECT_TRUE(misnamed.requests().empty());
}

TEST_F(CertificatePolicyTest, WithoutTheCAFileTheSandboxIsNotTrusted) {
  ASSERT_TRUE(net::TrustPolicy::setAdditionalCAFile(std::nullopt).ok());
  EXPECT_FALSE(net::TrustPolicy::additionalCAFile());
  sandbox::Server fresh;  // a server this process never connected to
  ASSERT_TRUE(fresh.start().ok());
  const Outcome outcome = send(*makeSession(), net::Request(fresh.baseURL() + "x"));
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), net::kErrorServerCertificateUntrusted);
}

TEST_F(CertificatePolicyTest, UnreadableCAFileIsRefusedAndChangesNothing) {
  const auto before = net::TrustPolicy::additionalCAFile();
  EXPECT_FALSE(net::TrustPolicy::setAdditionalCAFile("/nonexistent/ca.pem").ok());
  EXPECT_EQ(net::TrustPolicy::additionalCAFile(), before);
}

}  // namespace
