#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "metrics/KXDeviceFacts.h"
#include "metrics/KXMetrics.h"
#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXNetworkPerformance.h"
#include "metrics/KXSplunk.h"
#include "metrics/KXSpoorix.h"
#include "metrics/KXSpoorixDependencyInjector.h"
#include "metrics/KXTrackingFileUploader.h"
#include "metrics/KXTrackingManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace metrics_test {

// Identifiers that tell their kind and order: "event-1", "page-1", "session-1", "random-1".
class CountingIDGenerator : public KXMetricsIDGeneratorProtocol {
 public:
  std::string eventID() override { return next("event"); }
  std::string trackingInitPageIdWithPageType(const std::string&) override { return randomID(); }
  std::string trackingInitPageId() override { return next("page"); }
  std::string sessionID() override { return next("session"); }
  std::string randomID() override { return next("random"); }
  std::string deviceID() override { return "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"; }

 private:
  std::string next(const std::string& kind) {
    std::lock_guard lock(mutex_);
    return kind + "-" + std::to_string(++counters_[kind]);
  }
  std::mutex mutex_;
  std::map<std::string, int> counters_;
};

// Takes the records that would go to the record files.
class RecordSink : public KXFileManagerProtocol {
 public:
  void trackMetricsRecord(std::optional<foundation::Json> record) override { keep(record); }
  void trackLog(std::optional<foundation::Json> record) override { keep(record); }
  void trackError(std::optional<foundation::Json> record) override { keep(record); }

  std::vector<foundation::Json> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  foundation::Json last() {
    std::lock_guard lock(mutex_);
    return records_.empty() ? foundation::Json() : records_.back();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  void keep(const std::optional<foundation::Json>& record) {
    if (!record) return;
    std::lock_guard lock(mutex_);
    records_.push_back(*record);
  }
  std::mutex mutex_;
  std::vector<foundation::Json> records_;
};

inline KXDeviceFacts fixedDeviceFacts() {
  KXDeviceFacts facts;
  facts.vendorIdentifier = [] { return std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); };
  facts.systemVersion = [] { return std::string("10.2"); };
  facts.hardwareModel = [] { return std::string("iPhone9,1"); };
  facts.carrierName = [] { return std::string(); };
  facts.bundleIdentifier = [] { return std::string("com.kolvane.merchant"); };
  return facts;
}

// `base` with the entries of `extra` laid over it.
inline foundation::Json merged(foundation::Json base, const foundation::Json& extra) {
  base.update(extra);
  return base;
}

// 2017-03-01T09:05:07.042Z
inline foundation::TimeInterval referenceTime() {
  return foundation::Date::fromTimeIntervalSince1970(1488359107.042).timeIntervalSinceReferenceDate();
}

// A wait in real time on another thread (a local collector, the uploader's): what a loaded 2-CPU
// machine may take for what comes at once on a quiet one.
inline constexpr double kMetricsThreadWait = 60;

// A fresh library state, a manual clock and fixed device facts for every test.
class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock(referenceTime());
    KXMetrics::resetLibraryForTesting();
    KXDeviceFacts::setCurrent(fixedDeviceFacts());
    KXTrackingFileUploader::setUploadURL(std::nullopt);
    KXTrackingFileUploader::setSender(nullptr);
    (void)foundation::UserDefaults::standard().removeObject("fisrtInstallKeyForUserDefaults_v1.0");
  }
  void TearDown() override {
    KXMetrics::resetLibraryForTesting();
    KXNetworkPerformance::setMillisecondClock(nullptr);
    KXTrackingFileUploader::setUploadURL(std::nullopt);
    KXTrackingFileUploader::setSender(nullptr);
    KXDeviceFacts::setCurrent(KXDeviceFacts::platformDefaults());
    foundation::RunLoop::main().reset();
  }

  // A facade (and producers) writing into `sink` with counting identifiers, as the library builds
  // them but without record files.
  std::shared_ptr<KXSpoorix> makeFacade() {
    metrics_ = KXMetrics::sharedInstance();
    ids_ = std::make_shared<CountingIDGenerator>();
    sink_ = std::make_shared<RecordSink>();
    KXSpoorixDependencyInjector injector(metrics_, metrics_, ids_, sink_);
    facade_ = KXSpoorix::initWithInjetor(injector);
    network_ = KXNetworkPerformance::initWithFileManager(sink_, facade_, ids_, metrics_);
    splunk_ = KXSplunk::initWithFileManager(sink_, facade_, ids_, metrics_);
    return facade_;
  }

  // A fresh, empty directory below the test's caches folder.
  static std::filesystem::path freshDirectory(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto path = std::filesystem::temp_directory_path() / ("mc-metrics-" + std::to_string(::getpid())) /
                      (std::string(info->test_suite_name()) + "." + info->name() + "." + name);
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }

  std::shared_ptr<KXMetrics> metrics_;
  std::shared_ptr<CountingIDGenerator> ids_;
  std::shared_ptr<RecordSink> sink_;
  std::shared_ptr<KXSpoorix> facade_;
  std::shared_ptr<KXNetworkPerformance> network_;
  std::shared_ptr<KXSplunk> splunk_;
};

}  // namespace metrics_test
