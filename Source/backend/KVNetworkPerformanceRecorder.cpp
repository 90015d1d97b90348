/*
 * Holds the one recorder the whole process shares and implements the in-memory one, which appends
 * a record when a request opens and fills it in when its identifier closes. Closing leaves the
 * record where it is, so the positions kept in pending_ stay valid while records_ grows.
 */
#include "Source/backend/KVNetworkPerformanceRecorder.h"

namespace {

std::shared_ptr<KVNetworkPerformanceRecorder>& currentPerformanceRecorder() {
  static std::shared_ptr<KVNetworkPerformanceRecorder> recorder =
      std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
  return recorder;
}

}  // namespace

std::shared_ptr<KVNetworkPerformanceRecorder> KVNetworkPerformanceRecorder::shared() { return currentPerformanceRecorder(); }

void KVNetworkPerformanceRecorder::setShared(std::shared_ptr<KVNetworkPerformanceRecorder> recorder) {
  // Null installs a fresh in-memory recorder, so shared() never hands out null.
  currentPerformanceRecorder() = recorder ? std::move(recorder) : std::make_shared<KVInMemoryNetworkPerformanceRecorder>();
}

void KVInMemoryNetworkPerformanceRecorder::openNetworkPerformaceLog(const net::Request& request,
                                                                    const std::string& requestID) {
  // Only the URL and the method: the headers hold the token.
  pending_[requestID] = records_.size();
  // The position was read before this push, so it is the new record's own index: with two records
  // stored, the third gets 2.
  records_.push_back(Record{requestID, request.method(), request.url(), false, 0, 0, std::nullopt});
}

void KVInMemoryNetworkPerformanceRecorder::closeNetworkPerformanceLog(const std::string& requestID, long statusCode,
                                                                      std::size_t responseLength,
                                                                      const std::optional<std::string>& errorMessage) {
  auto it = pending_.find(requestID);
  if (it == pending_.end()) return;
  Record& record = records_[it->second];
  // Erasing the entry makes a second close of the same identifier a no-op; `record` refers into
  // records_, so it outlives the entry.
  pending_.erase(it);
  record.closed = true;
  record.statusCode = statusCode;
  record.responseLength = responseLength;
  record.errorMessage = errorMessage;
}

std::vector<KVInMemoryNetworkPerformanceRecorder::Record> KVInMemoryNetworkPerformanceRecorder::pendingRecords() const {
  std::vector<Record> pending;
  for (const auto& record : records_) {
    if (!record.closed) pending.push_back(record);
  }
  return pending;
}
