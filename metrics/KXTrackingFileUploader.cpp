#include "metrics/KXTrackingFileUploader.h"

#include <cstdint>
#include <filesystem>

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXMetricsError.h"
#include "metrics/KXRecordThreadPriority.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace {

std::mutex gConfigMutex;
std::optional<std::string> gUploadURL;
KXTrackingFileUploader::Sender gSender;

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The end (one past) of the JSON object or array that starts at `start`, or npos when the text
// ends first. Strings are skipped with their escapes, so "}{" inside a value does not count.
std::size_t endOfValue(std::string_view text, std::size_t start) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

std::shared_ptr<KXTrackingFileUploader> KXTrackingFileUploader::create() {
  return std::make_shared<KXTrackingFileUploader>();
}

KXTrackingFileUploader::~KXTrackingFileUploader() = default;

void KXTrackingFileUploader::setUploadURL(std::optional<std::string> url) {
  std::lock_guard lock(gConfigMutex);
  gUploadURL = std::move(url);
}

std::optional<std::string> KXTrackingFileUploader::uploadURL() {
  std::lock_guard lock(gConfigMutex);
  return gUploadURL;
}

void KXTrackingFileUploader::setSender(Sender sender) {
  std::lock_guard lock(gConfigMutex);
  gSender = std::move(sender);
}

KXTrackingFileUploader::Body KXTrackingFileUploader::recordFileBody(const std::string& text) {
  Body body;
  body.json = "[";
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
    std::size_t at = 0;
    while (at < line.size()) {
      if (isBlank(line[at])) {
        ++at;
        continue;
      }
      const std::size_t end = line[at] == '{' ? endOfValue(line, at) : std::string::npos;
      const std::string_view record = end == std::string::npos ? std::string_view() : line.substr(at, end - at);
      if (record.empty() || !foundation::Json::accept(record)) {
        // Damaged: skip to the next line, where the next record starts.
        body.damaged.emplace_back(lineStart + at, line.size() - at);
        break;
      }
      if (body.records > 0) body.json += ',';
      body.json.append(record);
      ++body.records;
      at = end;
    }
    lineStart = lineEnd + 1;
  }
  body.json += ']';
  return body;
}

std::optional<std::string> KXTrackingFileUploader::uploadIDForFile(const std::string& path) {
  if (auto kept = foundation::Files::extendedAttributeValue(path, kUploadIDAttribute); kept && !kept->empty()) {
    return kept;
  }
  const std::string made = foundation::Uuid::random().lowercaseString();
  if (!foundation::Files::setExtendedAttributeValue(path, kUploadIDAttribute, made).ok()) return std::nullopt;
  return made;
}

void KXTrackingFileUploader::uploadDataInDirectory(const std::optional<std::string>& path, Completion completion) {
  if (!path || !completion) return;
  {
    std::lock_guard lock(mutex_);
    if (directoryPath_ == *path) return;
    for (const auto& waiting : queueForUploading_) {
      if (waiting.first == *path) return;
    }
    queueForUploading_.emplace_back(*path, std::move(completion));
  }
  startNewUploadFromTheQueue();
}

void KXTrackingFileUploader::startNewUploadFromTheQueue() {
  std::string path;
  foundation::SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (uploading_ || queueForUploading_.empty()) return;
    auto next = std::move(queueForUploading_.front());
    queueForUploading_.pop_front();
    uploading_ = true;
    directoryPath_ = next.first;
    handler_ = std::move(next.second);
    everyFineSoFar_ = true;
    path = *directoryPath_;
    if (!queue_) {
      queue_ = std::make_unique<foundation::SerialQueue>(kUploadQueueLabel);
      queue_->async(KXRecordThreadPriority::lowerCurrentThread);
    }
    queue = queue_.get();
  }
  KXMetricsDebug::log("KXSpoorix -> PREPARING UPLOAD - Uploading File: " + path);
  auto self = shared_from_this();
  queue->async([self, path] { self->run(path); });
}

void KXTrackingFileUploader::run(const std::string& path) {
  // Load.
  if (path.empty() || !foundation::Files::exists(path)) {
    finishTaskWithError(KXMetricsError::uploaderError(KXMetricsError::kNoFile));
    return;
  }
  auto text = foundation::Files::read(path);
  if (!text.ok()) {
    finishTaskWithError(KXMetricsError::uploaderError(KXMetricsError::kUnreadable));
    return;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  // A record cut inside a character must not keep the rest of the file from the service.
  std::string clean;
  const bool valid = foundation::Text::isValidUtf8(text.value());
  if (!valid) {
    std::size_t replaced = 0;
    clean = foundation::Text::replacingInvalidUtf8(text.value(), &replaced);
    foundation::Log::warning("KXSpoorix -> replaced " + std::to_string(replaced) + " invalid UTF-8 byte(s) in " + name);
  }
  Body body = recordFileBody(valid ? text.value() : clean);
  for (const auto& [offset, length] : body.damaged) {
    // Where and how long, never what: a record may hold anything.
    foundation::Log::warning("KXSpoorix -> skipped a damaged record in " + name + " at byte " +
                             std::to_string(offset) + " (" + std::to_string(length) + " bytes)");
  }
  const std::string uploadID = uploadIDForFile(path).value_or(foundation::Uuid::random().lowercaseString());

  // Send.
  const auto url = uploadURL();
  Sender sender;
  {
    std::lock_guard lock(gConfigMutex);
    sender = gSender;
  }
  KXMetricsDebug::log("KXSpoorix -> UPLOADING - Uploading file: " + path);
  KXHTTPPostResult result;
  if (url) result = sender ? sender(*url, body.json, uploadID) : KXHTTPPost::post(*url, body.json, uploadID);
  KXMetricsDebug::log("KXSpoorix -> UPLOAD DONE - Uploading file: " + path);
  {
    // What was sent, until the attempt is over.
    std::lock_guard lock(mutex_);
    JSONRecords_ = std::move(body.json);
  }
  if (result.statusCode != 200) {
    finishTaskWithError(KXMetricsError::uploaderError(KXMetricsError::kBadStatus));
    return;
  }
  if (!foundation::Files::remove(path).ok()) {
    finishTaskWithError(KXMetricsError::uploaderError(KXMetricsError::kDeleteFailed));
    return;
  }
  finishWithSuccess();
}

void KXTrackingFileUploader::finishTaskWithError(const foundation::DomainError& error) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = directoryPath_.value_or("(null)");
  }
  KXMetricsDebug::log("KXSpoorix -> ERROR -  while uploading file: " + path +
                      " | Error: " + std::to_string(error.code()));
  auto self = shared_from_this();
  foundation::RunLoop::main().post([self, error] {
    Completion handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = self->handler_;
    }
    if (handler) handler(false, error);
    {
      std::lock_guard lock(self->mutex_);
      self->everyFineSoFar_ = false;
      self->uploading_ = false;
      self->clean();
    }
    self->startNewUploadFromTheQueue();
  });
}

void KXTrackingFileUploader::finishWithSuccess() {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = directoryPath_.value_or("(null)");
  }
  KXMetricsDebug::log("KXSpoorix -> SUCCEED - with file: " + path);
  auto self = shared_from_this();
  foundation::RunLoop::main().post([self] {
    Completion handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = self->handler_;
    }
    if (handler) handler(true, std::nullopt);
    {
      std::lock_guard lock(self->mutex_);
      self->uploading_ = false;
      self->clean();
    }
    self->startNewUploadFromTheQueue();
  });
}

void KXTrackingFileUploader::clean() {
  directoryPath_.reset();
  handler_ = nullptr;
  JSONRecords_.clear();
}

bool KXTrackingFileUploader::isUploading() {
  std::lock_guard lock(mutex_);
  return uploading_;
}

std::size_t KXTrackingFileUploader::waitingCount() {
  std::lock_guard lock(mutex_);
  return queueForUploading_.size();
}
