#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The merchant's booking replies that the back end has not answered yet, kept on disk from the
// moment a card shows them as made until an answer settles them, so that neither a quit with the
// back end out of reach nor a killed process loses one. The file lives in the settings folder and
// is written as the defaults are: the whole file to a temporary one, one fsync, a rename, on a
// writer queue of its own, started at each change (not coalesced over a second: a kill right
// after the tap must find the reply). Replies belong to the merchant they were made for; another
// merchant's login neither sends nor drops them. A refusal is kept beside them from the moment it
// is heard until its merchant has been told (a notice shown or handed over). The file
// is read part by part ("replies", "refused") and entry by entry: an entry of the wrong shape is
// skipped with a log line, and nothing in the file can end the process. A file with a part that
// cannot be read (malformed, too large, too deep) is moved aside under a numbered name as the
// defaults do ("<file>.corrupt", then ".corrupt.2" ...) and what could be read of it is written
// anew; when it cannot be moved, nothing is written over it in this run and every save reports
// the failure. When the disk refuses a file without a reply the merchant took back or replaced (a
// full disk), that reply is marked taken back in the file as it stands, by overwriting its type in
// place, which needs no room; when even that fails, the file is moved aside ("<file>.taken-back"),
// so that nothing in it goes at the next start. Main thread, except the writer.
class KVBookingReplyStore {
 public:
  static constexpr const char* kFileName = "booking-replies.json";
  // The type a reply on disk is given, in place, when the merchant took it back or replaced it and
  // the disk refused the file without it (an earlier version drops it as no reply): never sent.
  static constexpr std::int32_t kTakenBackType = 0;

  struct Reply {
    std::string merchant;  // the merchant's UUID
    std::string bookingId;
    std::int32_t type = 0;  // KVBookingControllerAction's type
    std::optional<foundation::Json> params;
    // A send of it has started at least once: the back end may have taken it even though no
    // answer came (lost, too late, or the process ended first).
    bool attempted = false;
  };
  // A refusal of one of the merchant's replies, not told yet.
  struct Refusal {
    std::string merchant;
    std::string bookingId;
    std::int32_t type = 0;
    std::string reason;  // what the merchant is told of it
    // The application's error code of the refusal (0: not one of ours): told in that code's
    // words. An earlier version kept none; its developer texts are read back as their codes.
    long code = 0;
  };

  static KVBookingReplyStore& shared();
  // The file in the settings folder as it is now.
  static std::filesystem::path filePath();

  // Keeps the reply; false (and the kept one stays as it is) when the merchant has one for the
  // booking already.
  bool keep(const Reply& reply);
  // Keeps refusals until their merchant has been told (one write for all); one kept already (the
  // same merchant, booking and reply) is kept once.
  void keepRefusals(const std::vector<Refusal>& refusals);
  // The merchant's refusals kept now; they stay on disk until forgetRefusals, once told, so that
  // a kill before the telling leaves them for the next start.
  std::vector<Refusal> refusals(const std::string& merchant) const;
  void forgetRefusals(const std::vector<Refusal>& told);
  // Notes that a send of the reply starts now (before it leaves).
  void markAttempted(const std::string& merchant, const std::string& bookingId);
  // Runs `done` on the main queue once every change made so far is on disk, with false when it
  // could not be written.
  void whenWritten(std::function<void(bool saved)> done);
  // The answer came (or the reply was taken back): forgotten.
  void settle(const std::string& merchant, const std::string& bookingId);
  bool contains(const std::string& merchant, const std::string& bookingId) const;
  // The merchant's replies, in the order they were first kept.
  std::vector<Reply> replies(const std::string& merchant) const;
  // Every merchant's replies kept now.
  std::size_t count() const;
  // Replies kept now that the file as last written does not hold as they are now (its writes
  // failed): compared reply by reply (accept or decline, details), not booking by booking. Call
  // once the writes are done.
  std::size_t notOnDisk() const;
  // Replies the file holds that the merchant took back or replaced, which neither a new file nor
  // a mark in place could withdraw (the disk refused every write): they may go at the next start.
  std::size_t takenBackOnDisk() const;
  // Writes the file again (after a failed save).
  void rewrite();
  // Waits until every change made so far is on disk; false when the last write failed.
  bool waitForWrites();
  // Forgets what was read, so that the next use reads the file again (a new start, in tests).
  void reloadForTesting();
  // Every write fails as a full disk would (tests).
  void setFailWritesForTesting(bool fail);
  // Writes in place (marking a reply taken back) fail too, as on a disk that takes no write (tests).
  void setFailInPlaceWritesForTesting(bool fail);

 private:
  KVBookingReplyStore();
  void mt_load() const;
  // Reads the file part by part and entry by entry; false when a part had to be set aside.
  bool mt_read(const std::filesystem::path& path) const;
  void mt_write() const;

  struct Writer;
  std::shared_ptr<Writer> writer_;
  // Read from the file at first use.
  mutable bool loaded_ = false;
  mutable std::vector<Reply> replies_;
  mutable std::vector<Refusal> refusals_;
};
