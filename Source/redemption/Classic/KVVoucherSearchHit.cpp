/*
 * Copies a search voucher by position; the members share one type, so swapped fields would
 * compile.
 */
#include "Source/redemption/Classic/KVVoucherSearchHit.h"

#include "Source/backend/model/KVVoucherSearch.h"

KVVoucherSearchHit KVVoucherSearchHit::fromVoucherSearch(const KVVoucherSearch& voucher) {
  return {voucher.code(), voucher.email(), voucher.firstName(), voucher.lastName(), voucher.hashName()};
}
