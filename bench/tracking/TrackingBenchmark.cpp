// A tracking record through the tracking manager (handed to the writer queue, which masks
// credentials, serialises it and appends it, rolling files at 900 KiB) beside serialising the same
// batch of records and appending it to a file with one write; both timed until the records are
// in the file. Also measured:
// the record as the application makes it (built by the Spoorix facade, then as above) and the
// calling thread's share of that. Short repetitions, interleaved at random, so that all sides see
// the same load on a shared machine; the ratios of the medians are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXSpoorix.h"
#include "metrics/KXTrackingFileUploader.h"
#include "metrics/KXTrackingManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr int kBatch = 500;

std::filesystem::path baseDirectory() {
  static const auto base =
      std::filesystem::temp_directory_path() / ("mc-bench-tracking-" + std::to_string(::getpid()));
  return base;
}

// The library as the application starts it, with a page view so that events carry a page.
void startLibrary() {
  static const bool started = [] {
    KXTrackingFileUploader::setUploadURL(std::nullopt);  // archived files stay; nothing leaves the machine
    KXMetrics::initMetricsLibrary();
    KXSpoorix::startSpoorixWithAppName("ios-mobile-merchant", "3.4.1-210", "client-1", "mobile-merchant");
    KXSpoorix::updateUserStatusWithUserID(std::string("123456"));
    KXSpoorix::updateUserStatusWithUserPermalink(std::string("blue-door"));
    KXSpoorix::updateUserStatusWithMerchantID(std::string("blue-door"));
    KXSpoorix::locationDidUpdateWithCountry(std::string("US"), std::string("chicago"));
    KXSpoorix::updateCurrentChannel(std::string("main"));
    KXSpoorix::createTrackingInitWithPageType(std::string("voucher_search"), std::string("voucher_search"));
    return true;
  }();
  (void)started;
}

void clickRecord() {
  KXSpoorix::createEventWithEventType(std::string("click"), std::string("voucher_list"),
                                      std::string("code_searched"), std::nullopt, 0, std::string("button"));
}

// One click record as the facade writes it (the baseline serialises this very record).
const foundation::Json& sampleRecord() {
  static const foundation::Json record = [] {
    startLibrary();
    auto manager = KXTrackingManager::shared();
    manager->waitUntilRecordsWritten();
    manager->fileHelper()->rollLogFileNow();
    clickRecord();
    manager->waitUntilRecordsWritten();
    const auto path = manager->fileHelper()->currentLogFileInfo()->filePath();
    auto text = foundation::Json::parse(KXTrackingFileUploader::JSONArrayFromRecordFileText(
        [&] {
          std::string bytes;
          FILE* file = std::fopen(path.c_str(), "rb");
          char buffer[4096];
          for (std::size_t n; file && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
          if (file) std::fclose(file);
          return bytes;
        }()));
    return text.back();
  }();
  return record;
}

// A built record handed to the tracking manager, masked, serialised and appended (timed until
// written).
void BM_TrackingRecord(benchmark::State& state) {
  const foundation::Json record = sampleRecord();
  auto manager = KXTrackingManager::shared();
  std::vector<foundation::Json> batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.assign(kBatch, record);
    state.ResumeTiming();
    for (auto& one : batch) manager->trackMetricsRecord(std::move(one));
    manager->waitUntilRecordsWritten();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}

// What the calling (main) thread pays to hand a built record over.
void BM_TrackingRecordHandOver(benchmark::State& state) {
  const foundation::Json record = sampleRecord();
  auto manager = KXTrackingManager::shared();
  std::vector<foundation::Json> batch;
  for (auto _ : state) {
    state.PauseTiming();
    manager->waitUntilRecordsWritten();
    batch.assign(kBatch, record);
    state.ResumeTiming();
    for (auto& one : batch) manager->trackMetricsRecord(std::move(one));
  }
  manager->waitUntilRecordsWritten();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}

// The record as the application makes it: built by the facade, then as above.
void BM_TrackingRecordBuiltByTheFacade(benchmark::State& state) {
  startLibrary();
  auto manager = KXTrackingManager::shared();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) clickRecord();
    manager->waitUntilRecordsWritten();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}

// What the calling (main) thread pays per record: building it and handing it over.
void BM_TrackingRecordCallerShare(benchmark::State& state) {
  startLibrary();
  auto manager = KXTrackingManager::shared();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) clickRecord();
    state.PauseTiming();
    manager->waitUntilRecordsWritten();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}

// The floor: the same batch serialised into one buffer and appended with one write, as the
// tracking writer does with a batch (up to the record that reaches 900 KiB, then the file starts
// again and the rest follows), nothing else (fresh copies, as the tracking side gets: a record is
// not serialised twice).
void BM_SerialiseAndAppend(benchmark::State& state) {
  const foundation::Json record = sampleRecord();
  std::vector<foundation::Json> batch;
  const auto directory = baseDirectory() / "direct";
  std::filesystem::create_directories(directory);
  const auto path = directory / "records.log";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::uint64_t written = 0;
  std::string bytes;
  std::vector<std::size_t> ends;
  auto append = [&](std::size_t from, std::size_t to) {
    if (to > from && ::write(fd, bytes.data() + from, to - from) < 0) state.SkipWithError("write failed");
    written += to - from;
  };
  for (auto _ : state) {
    state.PauseTiming();
    batch.assign(kBatch, record);
    bytes.clear();
    ends.clear();
    state.ResumeTiming();
    for (const auto& one : batch) {
      bytes += foundation::compactJson(one);
      bytes += '\n';
      ends.push_back(bytes.size());
    }
    std::size_t from = 0;
    for (const std::size_t end : ends) {
      if (written + (end - from) < 921600) continue;
      append(from, end);
      from = end;
      // Start again at 900 KiB, as the record files do.
      ::close(fd);
      std::filesystem::remove(path);
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      written = 0;
    }
    append(from, bytes.size());
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}

// A fixed number of batches per repetition: the paused parts (copying the batch, waiting for the
// writer) do not count towards a minimum time, so a run bounded by time alone has no bound.
#define MC_TRACKING_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Iterations(100)->UseRealTime()->Repetitions(12)->ReportAggregatesOnly(true)
MC_TRACKING_BENCH(BM_TrackingRecord);
MC_TRACKING_BENCH(BM_TrackingRecordHandOver);
MC_TRACKING_BENCH(BM_TrackingRecordBuiltByTheFacade);
MC_TRACKING_BENCH(BM_TrackingRecordCallerShare);
MC_TRACKING_BENCH(BM_SerialiseAndAppend);

}  // namespace

int main(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  // Record files and settings go below a folder of their own, not the user's.
  const auto base = baseDirectory();
  std::filesystem::create_directories(base);
  ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("MC_SETTINGS_DIR", (base / "settings").c_str(), 1);

  mc_bench::MedianReporter reporter;
  mc_bench::runInterleaved(argc, argv, reporter);
  const double record = reporter.realTime("BM_TrackingRecord");
  const double handOver = reporter.realTime("BM_TrackingRecordHandOver");
  const double built = reporter.realTime("BM_TrackingRecordBuiltByTheFacade");
  const double caller = reporter.realTime("BM_TrackingRecordCallerShare");
  const double plain = reporter.realTime("BM_SerialiseAndAppend");
  if (record > 0 && plain > 0) {
    std::cout << "median per record: tracking record " << record / kBatch << " us, serialise and append "
              << plain / kBatch << " us, ratio " << record / plain << " (aim: at most 3)\n";
    if (handOver > 0) {
      std::cout << "calling thread's share: " << handOver / kBatch << " us per record, ratio " << handOver / plain
                << "\n";
    }
    if (built > 0) {
      std::cout << "built by the facade and written: " << built / kBatch << " us per record, ratio "
                << built / plain << "\n";
    }
    if (caller > 0) {
      std::cout << "calling thread's share when built by the facade: " << caller / kBatch << " us per record, ratio "
                << caller / plain << "\n";
    }
  }
  if (auto manager = KXTrackingManager::shared()) manager->waitUntilRecordsWritten();
  KXMetrics::resetLibraryForTesting();
  std::filesystem::remove_all(base);
  return 0;
}
