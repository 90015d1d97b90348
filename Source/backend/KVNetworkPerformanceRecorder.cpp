#include "Source/backend/KVNetworkPerformanceRecorder.h"

namespace {

std::shared_ptr<KVNetworkPerformanceRecorder>& current() {
  static std::shared_ptr<KVNetworkPerformanceRecorder> recorder =
      std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
  return recorder;
}

}  // namespace

std::shared_ptr<KVNetworkPerformanceRecorder> KVNetworkPerformanceRecorder::shared() { return current(); }

void KVNetworkPerformanceRecorder::setShared(std::shared_ptr<KVNetworkPerformanceRecorder> recorder) {
  current() = recorder ? std::move(recorder) : std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
}

void KVInMemoryNetworkPerformanceRecorder::openNetworkPerformaceLog(const net::Request& request,
                                                                    const std::string& requestID) {
  // Only the URL and the method: the headers hold the token.
  records_.push_back(Record{requestID, request.method(), request.url(), false, 0, 0, std::nullopt});
}

void KVInMemoryNetworkPerformanceRecorder::closeNetworkPerformanceLog(const std::string& requestID, long statusCode,
                                                                      std::size_t responseLength,
                                                                      const std::optional<std::string>& errorMessage) {
  for (auto& record : records_) {
    if (record.requestID == requestID && !record.closed) {
      record.closed = true;
      record.statusCode = statusCode;
      record.responseLength = responseLength;
      record.errorMessage = errorMessage;
      return;
    }
  }
}

std::vector<KVInMemoryNetworkPerformanceRecorder::Record> KVInMemoryNetworkPerformanceRecorder::pendingRecords() const {
  std::vector<Record> pending;
  for (const auto& record : records_) {
    if (!record.closed) pending.push_back(record);
  }
  return pending;
}
