#pragma once

#include <cstdint>
#include <filesystem>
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
// merchant's login neither sends nor drops them. Main thread, except the writer.
class KVBookingReplyStore {
 public:
  static constexpr const char* kFileName = "booking-replies.json";

  struct Reply {
    std::string merchant;  // the merchant's UUID
    std::string bookingId;
    std::int32_t type = 0;  // KVBookingControllerAction's type
    std::optional<foundation::Json> params;
  };

  static KVBookingReplyStore& shared();
  // The file in the settings folder as it is now.
  static std::filesystem::path filePath();

  // Keeps the reply, in place of the merchant's earlier one for the same booking.
  void keep(const Reply& reply);
  // The answer came (or the reply was taken back): forgotten.
  void settle(const std::string& merchant, const std::string& bookingId);
  bool contains(const std::string& merchant, const std::string& bookingId) const;
  // The merchant's replies, in the order they were first kept.
  std::vector<Reply> replies(const std::string& merchant) const;
  // Waits until every change made so far is on disk; false when the last write failed.
  bool waitForWrites();
  // Forgets what was read, so that the next use reads the file again (a new start, in tests).
  void reloadForTesting();

 private:
  KVBookingReplyStore();
  void mt_load() const;
  void mt_write();

  struct Writer;
  std::shared_ptr<Writer> writer_;
  // Read from the file at first use.
  mutable bool loaded_ = false;
  mutable std::vector<Reply> replies_;
};
