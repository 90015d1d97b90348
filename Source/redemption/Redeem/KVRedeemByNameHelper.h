#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KVVoucherSearch;
class MTRedeemVoucherDO;

// The rules of the search by customer name, shared by the redeem module and the older text
// redemption screen: which typed text is worth asking the server about, which vouchers belong to
// the words asked for, and the analytics events of a search and of a chosen customer.
class KVRedeemByNameHelper {
 public:
  // The words of the text (split at spaces and tabs, empty words dropped), or nothing: for an
  // empty text, and unless `immediate` for a text that is not ready. Text of spaces only gives
  // no words.
  static std::optional<std::vector<std::string>> prepareQueryForRequest(std::string_view query, bool immediate);
  static std::optional<std::vector<std::string>> prepareQueryForRequest(std::string_view query) {
    return prepareQueryForRequest(query, false);
  }
  // There is a word, and the last one is empty (the text ends in a space) or longer than two
  // characters.
  static bool isQueryReadyForRequest(std::string_view query);
  // Every word occurs, ignoring case, in the first name or in the last name. No words: true.
  static bool voucher(const KVVoucherSearch& voucher, const std::vector<std::string>& queryTokens);
  static bool voucher(const MTRedeemVoucherDO& voucher, const std::vector<std::string>& queryTokens);
  static bool voucher(const std::optional<std::string>& firstName, const std::optional<std::string>& lastName,
                      const std::vector<std::string>& queryTokens);
  // "REDEMPTION" / "RBN_RESULT" / "NO_NAMES" when nothing was kept.
  static void trackVoucherSearchForQuery(const std::string& query, bool hasResults);
  // "REDEMPTION" / "RBN_ATTEMPT" with how the query matched the chosen name: "MATCH_FULL",
  // "MATCH_BOTH", "MATCH_FIRST_NAME", "MATCH_LAST_NAME", or no event.
  static void trackVoucherSelectionForFirstName(const std::optional<std::string>& firstName,
                                                const std::optional<std::string>& lastName, const std::string& query,
                                                const std::vector<std::string>& queryTokens);
};
