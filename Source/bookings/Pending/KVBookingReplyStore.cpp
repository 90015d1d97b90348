#include "Source/bookings/Pending/KVBookingReplyStore.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace {
// A file of replies is a few hundred bytes; one much larger is not ours to read.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxReplies = 1000;
}  // namespace

struct KVBookingReplyStore::Writer {
  foundation::SerialQueue queue{"bookings.replies.writer"};
  std::mutex mutex;
  std::filesystem::path file;
  std::string latest;
  std::uint64_t latestVersion = 0;
  std::uint64_t writtenVersion = 0;
  bool lastWriteOk = true;
  // The file could not be read nor moved aside: it is never written over in this run.
  bool keepOut = false;
  bool failWrites = false;

  // On the writer queue: the newest contents, once.
  void writeLatest() {
    std::string bytes;
    std::filesystem::path target;
    std::uint64_t version = 0;
    bool refused = false;
    bool fail = false;
    {
      std::lock_guard lock(mutex);
      if (writtenVersion >= latestVersion) return;
      bytes = latest;
      target = file;
      version = latestVersion;
      refused = keepOut;
      fail = failWrites;
    }
    foundation::Status result =
        refused ? foundation::Status::failure("the unreadable file in its place could not be moved aside")
                : foundation::Files::createDirectory(target.parent_path());
    if (result) {
      result = fail ? foundation::detail::writeFileAtomically(target, bytes, 0600, std::size_t{0})
                    : foundation::Files::writeAtomically(target, bytes, 0600);
    }
    if (!result) foundation::Log::error("booking replies not saved: ", result.error().message);
    std::lock_guard lock(mutex);
    writtenVersion = version;
    lastWriteOk = static_cast<bool>(result);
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
  if (!foundation::Files::exists(path)) return;
  const auto attributes = foundation::Files::attributes(path);
  foundation::Result<std::string> bytes = foundation::Error{"larger than a file of replies can be"};
  if (attributes && attributes.value().size <= kMaxFileBytes) bytes = foundation::Files::read(path);
  foundation::Result<foundation::Json> parsed = bytes.ok() ? foundation::parseJson(bytes.value())
                                                           : foundation::Result<foundation::Json>(bytes.error());
  if (!parsed || !parsed.value().is_object() || !parsed.value().contains("replies") ||
      !parsed.value()["replies"].is_array()) {
    // Never overwritten unseen: moved aside as the defaults do (an earlier one keeps its name);
    // when even that fails, the file stays and nothing is written over it in this run.
    if (auto aside = foundation::detail::moveAside(path, ".corrupt")) {
      foundation::Log::error("booking replies unreadable, moved aside to ", aside.value().filename().string());
    } else {
      foundation::Log::error("booking replies unreadable and not moved aside (", aside.error().message,
                             "); replies made now are not kept on disk in this run");
      std::lock_guard lock(writer_->mutex);
      writer_->keepOut = true;
    }
    return;
  }
  std::size_t dropped = 0;
  for (const auto& entry : parsed.value()["replies"]) {
    if (replies_.size() >= kMaxReplies) {
      ++dropped;
      continue;
    }
    if (!entry.is_object()) continue;
    const auto merchant = entry.find("merchant");
    const auto booking = entry.find("booking");
    const auto type = entry.find("type");
    if (merchant == entry.end() || !merchant->is_string() || booking == entry.end() || !booking->is_string() ||
        type == entry.end() || !type->is_number_integer()) {
      continue;
    }
    Reply reply;
    reply.merchant = merchant->get<std::string>();
    reply.bookingId = booking->get<std::string>();
    reply.type = static_cast<std::int32_t>(type->get<long long>());
    if (const auto params = entry.find("params"); params != entry.end() && params->is_object()) reply.params = *params;
    if (const auto attempted = entry.find("attempted"); attempted != entry.end() && attempted->is_boolean()) {
      reply.attempted = attempted->get<bool>();
    }
    if (reply.merchant.empty() || reply.bookingId.empty()) continue;
    replies_.push_back(std::move(reply));
  }
  // Absent from a file of an earlier version.
  if (const auto refused = parsed.value().find("refused"); refused != parsed.value().end() && refused->is_array()) {
    for (const auto& entry : *refused) {
      if (refusals_.size() >= kMaxReplies) {
        ++dropped;
        continue;
      }
      if (!entry.is_object()) continue;
      Refusal refusal;
      refusal.merchant = entry.value("merchant", std::string());
      refusal.bookingId = entry.value("booking", std::string());
      if (const auto type = entry.find("type"); type != entry.end() && type->is_number_integer()) {
        refusal.type = static_cast<std::int32_t>(type->get<long long>());
      }
      if (const auto reason = entry.find("reason"); reason != entry.end() && reason->is_string()) {
        refusal.reason = reason->get<std::string>();
      }
      if (refusal.merchant.empty() || refusal.bookingId.empty()) continue;
      refusals_.push_back(std::move(refusal));
    }
  }
  if (dropped != 0) {
    foundation::Log::error("booking replies: ", dropped, " beyond the first ", kMaxReplies, " in ",
                           path.filename().string(), " dropped");
  }
}

void KVBookingReplyStore::mt_write() {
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
      refused.push_back(foundation::Json{{"merchant", refusal.merchant},
                                         {"booking", refusal.bookingId},
                                         {"type", refusal.type},
                                         {"reason", refusal.reason}});
    }
    contents["refused"] = std::move(refused);
  }
  {
    std::lock_guard lock(writer_->mutex);
    writer_->latest = contents.dump();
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
  for (const auto& refusal : refusals) {
    if (refusals_.size() >= kMaxReplies) {
      ++dropped;
      continue;
    }
    refusals_.push_back(refusal);
  }
  if (dropped != 0) {
    foundation::Log::error("booking replies: ", dropped, " refusals past the first ", kMaxReplies, " not kept");
  }
  if (dropped != refusals.size()) mt_write();
}

std::vector<KVBookingReplyStore::Refusal> KVBookingReplyStore::takeRefusals(const std::string& merchant) {
  mt_load();
  std::vector<Refusal> mine;
  std::vector<Refusal> others;
  for (auto& refusal : refusals_) (refusal.merchant == merchant ? mine : others).push_back(std::move(refusal));
  refusals_ = std::move(others);
  if (!mine.empty()) mt_write();
  return mine;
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
