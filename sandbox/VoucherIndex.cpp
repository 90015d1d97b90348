/*
 * Reads the demo data's vouchers into flat entries and answers look-ups by UUID, code and merchant
 * from them. rebuild fills the entries first and then the tables over them; the merchant lists and
 * the orderings hold pointers into the entries, so they are dropped and remade together. ordered
 * sorts a merchant's vouchers on first use and afterwards only merges the sorted parts again when
 * the clock values matter. refresh repairs the orderings after a change of one voucher and falls
 * back to rebuild when a key of the tables changed.
 */
#include "sandbox/VoucherIndex.h"

#include <algorithm>

#include "sandbox/DemoData.h"
#include "sandbox/Text.h"
#include "sandbox/routes/MerchantScope.h"

namespace sandbox {

namespace {

using foundation::Json;

// A missing key gives a shared null value instead of a failure, so the result can go straight into
// another member call. The reference otherwise points into `object` and lives no longer than it.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it != object.end() ? *it : none;
}

VoucherIndex::Entry entryOf(const Json& voucher, std::size_t position) {
  VoucherIndex::Entry entry;
  entry.position = position;
  // An element that is not an object still gets an entry, which keeps entries_[i] in step with
  // element i of the data.
  if (!voucher.is_object()) return entry;
  entry.isVoucher = true;
  entry.uuid = textAt(voucher, "uuid");
  entry.merchantId = idText(member(voucher, "merchantId"));
  entry.code = lowered(textAt(voucher, "code"));
  entry.dealId = textAt(voucher, "dealId");
  const Json& fulfillment = member(voucher, "fulfillment");
  const Json& redemption = member(voucher, "redemption");
  entry.fulfillmentStatus = textAt(fulfillment, "status");
  entry.redemptionStatus = textAt(redemption, "status");
  const Json& customer = member(voucher, "customer");
  entry.firstName = lowered(textAt(customer, "firstName"));
  entry.lastName = lowered(textAt(customer, "lastName"));
  entry.reservedAt = demoTimeRule(member(fulfillment, "reservedAt"));
  entry.reversedAt = demoTimeRule(member(fulfillment, "reversedAt"));
  entry.redeemedAt = demoTimeRule(member(redemption, "redeemedAt"));
  return entry;
}

const Json& vouchersOf(const Json& data) { return member(data, "vouchers"); }

}  // namespace

void VoucherIndex::clear() {
  built_ = false;
  entries_.clear();
  byMerchant_.clear();
  codes_.clear();
  uuids_.clear();
  orderings_.clear();
}

void VoucherIndex::rebuild(const Json& data) {
  clear();
  const Json& vouchers = vouchersOf(data);
  if (vouchers.is_array()) {
    entries_.reserve(vouchers.size());
    std::size_t position = 0;
    for (const auto& voucher : vouchers) entries_.push_back(entryOf(voucher, position++));
  }
  // The pointers are taken only now that entries_ is complete: growth of the vector would move the
  // entries and leave them dangling.
  for (const auto& entry : entries_) {
    if (entry.isVoucher) byMerchant_[entry.merchantId].push_back(&entry);
  }
  indexCodesAndUuids();
  built_ = true;
}

void VoucherIndex::indexCodesAndUuids() {
  codes_.clear();
  uuids_.clear();
  for (const auto& entry : entries_) {
    if (!entry.isVoucher) continue;
    codes_.emplace_back(entry.code, entry.position);
    // emplace keeps an existing key, so of two vouchers with one UUID the earlier position stays.
    uuids_.emplace(entry.uuid, entry.position);
  }
  // Sorted by code, then position, which the binary search in withCode relies on.
  std::sort(codes_.begin(), codes_.end());
}

void VoucherIndex::refresh(const Json& data, std::size_t position) {
  const Json& vouchers = vouchersOf(data);
  // Without a finished index of the same length, positions and entries can't be matched, so
  // everything is read again.
  if (!built_ || !vouchers.is_array() || vouchers.size() != entries_.size() || position >= entries_.size()) {
    rebuild(data);
    return;
  }
  Entry updated = entryOf(vouchers[position], position);
  Entry& entry = entries_[position];
  // These fields decide an entry's place in byMerchant_, uuids_ and codes_, which are not repaired
  // one by one.
  if (updated.isVoucher != entry.isVoucher || updated.merchantId != entry.merchantId ||
      updated.uuid != entry.uuid || updated.code != entry.code) {
    rebuild(data);
    return;
  }
  // Only the orders whose date changed change: the entry moves to its new place in them.
  for (const Order order : {Order::Purchased, Order::Redeemed, Order::Refunded}) {
    const auto& date = updated.dateOf(order);
    if (date == entry.dateOf(order)) continue;
    // An order that nobody asked for yet has nothing to move; ordered() will sort it from the
    // updated entry.
    const auto it = orderings_.find({entry.merchantId, order});
    if (it != orderings_.end()) {
      auto& ordering = it->second;
      // The old date names the part that holds the entry, so this look-up has to come before the
      // date is overwritten.
      auto& from = ordering.parts[partOf(entry.dateOf(order))];
      from.erase(std::remove(from.begin(), from.end(), &entry), from.end());
      // The search below compares through &entry, so the new date must already be in place.
      entry.dateOf(order) = date;
      auto& to = ordering.parts[partOf(date)];
      to.insert(std::lower_bound(to.begin(), to.end(), &entry,
                                 [&](const Entry* a, const Entry* b) { return before(*a, *b, order, 0, 0); }),
                &entry);
      // Makes the next ordered() merge the parts again, even for the same clock values.
      ordering.merged = false;
    }
  }
  // Assigned in place: the entry's address stays the same, so the pointers to it remain valid.
  entry = std::move(updated);
}

void VoucherIndex::prepare(std::int64_t now, std::int64_t anchor) {
  for (const auto& [merchantId, entries] : byMerchant_) {
    for (const Order order : {Order::Purchased, Order::Redeemed, Order::Refunded}) ordered(merchantId, order, now, anchor);
  }
}

const VoucherIndex::Entry* VoucherIndex::withUuid(const std::string& uuid) const {
  const auto it = uuids_.find(uuid);
  return it != uuids_.end() ? &entries_[it->second] : nullptr;
}

// Equal codes and codes with a common start are adjacent in codes_, so the walk begins at the
// first candidate and stops at the first mismatch: prefix "ab" takes "ab1" and "ab2" and ends at
// "ac". `code` must come lowered, as the stored codes are.
std::vector<const VoucherIndex::Entry*> VoucherIndex::withCode(const std::string& code, bool prefix) const {
  std::vector<const Entry*> found;
  auto it = std::lower_bound(codes_.begin(), codes_.end(), std::make_pair(code, std::size_t{0}));
  for (; it != codes_.end(); ++it) {
    if (prefix ? it->first.compare(0, code.size(), code) != 0 : it->first != code) break;
    found.push_back(&entries_[it->second]);
  }
  std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->position < b->position; });
  return found;
}

// Position breaks the last tie, so two different entries never count as equal and sorting gives
// one fixed result.
bool VoucherIndex::before(const Entry& a, const Entry& b, Order order, std::int64_t now, std::int64_t anchor) {
  const auto& da = a.dateOf(order);
  const auto& db = b.dateOf(order);
  if (da.has_value() != db.has_value()) return da.has_value();
  if (da) {
    const std::int64_t ta = da->at(now, anchor);
    const std::int64_t tb = db->at(now, anchor);
    if (ta != tb) return ta > tb;
  }
  if (a.uuid != b.uuid) return a.uuid < b.uuid;
  return a.position < b.position;
}

// The base's numeric value is the index into Ordering::parts, so the bases must stay 0 to 2; 3 is
// for vouchers without the date.
std::size_t VoucherIndex::partOf(const std::optional<DemoTimeRule>& date) {
  return date ? static_cast<std::size_t>(date->base) : 3;
}

// Parts with times 300, 100 and 200 merge to 300, 200, 100. The undated part needs no merge,
// because before() puts it behind each dated entry.
void VoucherIndex::merge(Ordering& ordering, Order order, std::int64_t now, std::int64_t anchor) {
  auto& merged = ordering.entries;
  merged.clear();
  const auto earlier = [&](const Entry* a, const Entry* b) { return before(*a, *b, order, now, anchor); };
  for (std::size_t part = 0; part < 3; ++part) {
    const auto& next = ordering.parts[part];
    // Kept as a count, since the insert may reallocate and invalidate iterators.
    const auto middle = static_cast<std::ptrdiff_t>(merged.size());
    merged.insert(merged.end(), next.begin(), next.end());
    std::inplace_merge(merged.begin(), merged.begin() + middle, merged.end(), earlier);
  }
  merged.insert(merged.end(), ordering.parts[3].begin(), ordering.parts[3].end());
  ordering.merged = true;
  ordering.now = now;
  ordering.anchor = anchor;
}

// The returned list belongs to the index: a later merge for other clock values, a refresh or a
// rebuild may change or drop it.
const std::vector<const VoucherIndex::Entry*>& VoucherIndex::ordered(const std::string& merchantId, Order order,
                                                                     std::int64_t now, std::int64_t anchor) {
  static const std::vector<const Entry*> none;
  const auto of = byMerchant_.find(merchantId);
  if (of == byMerchant_.end()) return none;
  const auto key = std::make_pair(merchantId, order);
  auto it = orderings_.find(key);
  if (it == orderings_.end()) {
    Ordering ordering;
    for (const Entry* entry : of->second) ordering.parts[partOf(entry->dateOf(order))].push_back(entry);
    // Within a base the clock's value does not change the order.
    for (auto& part : ordering.parts) {
      std::sort(part.begin(), part.end(), [&](const Entry* a, const Entry* b) { return before(*a, *b, order, 0, 0); });
    }
    it = orderings_.emplace(key, std::move(ordering)).first;
  }
  auto& ordering = it->second;
  const int bases = !ordering.parts[0].empty() + !ordering.parts[1].empty() + !ordering.parts[2].empty();
  // With dates of a single base a new clock value moves them alike, so the earlier merge still
  // holds. Two or more bases can change places against each other and need a new merge.
  if (!ordering.merged || (bases > 1 && (ordering.now != now || ordering.anchor != anchor))) {
    merge(ordering, order, now, anchor);
  }
  return ordering.entries;
}

}  // namespace sandbox
