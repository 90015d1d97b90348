#pragma once

#include <optional>
#include <string>

class KVVoucherSearch;

// One voucher of a name search, copied out of the store: every answer of the voucher client's
// name search replaces the stored hits, while a chained search gathers the hits of all its answers.
struct KVVoucherSearchHit {
  std::optional<std::string> code;
  std::optional<std::string> email;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> hashName;

  static KVVoucherSearchHit fromVoucherSearch(const KVVoucherSearch& voucher);
  bool operator==(const KVVoucherSearchHit&) const = default;
};
