/*
 * Sends record files to a configured URL one at a time and deletes a file once the service has
 * answered 200. An offered path waits in a list with its completion; a serial queue reads the
 * file, joins its records into one JSON array and posts it, and the completion runs on the main
 * run loop before the next path starts. A small scanner checks the records without building a JSON
 * tree. mutex_ guards one uploader's state, gConfigMutex the URL and sender shared by all. An
 * uploader must be owned by a shared_ptr, as create() provides.
 */
#include "metrics/KXTrackingFileUploader.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The \uXXXX at `at` (its backslash), or -1.
long escapedUnit(std::string_view text, std::size_t at) {
  // The length test comes first, so an offset near or past the end of the text is harmless for
  // callers.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = hexValue(text[k]);
    if (digit < 0) return -1;
    // Four hex digits make one number: 00e9 gives 14 * 16 + 9 = 233.
    unit = unit * 16 + digit;
  }
  return unit;
}

// The end (one past) of the JSON string whose quote is at `at`, or npos. Bytes above 0x7f are
// taken as they are (the caller checked the UTF-8).
// Whether any byte of the eight in `word` is a quote, a backslash or a control character.
bool hasStringStop(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // Subtracting 1 from a zero byte borrows and sets its high bit, while "& ~v" discards bytes
  // whose high bit was set already. A borrow can spill into the next byte only from a true hit, so
  // the yes or no for the whole word is exact.
  const auto hasZero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  // The same trick with 0x20: bytes below it wrap and set the high bit. Bytes from 0x80 up are
  // masked out by "& ~word", so UTF-8 text does not stop the fast path.
  const bool control = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
  // XOR turns each byte equal to the wanted character into zero, which hasZero then finds.
  return control || hasZero(word ^ (kOnes * '"')) || hasZero(word ^ (kOnes * '\\'));
}

std::size_t endOfString(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size();) {
    // Plain text eight bytes at a time: records are mostly long runs of it.
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      // memcpy allows any alignment. Byte order does not matter, as only the presence of a stop
      // byte is asked.
      std::memcpy(&word, text.data() + i, sizeof word);
      if (hasStringStop(word)) break;
      i += 8;
    }
    // The eight-byte steps can land exactly on the end, where no closing quote was found.
    if (i >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i + 1;
    // JSON allows control characters in a string only as escapes.
    if (c < 0x20) return std::string::npos;
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::string::npos;
    switch (text[i + 1]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        i += 2;
        continue;
      case 'u': {
        const long unit = escapedUnit(text, i);
        // A low surrogate may not come first; it is accepted only as the second half of a pair,
        // below.
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return std::string::npos;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // A high surrogate only with its low one.
          const long low = escapedUnit(text, i + 6);
          if (low < 0xDC00 || low > 0xDFFF) return std::string::npos;
          // Both six-byte escapes are passed at once.
          i += 12;
        } else {
          i += 6;
        }
        continue;
      }
      default:
        return std::string::npos;
    }
  }
  return std::string::npos;
}

// The end of the JSON number at `at`, or npos; a number too large for a double is refused, as the
// JSON library refuses it.
std::size_t endOfNumber(std::string_view text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size()) return std::string::npos;
  if (text[i] == '0') {
    // Nothing may follow a leading zero directly but a fraction or exponent. For "01" the scan
    // ends after the 0, and the caller then refuses the 1, where it expects a comma or a close.
    ++i;
  } else if (isDigit(text[i])) {
    while (i < text.size() && isDigit(text[i])) ++i;
  } else {
    return std::string::npos;
  }
  bool exponent = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::string::npos;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || !isDigit(text[i])) return std::string::npos;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  // Without an exponent only hundreds of digits overflow.
  if (exponent || i - at > 300) {
    // The "C" locale fixes the decimal point as ".", whatever locale the process uses. It is
    // created once and kept.
    static const locale_t posix = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a terminated string, which a view into the text is not.
    const std::string number(text.substr(at, i - at));
    // 1e400 becomes infinity and is refused; 1e-400 merely becomes tiny or zero and passes.
    if (!std::isfinite(::strtod_l(number.c_str(), nullptr, posix))) return std::string::npos;
  }
  return i;
}

// The end (one past) of the valid JSON object that starts at `start` (its "{"), or npos when the
// text is not one: what the JSON library would accept, without building anything.
std::size_t endOfValidObject(std::string_view text, std::size_t start) {
  if (start >= text.size() || text[start] != '{') return std::string::npos;
  // What each open container expects next.
  enum Expect : char { kKeyOrClose, kKey, kColon, kValue, kValueOrClose, kCommaOrClose };
  // An explicit stack instead of recursion, so deep nesting costs one byte per level and no call
  // stack.
  std::string open;  // '{' or '[' per level
  Expect expect = kKeyOrClose;
  open.push_back('{');
  std::size_t i = start + 1;
  // For {"a":[1]} the states run key, colon, value, then value or close inside the array, then
  // comma or close. The "]" pops one level, the "}" pops the last, and 9 is returned, one past the
  // end.
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    switch (expect) {
      case kKeyOrClose:
      case kKey:
        // Leaves the switch for the shared closing code below it. After a comma the state is kKey,
        // which does not allow this, so {"a":1,} is refused.
        if (c == '}' && expect == kKeyOrClose) break;
        if (c != '"') return std::string::npos;
        i = endOfString(text, i);
        if (i == std::string::npos) return i;
        expect = kColon;
        continue;
      case kColon:
        if (c != ':') return std::string::npos;
        ++i;
        expect = kValue;
        continue;
      case kValue:
      case kValueOrClose:
        // Only a freshly opened array may close here; after a comma the state is kValue, so [1,]
        // is refused.
        if (c == ']' && expect == kValueOrClose) break;
        if (c == '{') {
          open.push_back('{');
          expect = kKeyOrClose;
          ++i;
          continue;
        }
        if (c == '[') {
          open.push_back('[');
          expect = kValueOrClose;
          ++i;
          continue;
        }
        if (c == '"') {
          i = endOfString(text, i);
        } else if (c == '-' || isDigit(c)) {
          i = endOfNumber(text, i);
        } else {
          std::string_view word;
          for (std::string_view literal : {"true", "false", "null"}) {
            // Only the start is compared. In "truex" the word is accepted and the x is refused on
            // the next turn.
            if (text.substr(i, literal.size()) == literal) word = literal;
          }
          i = word.empty() ? std::string::npos : i + word.size();
        }
        if (i == std::string::npos) return i;
        expect = kCommaOrClose;
        continue;
      case kCommaOrClose:
        if (c == ',') {
          // The innermost open container decides what follows a comma: a key in an object, a value
          // in an array.
          expect = open.back() == '{' ? kKey : kValue;
          ++i;
          continue;
        }
        break;
    }
    // A container closes here.
    if ((c == '}' && open.back() != '{') || (c == ']' && open.back() != '[') || (c != '}' && c != ']')) {
      return std::string::npos;
    }
    open.pop_back();
    ++i;
    // The outermost object is complete. Text after it is left to the caller, which may find
    // another record there.
    if (open.empty()) return i;
    expect = kCommaOrClose;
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

// Joins the records of a text into one JSON array, line by line, so a record must fit on a single
// line, though a line may hold several. "{}", "bad" and "{}" on three lines give [{},{}] with 2
// records and one damaged entry at offset 3, length 3. An empty text gives [].
KXTrackingFileUploader::Body KXTrackingFileUploader::recordFileBody(const std::string& text, bool validUtf8) {
  Body body;
  body.json.reserve(text.size() + 2);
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
      const std::size_t end = endOfValidObject(line, at);
      const std::string_view record = end == std::string::npos ? std::string_view() : line.substr(at, end - at);
      // A record starts and ends at ASCII bytes, so in valid text it is valid on its own.
      if (record.empty() || (!validUtf8 && !foundation::Text::isValidUtf8(record))) {
        // Damaged: skip to the next line, where the next record starts.
        body.damaged.emplace_back(lineStart + at, line.size() - at);
        break;
      }
      if (body.records > 0) body.json += ',';
      body.json.append(record);
      ++body.records;
      // Goes on behind the record, so records before a damaged spot on the same line are kept.
      at = end;
    }
    lineStart = lineEnd + 1;
  }
  body.json += ']';
  return body;
}

// The ID is stored on the file itself, so a later attempt with the same file sends the same ID,
// even from another uploader. Returns nothing when a new ID cannot be stored.
std::optional<std::string> KXTrackingFileUploader::uploadIDForFile(const std::string& path) {
  if (auto kept = foundation::Files::extendedAttributeValue(path, kUploadIDAttribute); kept && !kept->empty()) {
    return kept;
  }
  const std::string made = foundation::Uuid::random().lowercaseString();
  if (!foundation::Files::setExtendedAttributeValue(path, kUploadIDAttribute, made).ok()) return std::nullopt;
  return made;
}

void KXTrackingFileUploader::uploadDataInDirectory(const std::optional<std::string>& path, Completion completion) {
  // An offer without a completion is ignored, since nobody could learn its outcome.
  if (!path || !completion) return;
  {
    std::lock_guard lock(mutex_);
    // Once the file in flight is deleted, a file at its path is another one, made under the freed
    // name; the deleted one offered again finds nothing there.
    if (directoryPath_ == *path && (!inFlightDeleted_ || !foundation::Files::exists(*path))) return;
    for (const auto& waiting : queueForUploading_) {
      // A path already waiting is not queued twice, and the completion of the repeated offer is
      // dropped without being called.
      if (waiting.first == *path) return;
    }
    queueForUploading_.emplace_back(*path, std::move(completion));
  }
  // Called after the block because it takes mutex_ itself.
  startNewUploadFromTheQueue();
}

void KXTrackingFileUploader::startNewUploadFromTheQueue() {
  std::string path;
  foundation::SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    // One upload at a time: uploading_ stays set until the completion has run, and the finishing
    // code then calls this method again.
    if (uploading_ || queueForUploading_.empty()) return;
    auto next = std::move(queueForUploading_.front());
    queueForUploading_.pop_front();
    uploading_ = true;
    directoryPath_ = next.first;
    inFlightDeleted_ = false;
    handler_ = std::move(next.second);
    everyFineSoFar_ = true;
    path = *directoryPath_;
    if (!queue_) {
      queue_ = std::make_unique<foundation::SerialQueue>(kUploadQueueLabel);
      // Being first on a serial queue, this lowers the priority before any upload runs.
      queue_->async(KXRecordThreadPriority::lowerCurrentThread);
    }
    queue = queue_.get();
  }
  KXMetricsDebug::log("KXSpoorix -> PREPARING UPLOAD - Uploading File: " + path);
  // The captured pointer keeps the uploader alive until run has returned.
  auto self = shared_from_this();
  queue->async([self, path] { self->run(path); });
}

// Runs on the serial queue. Each way out ends in exactly one call of finishTaskWithError or
// finishWithSuccess; a path without one would leave uploading_ set and block the queue for good.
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
  Body body = recordFileBody(valid ? text.value() : clean, true);
  for (const auto& [offset, length] : body.damaged) {
    // Where and how long, never what: a record may hold anything.
    foundation::Log::warning("KXSpoorix -> skipped a damaged record in " + name + " at byte " +
                             std::to_string(offset) + " (" + std::to_string(length) + " bytes)");
  }
  // If the ID cannot be kept on the file, a fresh one serves for this attempt alone.
  const std::string uploadID = uploadIDForFile(path).value_or(foundation::Uuid::random().lowercaseString());

  // Send.
  const auto url = uploadURL();
  // Copied under the lock and called outside it, so a slow request does not block those who set
  // the URL or sender.
  Sender sender;
  {
    std::lock_guard lock(gConfigMutex);
    sender = gSender;
  }
  KXMetricsDebug::log("KXSpoorix -> UPLOADING - Uploading file: " + path);
  KXHTTPPostResult result;
  // Without a URL nothing is sent and the default result goes to the status check. A sender that
  // has been set takes the place of the HTTP post.
  if (url) result = sender ? sender(*url, body.json, uploadID) : KXHTTPPost::post(connection_, *url, std::move(body.json), uploadID);
  KXMetricsDebug::log("KXSpoorix -> UPLOAD DONE - Uploading file: " + path);
  // Only 200 counts, so even a 204 is a failure. The file stays where it is and can be offered
  // again.
  if (result.statusCode != 200) {
    finishTaskWithError(KXMetricsError::uploaderError(KXMetricsError::kBadStatus));
    return;
  }
  bool deleted = false;
  {
    // Under the lock, so that no offer of the path falls between the deletion and the mark.
    std::lock_guard lock(mutex_);
    deleted = foundation::Files::remove(path).ok();
    inFlightDeleted_ = deleted;
  }
  if (!deleted) {
    // Reported as a failure although the service took the records: the file is still there, and a
    // later offer would send it again.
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
  // Completions run on the main run loop, not on the upload queue.
  foundation::RunLoop::main().post([self, error] {
    Completion handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = self->handler_;
    }
    // Called without the lock, so the handler may itself offer files. uploading_ is still set
    // then, so such an offer only waits; the path that just failed is ignored until clean has run.
    if (handler) handler(false, error);
    {
      std::lock_guard lock(self->mutex_);
      self->everyFineSoFar_ = false;
      self->uploading_ = false;
      self->clean();
    }
    // Must come after uploading_ is cleared, or it would return at once.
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
    // The file is already deleted here, so the handler may offer a new file under the same path
    // and it will be queued.
    if (handler) handler(true, std::nullopt);
    {
      std::lock_guard lock(self->mutex_);
      self->uploading_ = false;
      self->clean();
    }
    self->startNewUploadFromTheQueue();
  });
}

// Forgets the current file. Both callers hold mutex_, and this method does not take it.
void KXTrackingFileUploader::clean() {
  directoryPath_.reset();
  inFlightDeleted_ = false;
  handler_ = nullptr;
}

// Stays true after the request ends, until the completion has returned on the main run loop.
bool KXTrackingFileUploader::isUploading() {
  std::lock_guard lock(mutex_);
  return uploading_;
}

// Does not count the file being uploaded.
std::size_t KXTrackingFileUploader::waitingCount() {
  std::lock_guard lock(mutex_);
  return queueForUploading_.size();
}
