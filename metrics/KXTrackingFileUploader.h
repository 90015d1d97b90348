#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "metrics/KXHTTPPost.h"
#include "platform/foundation/DomainError.h"

// Sends archived record files to the Spoorix service, one at a time, as a JSON array in an HTTPS
// POST to "/tracky" of the web host, and deletes each file once the service answered HTTP 200.
// The waiting files and the busy flag are guarded by one lock: a file waits at most once and is
// never sent twice at the same time.
class KXTrackingFileUploader : public std::enable_shared_from_this<KXTrackingFileUploader> {
 public:
  using Completion = std::function<void(bool success, std::optional<foundation::DomainError> error)>;
  using Sender = std::function<KXHTTPPostResult(const std::string& url, const std::string& body)>;

  static std::shared_ptr<KXTrackingFileUploader> create();

  // Where uploads go: "https://<web host>/tracky". Configuration of the deployment; until it is
  // set, uploads fail as if unanswered and their files stay for a later attempt.
  static void setUploadURL(std::optional<std::string> url);
  static std::optional<std::string> uploadURL();
  // Replaces the HTTP POST (tests); nothing restores the real one.
  static void setSender(Sender sender);

  // Queues the file; nothing for no path, a path already waiting or being sent, or no completion.
  void uploadDataInDirectory(const std::optional<std::string>& path, Completion completion);
  void startNewUploadFromTheQueue();

  bool isUploading();
  std::size_t waitingCount();

  // A record file's text (records back to back) as the JSON array of those records, read one
  // after the other as JSON values. A damaged tail (a record cut short) is left out.
  static std::string JSONArrayFromRecordFileText(const std::string& text);

 private:
  void run(const std::string& path);
  void finishTaskWithError(const foundation::DomainError& error);
  void finishWithSuccess();
  void clean();

  std::mutex mutex_;
  std::deque<std::pair<std::string, Completion>> queueForUploading_;
  bool uploading_ = false;
  std::optional<std::string> directoryPath_;
  Completion handler_;
  std::string JSONRecords_;
  bool everyFineSoFar_ = true;
};
