#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "metrics/KXHTTPPost.h"
#include "platform/foundation/DomainError.h"

namespace foundation {
class SerialQueue;
}

// Sends archived record files to the Spoorix service, one at a time, as a JSON array in an HTTPS
// POST to "/tracky" of the web host, and deletes each file once the service answered HTTP 200.
// Each file carries an upload identifier of its own, sent as the "Idempotency-Key" header, so that
// the service drops a file it has already taken (a kill between its 200 and the deletion).
// The waiting files and the busy flag are guarded by one lock: a file waits at most once and is
// never sent twice at the same time; a path is the file in flight only until that file is deleted.
// Files are read and sent on a queue of the uploader's own (made with the first upload), a batch
// thread below the application's like the record threads.
class KXTrackingFileUploader : public std::enable_shared_from_this<KXTrackingFileUploader> {
 public:
  using Completion = std::function<void(bool success, std::optional<foundation::DomainError> error)>;
  using Sender =
      std::function<KXHTTPPostResult(const std::string& url, const std::string& body, const std::string& uploadID)>;
  // The header that carries a file's upload identifier.
  static constexpr const char* kUploadIDHeader = "Idempotency-Key";
  // The file attribute that keeps it.
  static constexpr const char* kUploadIDAttribute = "user.tracking.log.upload-id";

  // A record file read for sending: the JSON array of its records, and the damaged stretches
  // (byte offset and length) that were left out.
  struct Body {
    std::string json;
    std::size_t records = 0;
    std::vector<std::pair<std::size_t, std::size_t>> damaged;
  };

  static std::shared_ptr<KXTrackingFileUploader> create();
  static constexpr const char* kUploadQueueLabel = "metrics.kolvane.ios.upload.queue";
  ~KXTrackingFileUploader();

  // Where uploads go: "https://<web host>/tracky". Configuration of the deployment; until it is
  // set, uploads fail as if unanswered and their files stay for a later attempt.
  static void setUploadURL(std::optional<std::string> url);
  static std::optional<std::string> uploadURL();
  // Replaces the HTTP POST (tests); nothing restores the real one.
  static void setSender(Sender sender);

  // Queues the file; nothing for no path, a path already waiting or being sent (not a file made
  // under the name of the one just sent and deleted), or no completion.
  void uploadDataInDirectory(const std::optional<std::string>& path, Completion completion);
  void startNewUploadFromTheQueue();

  bool isUploading();
  std::size_t waitingCount();

  // A record file's text as the JSON array of its records. Records are JSON objects, one per line
  // (files of earlier versions hold them back to back; they are read one after the other). A
  // damaged record (cut short, not JSON, not an object) is left out with the rest of its line,
  // and reading resumes at the next line.
  // `validUtf8`: the caller already checked the whole text (a record then needs no check of its own).
  static Body recordFileBody(const std::string& text, bool validUtf8 = false);
  static std::string JSONArrayFromRecordFileText(const std::string& text) { return recordFileBody(text).json; }

  // The file's upload identifier, made and kept with the file when it has none yet.
  static std::optional<std::string> uploadIDForFile(const std::string& path);

 private:
  void run(const std::string& path);
  void finishTaskWithError(const foundation::DomainError& error);
  void finishWithSuccess();
  void clean();

  std::mutex mutex_;
  std::deque<std::pair<std::string, Completion>> queueForUploading_;
  bool uploading_ = false;
  std::optional<std::string> directoryPath_;
  // The file in flight was sent and deleted; its answer is not yet handled on the main loop.
  bool inFlightDeleted_ = false;
  Completion handler_;
  bool everyFineSoFar_ = true;
  std::unique_ptr<foundation::SerialQueue> queue_;
  // Used on the queue only, one upload at a time.
  net::CurlEngine::KeptConnection connection_;
};
