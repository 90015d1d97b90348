// A small authorised GET against the local sandbox over HTTPS: through the whole client pipeline
// as the application runs it (path maker, request writer, request id, the tracking library's
// network-performance record, the engine on the main run loop, JSON reader, completion), through
// the HTTP layer alone, and with plain libcurl on one reused connection. Prints the medians and
// the ratios to plain libcurl.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <time.h>
#include <unistd.h>

#include "Source/backend/KVAPI.h"
#include "bench/support/BenchSupport.h"
#include "metrics/KXMetrics.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/tracking/GATrackingService.h"
#include "Source/tracking/SXTrackingService.h"
#include "Source/tracking/Tracking.h"
#include "Source/tracking/TrackingBackendHooks.h"
#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/backend/model/generated/KVModel.h"
#include "metrics/KXTrackingFileUploader.h"
#include "metrics/KXTrackingManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/TrustPolicy.h"
#include "sandbox/Server.h"

namespace {

constexpr const char* kPath = "v2/bench/ping";

// The stand-in keeps no request: a test's record of every request (the record uploads' bodies
// copied twice each) is work a real back end does not do in the client's process.
sandbox::Server::Options standInOptions() {
  sandbox::Server::Options options;
  options.keptRequests = 0;
  return options;
}

struct Environment {
  sandbox::Server server{standInOptions()};
  std::string token;
};

Environment& environment() {
  static Environment* env = [] {
    static Environment e;
    e.server.route("GET", kPath, sandbox::Server::Access::Authorised, [](sandbox::Call&, sandbox::Reply& reply) {
      reply.json(200, {{"ok", true}, {"count", 3}});
    });
    // The record files' upload, taken without the sandbox's checks and keeping: a real back end
    // does that work elsewhere, not in the client's process.
    e.server.route("POST", "bench/tracky", sandbox::Server::RouteOptions{sandbox::Server::Access::Public, false},
                   [](sandbox::Call&, sandbox::Reply& reply) { reply.json(200, {{"ok", true}}); });
    if (!e.server.start().ok()) std::abort();
    if (!net::TrustPolicy::setAdditionalCAFile(e.server.caFile()).ok()) std::abort();

    // The tracking services started as at launch, their files uploaded as the demo run does (an
    // upload that fails would keep every file and read them all again at each roll): from here
    // on every request of the pipeline opens and closes a "network-mobile" record.
    KXTrackingFileUploader::setUploadURL(e.server.baseURL() + "bench/tracky");
    Tracking::configure(std::make_shared<GATrackingService>(), std::make_shared<SXTrackingService>());
    Tracking::GASetupDebugConfigurationEnabled(false);
    Tracking::SXSetupDebugConfigurationEnabled(false, "bench-client");
    KVModel::setUpInMemoryStore();
    auto server = KVServer::createEntity();
    server->setIdentifier(std::string("US_SANDBOX"));
    server->setUrl(e.server.baseURL());
    auto country = KVCountry::createEntity();
    country->setIdentifier(std::string("US"));
    country->setApiCountryCode(std::string("US"));
    country->setServer(server);
    auto configuration = KVConfiguration::createEntity();
    configuration->setClient_id(std::string("bench-client"));
    configuration->setAppCountry(country);
    KVAPI::refreshConfiguration();

    bool done = false;
    std::shared_ptr<KVUser> user;
    KVAPI::authClient()->authenticateUser("owner@bluedoor.example", foundation::Secret("bluedoor-demo"),
                                          [&](bool, const auto& u, const auto&) {
                                            user = u;
                                            done = true;
                                          });
    foundation::RunLoop::main().runUntil([&] { return done; }, 10);
    if (!user || !user->token()) std::abort();
    e.token = *user->token();
    configuration->setAppUser(user);
    return &e;
  }();
  return *env;
}

// CPU time of every thread of the process (the sandbox's included, on every side alike).
double processCpuMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// CPU time of the calling (main) thread: what the caller's own thread pays per request.
double threadCpuMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// CPU time of the record threads (writer, roll queue, upload), by their names.
double recordThreadsCpuMicros() {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.find("logger.queue") == std::string::npos && name.find("upload.queue") == std::string::npos &&
        name.find("ios.queue") == std::string::npos) {
      continue;
    }
    std::ifstream stat(task.path() / "schedstat");
    double nanos = 0;
    if (stat >> nanos) total += nanos / 1e3;
  }
  return total;
}

struct CpuStart {
  double process = processCpuMicros();
  double thread = threadCpuMicros();
  double records = recordThreadsCpuMicros();
};

// Reports the process's and the main thread's CPU time per request since `start`.
void reportProcessCpu(benchmark::State& state, const CpuStart& start) {
  if (state.iterations() == 0) return;
  const auto n = static_cast<double>(state.iterations());
  state.counters["process_cpu_us"] = (processCpuMicros() - start.process) / n;
  state.counters["main_cpu_us"] = (threadCpuMicros() - start.thread) / n;
  state.counters["records_cpu_us"] = (recordThreadsCpuMicros() - start.records) / n;
}

// Every record of the requests so far written and every record file they filled sent: the
// tracking side's work is counted in the side that caused it, not in whichever runs next.
void finishTrackingWork() {
  auto manager = KXTrackingManager::shared();
  if (!manager) return;
  manager->waitUntilRecordsWritten();
  manager->loggingGlobalQueue()->waitUntilIdle();
  foundation::RunLoop::main().runUntil(
      [&] {
        manager->loggingGlobalQueue()->waitUntilIdle();
        return !manager->uploader()->isUploading() && manager->uploader()->waitingCount() == 0;
      },
      10);
}

// One authorised GET through the client pipeline, waited for on the main run loop.
bool pipelineGet() {
  auto client = KVAPI::authClient();
  bool done = false;
  bool ok = false;
  client->GET(client->createKVAPIPath()(kPath), [&](const auto&, const auto& object) {
                ok = object.has_value();
                done = true;
              },
              [&](const auto&, const auto&) { done = true; });
  foundation::RunLoop::main().runUntil([&] { return done; }, 10);
  return ok;
}

// As the application runs: the tracking library writes a record for every request.
void BM_PipelineGet(benchmark::State& state) {
  (void)environment();
  TrackingBackendHooks::install();
  finishTrackingWork();
  const CpuStart cpu;
  benchmark::IterationCount done = 0;
  for (auto _ : state) {
    if (!pipelineGet()) state.SkipWithError("the request failed");
    // The records of this run written and sent within its timing.
    if (++done == state.max_iterations) finishTrackingWork();
  }
  reportProcessCpu(state, cpu);
}

// The same with the back end's in-memory stand-in for the records: what the pipeline itself costs.
void BM_PipelineGetWithoutTracking(benchmark::State& state) {
  (void)environment();
  auto recorder = std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
  KVNetworkPerformanceRecorder::setShared(recorder);
  finishTrackingWork();
  const CpuStart cpu;
  for (auto _ : state) {
    if (!pipelineGet()) state.SkipWithError("the request failed");
    recorder->clear();
  }
  reportProcessCpu(state, cpu);
  TrackingBackendHooks::install();
}

// The HTTP layer alone (session, engine on the main run loop, JSON reader), without the clients.
void BM_SessionGet(benchmark::State& state) {
  auto& env = environment();
  auto session = KVAPI::authClient()->sessionManager();
  // The same URL as the pipeline's (its path maker adds both values).
  const std::string url = env.server.baseURL() + kPath + "?client_id=bench-client&device_id=" +
                          foundation::Uuid::vendorIdentifier();
  finishTrackingWork();
  const CpuStart cpu;
  for (auto _ : state) {
    bool done = false;
    bool ok = false;
    auto request = session->requestSerializer()->request("GET", url, std::nullopt);
    request->setHeader("X-Request-Id", foundation::Uuid::random().string());
    session->dataTask(*request, [&](const auto&, const auto&, const auto& object, const auto&) {
             ok = object.has_value();
             done = true;
           })->resume();
    foundation::RunLoop::main().runUntil([&] { return done; }, 10);
    if (!ok) state.SkipWithError("the request failed");
  }
  reportProcessCpu(state, cpu);
}

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PlainCurlGet(benchmark::State& state) {
  auto& env = environment();
  const std::string url = env.server.baseURL() + kPath + "?client_id=bench-client&device_id=" +
                          foundation::Uuid::vendorIdentifier();
  const std::string caFile = env.server.caFile().string();
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  auto get = [&] {
    body.clear();
    // The same headers as the pipeline sends: the token and a fresh request id (the request
    // goes out in as many bytes as the pipeline's).
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Authorization: OAuth " + env.token).c_str());
    headers = curl_slist_append(headers, ("X-Request-Id: " + foundation::Uuid::random().string()).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(easy);
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Every client reads the answer it asked for, as the pipeline's JSON reader does.
    auto object = foundation::Json::parse(body, nullptr, false);
    benchmark::DoNotOptimize(object);
    return code == CURLE_OK && status == 200 && !object.is_discarded();
  };
  // The connection and its TLS handshake made before the timing, as the pipeline's is warm.
  if (!get()) state.SkipWithError("the request failed");
  finishTrackingWork();
  const CpuStart cpu;
  for (auto _ : state) {
    if (!get()) state.SkipWithError("the request failed");
  }
  reportProcessCpu(state, cpu);
  curl_easy_cleanup(easy);
}

// Many short repetitions, interleaved at random (see main()), so that both sides of the ratio see
// the same load on a shared machine.
#define MC_NET_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->MinTime(0.25)->UseRealTime()->ReportAggregatesOnly(true)
MC_NET_BENCH(BM_PipelineGet);
MC_NET_BENCH(BM_PipelineGetWithoutTracking);
MC_NET_BENCH(BM_SessionGet);
MC_NET_BENCH(BM_PlainCurlGet);

}  // namespace

int main(int argc, char** argv) {
  // Keep the vendor identifier and defaults away from the user's own folders.
  const auto base = std::filesystem::temp_directory_path() / ("mc-bench-net-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base);
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", base.c_str(), 1);
  ::setenv("MC_SETTINGS_DIR", base.c_str(), 1);
  foundation::RunLoop::main().adoptCurrentThreadAsMain();

  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter, 12);  // twelve repetitions unless the caller chose
  const double pipeline = reporter.realTime("BM_PipelineGet");
  const double session = reporter.realTime("BM_SessionGet");
  const double plain = reporter.realTime("BM_PlainCurlGet");
  const double bare = reporter.realTime("BM_PipelineGetWithoutTracking");
  if (pipeline > 0 && plain > 0) {
    std::cout << "median pipeline GET with tracking: " << pipeline << " us, plain libcurl GET: " << plain
              << " us, ratio: " << pipeline / plain << " (aim: at most 1.2)\n";
    if (bare > 0) {
      std::cout << "median pipeline GET without tracking records: " << bare << " us, ratio: " << bare / plain << "\n";
    }
    if (session > 0) std::cout << "median session GET: " << session << " us, ratio: " << session / plain << "\n";
  }
  // CPU per request beside plain libcurl's: of the whole process (every thread: records, uploads,
  // the sandbox too) and of the main thread.
  auto printCpu = [&](const char* title, const char* counter) {
    const double plainCpu = reporter.counter("BM_PlainCurlGet", counter);
    if (plainCpu <= 0) return;
    std::cout << title << ": plain libcurl " << plainCpu << " us";
    for (const char* name : {"BM_PipelineGet", "BM_PipelineGetWithoutTracking", "BM_SessionGet"}) {
      const double cpu = reporter.counter(name, counter);
      if (cpu > 0) std::cout << ", " << name << " " << cpu << " us (" << cpu / plainCpu << ")";
    }
    std::cout << "\n";
  };
  printCpu("process CPU per request", "process_cpu_us");
  if (const double records = reporter.counter("BM_PipelineGet", "records_cpu_us"); records > 0) {
    std::cout << "record threads' CPU per request (writer, rolls, upload): " << records << " us\n";
  }
  printCpu("main thread CPU per request", "main_cpu_us");
  // Records still pending are written (into the bench's folder) before the statics go.
  KXMetrics::shutDown();
  environment().server.stop();
  std::filesystem::remove_all(base);
  return 0;
}
