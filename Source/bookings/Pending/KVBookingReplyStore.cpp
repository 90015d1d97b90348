#include "Source/bookings/Pending/KVBookingReplyStore.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace {
// A file of replies is a few hundred bytes; one much larger is not ours to read. Each part (the
// replies, the refusals) is bounded on its own, so that one grown too large leaves the other.
constexpr std::size_t kMaxPartBytes = 1 << 20;
constexpr std::size_t kMaxFileBytes = 8 * kMaxPartBytes;
constexpr std::size_t kMaxReplies = 1000;
}  // namespace

namespace {
// Same merchant, booking, reply and details (a chosen time): the merchant's same word, whether a
// send of it was attempted or not.
bool sameReplyWord(const KVBookingReplyStore::Reply& a, const KVBookingReplyStore::Reply& b) {
  return a.merchant == b.merchant && a.bookingId == b.bookingId && a.type == b.type && a.params == b.params;
}

// The disk refused a new file: marks in place, in the file as it stands, the replies the merchant
// no longer says (`inPlace` false: as if that failed too). Answers the replies the file then holds
// as the merchant's word, or nothing when it could not be read.
std::optional<std::vector<KVBookingReplyStore::Reply>> withdrawTakenBack(
    const std::filesystem::path& target, const std::vector<KVBookingReplyStore::Reply>& latestWord, bool inPlace);
}  // namespace

struct KVBookingReplyStore::Writer {
  foundation::SerialQueue queue{"bookings.replies.writer"};
  std::mutex mutex;
  std::filesystem::path file;
  std::string latest;
  // The replies of `latest`, and those the file holds now as the merchant's word.
  std::vector<Reply> latestReplies;
  std::vector<Reply> savedReplies;
  std::uint64_t latestVersion = 0;
  std::uint64_t writtenVersion = 0;
  bool lastWriteOk = true;
  // The file could not be read nor moved aside: it is never written over in this run.
  bool keepOut = false;
  bool failWrites = false;
  bool failInPlaceWrites = false;

  // On the writer queue: the newest contents, once.
  void writeLatest() {
    std::string bytes;
    std::vector<Reply> replies;
    std::filesystem::path target;
    std::uint64_t version = 0;
    bool refused = false;
    bool fail = false;
    bool inPlace = true;
    {
      std::lock_guard lock(mutex);
      if (writtenVersion >= latestVersion) return;
      bytes = latest;
      replies = latestReplies;
      target = file;
      version = latestVersion;
      refused = keepOut;
      fail = failWrites;
      inPlace = !failInPlaceWrites;
    }
    foundation::Status result =
        refused ? foundation::Status::failure("the unreadable file in its place could not be moved aside")
                : foundation::Files::createDirectory(target.parent_path());
    if (result) {
      result = fail ? foundation::detail::writeFileAtomically(target, bytes, 0600, std::size_t{0})
                    : foundation::Files::writeAtomically(target, bytes, 0600);
    }
    if (!result) foundation::Log::error("booking replies not saved: ", result.error().message);
    std::optional<std::vector<Reply>> stillSaved;
    if (result) {
      stillSaved = std::move(replies);
    } else if (!refused) {
      try {
        stillSaved = withdrawTakenBack(target, replies, inPlace);
      } catch (const std::exception& error) {
        // Nothing in the file may end the process.
        foundation::Log::error("booking replies: ", target.filename().string(), " not read back: ", error.what());
      }
    }
    std::lock_guard lock(mutex);
    writtenVersion = version;
    lastWriteOk = static_cast<bool>(result);
    if (stillSaved) savedReplies = std::move(*stillSaved);
  }
};

KVBookingReplyStore& KVBookingReplyStore::shared() {
  static KVBookingReplyStore store;
  return store;
}

KVBookingReplyStore::KVBookingReplyStore() : writer_(std::make_shared<Writer>()) {}

std::filesystem::path KVBookingReplyStore::filePath() {
  return foundation::UserDefaults::settingsDirectory() / kFileName;
}

namespace {

// One member of the file's top-level object, as its text: each part is parsed on its own, so
// that one that cannot be read leaves the other.
struct Part {
  std::string key;
  std::string_view text;
};

void skipSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
}

// Past the string that starts at `at` (on its quote); false when it does not end.
bool skipString(std::string_view text, std::size_t& at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      ++at;
      return true;
    }
  }
  return false;
}

// Past the value that starts at `at`: brackets are counted, not parsed (the part's own parse
// keeps the depth bound); false when it does not end.
bool skipValue(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return false;
  if (text[at] == '"') return skipString(text, at);
  if (text[at] == '{' || text[at] == '[') {
    std::size_t open = 0;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '"') {
        if (!skipString(text, at)) return false;
        --at;
      } else if (c == '{' || c == '[') {
        ++open;
      } else if (c == '}' || c == ']') {
        if (--open == 0) {
          ++at;
          return true;
        }
      }
    }
    return false;
  }
  while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ' ' && text[at] != '\n' &&
         text[at] != '\r' && text[at] != '\t') {
    ++at;
  }
  return true;
}

// The members of a top-level object, or nothing when the text is not one.
std::optional<std::vector<Part>> partsOf(std::string_view text) {
  std::vector<Part> parts;
  std::size_t at = 0;
  skipSpace(text, at);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ++at;
  skipSpace(text, at);
  if (at < text.size() && text[at] == '}') return parts;
  while (true) {
    skipSpace(text, at);
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    const std::size_t keyStart = at;
    if (!skipString(text, at)) return std::nullopt;
    auto key = foundation::parseJson(text.substr(keyStart, at - keyStart));
    if (!key || !key.value().is_string()) return std::nullopt;
    skipSpace(text, at);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    ++at;
    skipSpace(text, at);
    const std::size_t valueStart = at;
    if (!skipValue(text, at)) return std::nullopt;
    parts.push_back({key.value().get<std::string>(), text.substr(valueStart, at - valueStart)});
    skipSpace(text, at);
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (at < text.size() && text[at] == '}') break;
    return std::nullopt;
  }
  ++at;
  skipSpace(text, at);
  if (at != text.size()) return std::nullopt;
  return parts;
}

// The part's array, or why it cannot be read (too large, too deep, malformed, not an array).
foundation::Result<foundation::Json> arrayOf(std::string_view text) {
  if (text.size() > kMaxPartBytes) return foundation::Error{"larger than a part of the file of replies can be"};
  auto parsed = foundation::parseJson(text);
  if (!parsed) return parsed.error();
  if (!parsed.value().is_array()) return foundation::Error{"not a list"};
  return parsed;
}

// A string field that is there and not empty.
std::optional<std::string> textField(const foundation::Json& entry, const char* name) {
  const auto field = entry.find(name);
  if (field == entry.end() || !field->is_string() || field->get_ref<const std::string&>().empty()) return std::nullopt;
  return field->get<std::string>();
}

// A reply's type, an integer that fits.
std::optional<std::int32_t> typeField(const foundation::Json& entry) {
  const auto field = entry.find("type");
  if (field == entry.end() || !field->is_number_integer()) return std::nullopt;
  if (field->is_number_unsigned()) {
    const auto value = field->get<unsigned long long>();
    if (value > static_cast<unsigned long long>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  const auto value = field->get<long long>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<KVBookingReplyStore::Reply> replyOf(const foundation::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  KVBookingReplyStore::Reply reply;
  auto merchant = textField(entry, "merchant");
  auto booking = textField(entry, "booking");
  auto type = typeField(entry);
  if (!merchant || !booking || !type) return std::nullopt;
  reply.merchant = std::move(*merchant);
  reply.bookingId = std::move(*booking);
  reply.type = *type;
  if (const auto params = entry.find("params"); params != entry.end()) {
    if (!params->is_object()) return std::nullopt;
    reply.params = *params;
  }
  if (const auto attempted = entry.find("attempted"); attempted != entry.end()) {
    if (!attempted->is_boolean()) return std::nullopt;
    reply.attempted = attempted->get<bool>();
  }
  return reply;
}

std::optional<KVBookingReplyStore::Refusal> refusalOf(const foundation::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  KVBookingReplyStore::Refusal refusal;
  auto merchant = textField(entry, "merchant");
  auto booking = textField(entry, "booking");
  if (!merchant || !booking) return std::nullopt;
  refusal.merchant = std::move(*merchant);
  refusal.bookingId = std::move(*booking);
  if (entry.contains("type")) {
    const auto type = typeField(entry);
    if (!type) return std::nullopt;
    refusal.type = *type;
  }
  if (const auto reason = entry.find("reason"); reason != entry.end()) {
    if (!reason->is_string()) return std::nullopt;
    refusal.reason = reason->get<std::string>();
  }
  if (const auto code = entry.find("code"); code != entry.end()) {
    if (!code->is_number_integer()) return std::nullopt;
    refusal.code = code->get<long>();
  } else {
    // Kept by an earlier version, which told these two in a developer's words.
    if (refusal.reason == "the request was answered meanwhile") refusal.code = 12000;
    if (refusal.reason == "unknown reservation request") refusal.code = 13000;
  }
  return refusal;
}

// What the file holds, read back by the writer after the disk refused a new one.
struct WrittenReplies {
  // Replies the file holds as the merchant's word, with where their type stands in the text.
  struct Entry {
    KVBookingReplyStore::Reply reply;
    std::size_t typeAt = 0;
    std::string_view typeText;
  };
  std::vector<Entry> entries;
};

// The elements of an array's text, or nothing when it is not one.
std::optional<std::vector<std::string_view>> replyElementsOf(std::string_view text) {
  std::vector<std::string_view> elements;
  std::size_t at = 0;
  skipSpace(text, at);
  if (at >= text.size() || text[at] != '[') return std::nullopt;
  ++at;
  skipSpace(text, at);
  if (at < text.size() && text[at] == ']') return elements;
  while (true) {
    skipSpace(text, at);
    const std::size_t start = at;
    if (!skipValue(text, at)) return std::nullopt;
    elements.push_back(text.substr(start, at - start));
    skipSpace(text, at);
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (at < text.size() && text[at] == ']') return elements;
    return std::nullopt;
  }
}

std::optional<WrittenReplies> writtenRepliesIn(std::string_view bytes) {
  const auto parts = partsOf(bytes);
  if (!parts) return std::nullopt;
  WrittenReplies written;
  for (const auto& part : *parts) {
    if (part.key != "replies" || part.text.size() > kMaxPartBytes) continue;
    const auto elements = replyElementsOf(part.text);
    if (!elements) return std::nullopt;
    for (const auto element : *elements) {
      auto parsed = foundation::parseJson(element);
      if (!parsed) continue;
      auto reply = replyOf(parsed.value());
      if (!reply || reply->type == KVBookingReplyStore::kTakenBackType) continue;
      const auto members = partsOf(element);
      if (!members) continue;
      for (const auto& member : *members) {
        if (member.key != "type") continue;
        written.entries.push_back({std::move(*reply), static_cast<std::size_t>(member.text.data() - bytes.data()),
                                   member.text});
        break;
      }
    }
  }
  return written;
}

// A reply the old file holds that the merchant took back or replaced must not go at the next
// start: its type is overwritten in place (no room needed) with the mark of one taken back; when
// that fails, the file is moved aside, so that none of it goes.
std::optional<std::vector<KVBookingReplyStore::Reply>> withdrawTakenBack(
    const std::filesystem::path& target, const std::vector<KVBookingReplyStore::Reply>& latestWord, bool inPlace) {
  using Reply = KVBookingReplyStore::Reply;
  if (!foundation::Files::exists(target)) return std::vector<Reply>{};
  const auto bytes = foundation::Files::read(target, kMaxFileBytes);
  const auto written = bytes ? writtenRepliesIn(bytes.value()) : std::nullopt;
  if (!written) {
    foundation::Log::error("booking replies: ", target.filename().string(), " not read back after a failed save");
    return std::nullopt;
  }
  std::vector<Reply> live;
  bool unmarked = false;
  for (const auto& entry : written->entries) {
    const bool word = std::any_of(latestWord.begin(), latestWord.end(),
                                  [&](const Reply& latest) { return sameReplyWord(latest, entry.reply); });
    if (word) {
      live.push_back(entry.reply);
      continue;
    }
    std::string mark(entry.typeText.size(), ' ');
    mark.front() = static_cast<char>('0' + KVBookingReplyStore::kTakenBackType);
    const auto marked = inPlace ? foundation::detail::overwriteInPlace(target, entry.typeAt, entry.typeText, mark)
                                : foundation::Status::failure("writes in place refused");
    if (marked) {
      foundation::Log::info("booking replies: the reply for ", entry.reply.bookingId,
                            " taken back or replaced, marked so in place");
      continue;
    }
    foundation::Log::error("booking replies: the reply for ", entry.reply.bookingId,
                           " taken back or replaced, not marked so: ", marked.error().message);
    live.push_back(entry.reply);
    unmarked = true;
  }
  if (!unmarked) return live;
  // Nothing of a file that holds a reply the merchant no longer says goes at the next start.
  const auto aside = foundation::detail::moveAside(target, ".taken-back");
  if (!aside) {
    foundation::Log::error("booking replies: not moved aside either: ", aside.error().message);
    return live;
  }
  foundation::Log::error("booking replies: moved aside to ", aside.value().filename().string(),
                         ", as it holds a reply taken back");
  return std::vector<Reply>{};
}

bool sameRefusal(const KVBookingReplyStore::Refusal& a, const KVBookingReplyStore::Refusal& b) {
  return a.merchant == b.merchant && a.bookingId == b.bookingId && a.type == b.type;
}

}  // namespace

void KVBookingReplyStore::mt_load() const {
  if (loaded_) return;
  loaded_ = true;
  replies_.clear();
  refusals_.clear();
  const auto path = filePath();
  {
    std::lock_guard lock(writer_->mutex);
    writer_->file = path;
  }
  if (!foundation::Files::exists(path)) {
    std::lock_guard lock(writer_->mutex);
    writer_->savedReplies.clear();
    return;
  }
  bool partsSetAside = false;
  try {
    partsSetAside = !mt_read(path);
  } catch (const std::exception& error) {
    // Nothing in the file may end the process: what was read of it so far stays.
    foundation::Log::error("booking replies: ", path.filename().string(), " not read to its end: ", error.what());
    partsSetAside = true;
  }
  {
    // What the file holds (moved aside: what the new one's write holds).
    std::lock_guard lock(writer_->mutex);
    writer_->savedReplies = replies_;
  }
  if (!partsSetAside) return;
  // Never overwritten unseen: moved aside as the defaults do (an earlier one keeps its name), and
  // what could be read of it written anew; when even the move fails, the file stays and nothing
  // is written over it in this run.
  if (auto aside = foundation::detail::moveAside(path, ".corrupt")) {
    foundation::Log::error("booking replies not all readable, moved aside to ", aside.value().filename().string());
    {
      std::lock_guard lock(writer_->mutex);
      writer_->savedReplies.clear();
    }
    if (!replies_.empty() || !refusals_.empty()) mt_write();
  } else {
    foundation::Log::error("booking replies not all readable and not moved aside (", aside.error().message,
                           "); replies made now are not kept on disk in this run");
    std::lock_guard lock(writer_->mutex);
    writer_->keepOut = true;
  }
}

bool KVBookingReplyStore::mt_read(const std::filesystem::path& path) const {
  const auto attributes = foundation::Files::attributes(path);
  if (!attributes || attributes.value().size > kMaxFileBytes) {
    foundation::Log::error("booking replies: ", path.filename().string(), " larger than a file of replies can be");
    return false;
  }
  const auto bytes = foundation::Files::read(path);
  if (!bytes) {
    foundation::Log::error("booking replies: ", path.filename().string(), " not read: ", bytes.error().message);
    return false;
  }
  const auto parts = partsOf(bytes.value());
  if (!parts) {
    foundation::Log::error("booking replies: ", path.filename().string(), " is not an object of parts");
    return false;
  }
  bool whole = true;
  bool sawReplies = false;
  std::size_t dropped = 0;
  for (const auto& part : *parts) {
    const bool isReplies = part.key == "replies";
    // Absent from a file of an earlier version.
    const bool isRefused = part.key == "refused";
    if (!isReplies && !isRefused) continue;
    sawReplies = sawReplies || isReplies;
    auto list = arrayOf(part.text);
    if (!list) {
      foundation::Log::error("booking replies: the \"", part.key, "\" part set aside: ", list.error().message);
      whole = false;
      continue;
    }
    std::size_t skipped = 0;
    std::size_t takenBack = 0;
    for (const auto& entry : list.value()) {
      if (isReplies) {
        auto reply = replyOf(entry);
        if (!reply) {
          ++skipped;
        } else if (reply->type == kTakenBackType) {
          ++takenBack;
        } else if (std::any_of(replies_.begin(), replies_.end(), [&](const Reply& kept) {
                     return kept.merchant == reply->merchant && kept.bookingId == reply->bookingId;
                   })) {
          // One reply per booking: the first kept stays.
        } else if (replies_.size() >= kMaxReplies) {
          ++dropped;
        } else {
          replies_.push_back(std::move(*reply));
        }
      } else {
        auto refusal = refusalOf(entry);
        if (!refusal) {
          ++skipped;
        } else if (std::any_of(refusals_.begin(), refusals_.end(),
                               [&](const Refusal& kept) { return sameRefusal(kept, *refusal); })) {
          // The same refusal is told once.
        } else if (refusals_.size() >= kMaxReplies) {
          ++dropped;
        } else {
          refusals_.push_back(std::move(*refusal));
        }
      }
    }
    if (skipped != 0) {
      foundation::Log::error("booking replies: ", skipped, " entries of \"", part.key, "\" in ",
                             path.filename().string(), " skipped, not readable");
    }
    if (takenBack != 0) {
      foundation::Log::info("booking replies: ", takenBack, " in ", path.filename().string(),
                            " taken back or replaced by the merchant, not sent");
    }
  }
  if (!sawReplies) {
    foundation::Log::error("booking replies: ", path.filename().string(), " has no \"replies\" part");
    whole = false;
  }
  if (dropped != 0) {
    foundation::Log::error("booking replies: ", dropped, " beyond the first ", kMaxReplies, " in ",
                           path.filename().string(), " dropped");
  }
  return whole;
}

void KVBookingReplyStore::mt_write() const {
  foundation::Json list = foundation::Json::array();
  for (const auto& reply : replies_) {
    foundation::Json entry{{"merchant", reply.merchant}, {"booking", reply.bookingId}, {"type", reply.type}};
    if (reply.params) entry["params"] = *reply.params;
    if (reply.attempted) entry["attempted"] = true;
    list.push_back(std::move(entry));
  }
  foundation::Json contents{{"replies", std::move(list)}};
  // Only when there are some: a file without refusals reads as before.
  if (!refusals_.empty()) {
    foundation::Json refused = foundation::Json::array();
    for (const auto& refusal : refusals_) {
      foundation::Json entry{{"merchant", refusal.merchant},
                             {"booking", refusal.bookingId},
                             {"type", refusal.type},
                             {"reason", refusal.reason}};
      if (refusal.code != 0) entry["code"] = refusal.code;
      refused.push_back(std::move(entry));
    }
    contents["refused"] = std::move(refused);
  }
  {
    std::lock_guard lock(writer_->mutex);
    writer_->latest = contents.dump();
    writer_->latestReplies = replies_;
    ++writer_->latestVersion;
  }
  writer_->queue.async([writer = writer_] { writer->writeLatest(); });
}

bool KVBookingReplyStore::keep(const Reply& reply) {
  mt_load();
  // One reply per booking: a second never takes the place of the one kept.
  if (contains(reply.merchant, reply.bookingId)) return false;
  replies_.push_back(reply);
  mt_write();
  return true;
}

void KVBookingReplyStore::keepRefusals(const std::vector<Refusal>& refusals) {
  if (refusals.empty()) return;
  mt_load();
  std::size_t dropped = 0;
  bool changed = false;
  for (const auto& refusal : refusals) {
    // The same refusal, kept already (heard again, or told in this run and not yet forgotten).
    if (std::any_of(refusals_.begin(), refusals_.end(), [&](const Refusal& kept) { return sameRefusal(kept, refusal); })) {
      continue;
    }
    if (refusals_.size() >= kMaxReplies) {
      ++dropped;
      continue;
    }
    refusals_.push_back(refusal);
    changed = true;
  }
  if (dropped != 0) {
    foundation::Log::error("booking replies: ", dropped, " refusals past the first ", kMaxReplies, " not kept");
  }
  if (changed) mt_write();
}

std::vector<KVBookingReplyStore::Refusal> KVBookingReplyStore::refusals(const std::string& merchant) const {
  mt_load();
  std::vector<Refusal> mine;
  for (const auto& refusal : refusals_) {
    if (refusal.merchant == merchant) mine.push_back(refusal);
  }
  return mine;
}

void KVBookingReplyStore::forgetRefusals(const std::vector<Refusal>& told) {
  if (told.empty()) return;
  mt_load();
  const auto before = refusals_.size();
  refusals_.erase(std::remove_if(refusals_.begin(), refusals_.end(),
                                 [&](const Refusal& kept) {
                                   return std::any_of(told.begin(), told.end(), [&](const Refusal& one) {
                                     return sameRefusal(kept, one);
                                   });
                                 }),
                  refusals_.end());
  if (refusals_.size() != before) mt_write();
}

void KVBookingReplyStore::markAttempted(const std::string& merchant, const std::string& bookingId) {
  mt_load();
  for (auto& kept : replies_) {
    if (kept.merchant != merchant || kept.bookingId != bookingId || kept.attempted) continue;
    kept.attempted = true;
    mt_write();
  }
}

void KVBookingReplyStore::whenWritten(std::function<void(bool saved)> done) {
  mt_load();
  writer_->queue.async([writer = writer_, done = std::move(done)] {
    writer->writeLatest();
    bool saved = false;
    {
      std::lock_guard lock(writer->mutex);
      saved = writer->lastWriteOk;
    }
    foundation::RunLoop::main().post([done, saved] {
      if (done) done(saved);
    });
  });
}

void KVBookingReplyStore::settle(const std::string& merchant, const std::string& bookingId) {
  mt_load();
  const auto before = replies_.size();
  replies_.erase(std::remove_if(replies_.begin(), replies_.end(),
                                [&](const Reply& kept) { return kept.merchant == merchant && kept.bookingId == bookingId; }),
                 replies_.end());
  if (replies_.size() != before) mt_write();
}

bool KVBookingReplyStore::contains(const std::string& merchant, const std::string& bookingId) const {
  mt_load();
  return std::any_of(replies_.begin(), replies_.end(), [&](const Reply& kept) {
    return kept.merchant == merchant && kept.bookingId == bookingId;
  });
}

std::vector<KVBookingReplyStore::Reply> KVBookingReplyStore::replies(const std::string& merchant) const {
  mt_load();
  std::vector<Reply> mine;
  for (const auto& reply : replies_) {
    if (reply.merchant == merchant) mine.push_back(reply);
  }
  return mine;
}

std::size_t KVBookingReplyStore::count() const {
  mt_load();
  return replies_.size();
}

std::size_t KVBookingReplyStore::notOnDisk() const {
  mt_load();
  std::lock_guard lock(writer_->mutex);
  const auto& saved = writer_->savedReplies;
  // The reply itself, not only its booking: a replaced one on disk does not keep its successor.
  return static_cast<std::size_t>(std::count_if(replies_.begin(), replies_.end(), [&](const Reply& kept) {
    return std::none_of(saved.begin(), saved.end(), [&](const Reply& one) { return sameReplyWord(one, kept); });
  }));
}

std::size_t KVBookingReplyStore::takenBackOnDisk() const {
  mt_load();
  std::lock_guard lock(writer_->mutex);
  const auto& saved = writer_->savedReplies;
  return static_cast<std::size_t>(std::count_if(saved.begin(), saved.end(), [&](const Reply& one) {
    return std::none_of(replies_.begin(), replies_.end(), [&](const Reply& kept) { return sameReplyWord(one, kept); });
  }));
}

void KVBookingReplyStore::rewrite() {
  mt_load();
  mt_write();
}

bool KVBookingReplyStore::waitForWrites() {
  writer_->queue.waitUntilIdle();
  std::lock_guard lock(writer_->mutex);
  return writer_->lastWriteOk;
}

void KVBookingReplyStore::reloadForTesting() {
  waitForWrites();
  loaded_ = false;
  replies_.clear();
  refusals_.clear();
  std::lock_guard lock(writer_->mutex);
  writer_->keepOut = false;
  writer_->lastWriteOk = true;
}

void KVBookingReplyStore::setFailWritesForTesting(bool fail) {
  std::lock_guard lock(writer_->mutex);
  writer_->failWrites = fail;
}

void KVBookingReplyStore::setFailInPlaceWritesForTesting(bool fail) {
  std::lock_guard lock(writer_->mutex);
  writer_->failInPlaceWrites = fail;
}
