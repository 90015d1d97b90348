#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "sandbox/DemoTimeRule.h"

namespace sandbox {

// An index of the demo data's US vouchers ("vouchers"), as a real back end keeps one: the fields
// that the voucher list filters and orders by, read once; each merchant's vouchers in each order
// the list offers; and the codes in order. A page or a code look-up then reads the entries of one
// merchant (or of one code) instead of every voucher of the data.
//
// It is kept by DemoData and used under its lock; rebuilt after a change of the data that may
// touch the vouchers, refreshed entry by entry after a change of one voucher.
class VoucherIndex {
 public:
  // The list's orders: by purchase (fulfilment reserved), redemption and refund (reversed) time.
  enum class Order { Purchased, Redeemed, Refunded };

  struct Entry {
    std::size_t position = 0;  // in the data's "vouchers"
    bool isVoucher = false;    // false for an entry of the list that is not an object
    std::string uuid;
    std::string merchantId;
    std::string code;  // lowered
    std::string dealId;
    std::string fulfillmentStatus;
    std::string redemptionStatus;
    std::string firstName;  // the customer's, lowered
    std::string lastName;
    std::optional<DemoTimeRule> reservedAt, reversedAt, redeemedAt;

    const std::optional<DemoTimeRule>& dateOf(Order order) const {
      return order == Order::Redeemed ? redeemedAt : order == Order::Refunded ? reversedAt : reservedAt;
    }
    std::optional<DemoTimeRule>& dateOf(Order order) {
      return order == Order::Redeemed ? redeemedAt : order == Order::Refunded ? reversedAt : reservedAt;
    }
  };

  // Reads every voucher of the data (`data` is the whole demo data).
  void rebuild(const foundation::Json& data);
  // Forgets everything; built() is false until the next rebuild.
  void clear();
  bool built() const { return built_; }

  // Orders every merchant's vouchers in each order ahead of the first request (see ordered()).
  void prepare(std::int64_t now, std::int64_t anchor);

  // The voucher at `position` of the data's "vouchers" changed in place.
  void refresh(const foundation::Json& data, std::size_t position);

  // One entry per element of the data's "vouchers", in its order.
  const std::vector<Entry>& entries() const { return entries_; }
  // The first voucher with this UUID.
  const Entry* withUuid(const std::string& uuid) const;
  // The vouchers whose lowered code is `code` (or starts with it), in the data's order.
  std::vector<const Entry*> withCode(const std::string& code, bool prefix) const;

  // The merchant's vouchers newest first by the order's date, those without one last, then by
  // UUID, then in the data's order. Demo times count from the real clock or the demo clock's
  // anchor; where a merchant's dates mix them the order follows both.
  const std::vector<const Entry*>& ordered(const std::string& merchantId, Order order, std::int64_t now,
                                           std::int64_t anchor);
  // The same order between any two entries.
  static bool before(const Entry& a, const Entry& b, Order order, std::int64_t now, std::int64_t anchor);

 private:
  // A merchant's vouchers in one order. Within one base (the real clock, the anchor, absolute)
  // the order never changes: each base's vouchers are kept sorted, and the whole order is their
  // merge for the clock's and the anchor's current values (those without the date last).
  struct Ordering {
    std::array<std::vector<const Entry*>, 4> parts;  // by DemoTimeRule::Base, then undated
    std::vector<const Entry*> entries;               // merged
    bool merged = false;
    std::int64_t now = 0;
    std::int64_t anchor = 0;
  };
  static std::size_t partOf(const std::optional<DemoTimeRule>& date);
  static void merge(Ordering& ordering, Order order, std::int64_t now, std::int64_t anchor);

  void indexCodesAndUuids();

  bool built_ = false;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::vector<const Entry*>> byMerchant_;  // data order
  std::vector<std::pair<std::string, std::size_t>> codes_;               // sorted
  std::unordered_map<std::string, std::size_t> uuids_;                    // first position
  std::map<std::pair<std::string, Order>, Ordering> orderings_;
};

}  // namespace sandbox
