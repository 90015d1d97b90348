/*
 * Test doubles for the analytics service and for a booking cell's listener. Each keeps its calls
 * in a public vector, in the order they came, for a test to compare afterwards. Nothing here
 * empties the vectors, so entries add up over the object's life.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Phone/KVBookingCollectionViewCellDelegate.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/GATrackingServiceProtocol.h"

namespace phone_test {

struct GAEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  // Compares member by member, so a missing label differs from an empty one.
  bool operator==(const GAEvent&) const = default;
};

class RecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long>) override {
    // The numeric value is dropped: events that differ only in it compare equal.
    events.push_back({category, action, label});
  }
  std::string GAVersionInfo() override { return {}; }
  std::vector<GAEvent> events;
};

// A card's listener that writes every message down ("accept rr-1 3.4").
class RecordingCardDelegate : public KVBookingCollectionViewCellDelegate {
 public:
  bool cellAcceptBookingId(KVBookingCollectionViewCell&, const std::string& id, double delay) override {
    note("accept " + id, delay);
    return true;
  }
  bool cellAcceptBookingIdStartEnd(KVBookingCollectionViewCell&, const std::string& id, foundation::Date start,
                                   foundation::Date end, double delay) override {
    note("accept " + id + " " + NSDateAddon::strFromZ(start) + " " + NSDateAddon::strFromZ(end), delay);
    return true;
  }
  bool cellDeclineBookingId(KVBookingCollectionViewCell&, const std::string& id, double delay) override {
    note("decline " + id, delay);
    return true;
  }
  bool cellAckBookingId(KVBookingCollectionViewCell&, const std::string& id, double delay) override {
    note("ack " + id, delay);
    return true;
  }
  void cellUndoBookingId(KVBookingCollectionViewCell&, const std::string& id, double delay) override {
    note("undo " + id, delay);
  }
  // Bypasses note() because there is no delay to append: the entry is just "reuse rr-1".
  void willReuseCell(KVBookingCollectionViewCell&, const std::string& id) override { messages.push_back("reuse " + id); }

  std::vector<std::string> messages;

 private:
  void note(const std::string& what, double delay) {
    std::string seconds = std::to_string(delay);
    // std::to_string writes six decimals, so 3.4 arrives as "3.400000" and is cut to "3.4". The
    // decimal point stops the search, which keeps the zeros of a whole number such as 10.
    seconds.erase(seconds.find_last_not_of('0') + 1);
    // A whole number still ends in its point here: "2." becomes "2", and "0." becomes "0".
    if (!seconds.empty() && seconds.back() == '.') seconds.pop_back();
    messages.push_back(what + " " + seconds);
  }
};

}  // namespace phone_test
