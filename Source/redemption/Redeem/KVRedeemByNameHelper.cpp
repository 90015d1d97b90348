/*
 * Supports the search for vouchers by customer name: decides when a typed query is worth a
 * request, splits it into words, matches those words against names and reports search outcomes to
 * tracking. The words from prepareQueryForRequest are what the voucher overloads and the selection
 * tracking expect as query tokens. Everything works on its arguments alone, with no state kept
 * between calls.
 */
#include "Source/redemption/Redeem/KVRedeemByNameHelper.h"

#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/redemption/Redeem/MTRedeemVoucherDO.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Text.h"

namespace {

// Split at every space or tab (Unicode white space that is not a line break).
std::vector<std::string> words(std::string_view text) {
  const std::u16string units = foundation::Text::toUtf16(text);
  std::vector<std::string> found;
  std::u16string current;
  for (char16_t unit : units) {
    if (foundation::Text::isWhitespace(unit)) {
      found.push_back(foundation::Text::toUtf8(current));
      current.clear();
    } else {
      current.push_back(unit);
    }
  }
  // The last word is added even when empty, so "ann " gives "ann" and "", which is how
  // isQueryReadyForRequest sees that a word was finished with a space.
  found.push_back(foundation::Text::toUtf8(current));
  return found;
}

bool contains(const std::optional<std::string>& name, const std::string& word) {
  return name && NSStringAddon::caseInsensitiveContainsText(*name, word);
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  const auto locale = foundation::Locale::root();
  return foundation::Text::lowercased(a, locale) == foundation::Text::lowercased(b, locale);
}

}  // namespace

// The last word must be finished or at least three UTF-16 units long: "jo" waits, "jo " and "jo
// smi" are ready. Earlier words may be of any length.
bool KVRedeemByNameHelper::isQueryReadyForRequest(std::string_view query) {
  const auto tokens = words(query);
  if (tokens.empty()) return false;
  const std::string& last = tokens.back();
  return last.empty() || foundation::Text::utf16Length(last) > 2;
}

std::optional<std::vector<std::string>> KVRedeemByNameHelper::prepareQueryForRequest(std::string_view query,
                                                                                     bool immediate) {
  // Tested first because an empty query splits into one empty word, which would count as ready. A
  // query of spaces alone passes and gives an empty list, not nullopt.
  if (query.empty()) return std::nullopt;
  if (!immediate && !isQueryReadyForRequest(query)) return std::nullopt;
  std::vector<std::string> tokens;
  for (auto& word : words(query)) {
    if (!word.empty()) tokens.push_back(std::move(word));
  }
  return tokens;
}

// Every word has to occur in the first or the last name, in any order: "smi an" matches Anna
// Smith, "an jo" does not. An absent name contains nothing, and an empty word list matches every
// voucher.
bool KVRedeemByNameHelper::voucher(const std::optional<std::string>& firstName,
                                   const std::optional<std::string>& lastName,
                                   const std::vector<std::string>& queryTokens) {
  for (const auto& word : queryTokens) {
    if (!contains(firstName, word) && !contains(lastName, word)) return false;
  }
  return true;
}

bool KVRedeemByNameHelper::voucher(const KVVoucherSearch& voucher, const std::vector<std::string>& queryTokens) {
  return KVRedeemByNameHelper::voucher(voucher.firstName(), voucher.lastName(), queryTokens);
}

bool KVRedeemByNameHelper::voucher(const MTRedeemVoucherDO& voucher, const std::vector<std::string>& queryTokens) {
  return KVRedeemByNameHelper::voucher(voucher.firstName(), voucher.lastName(), queryTokens);
}

void KVRedeemByNameHelper::trackVoucherSearchForQuery(const std::string&, bool hasResults) {
  if (!hasResults) Tracking::GASendEventWithCategory("REDEMPTION", "RBN_RESULT", std::string("NO_NAMES"));
}

// Picks one label, the strongest match first. For Anna Smith, "anna smith" gives MATCH_FULL, "an
// smi" MATCH_BOTH and "smi" MATCH_LAST_NAME. The full match compares the query as typed, so "anna
// smith " with a trailing space falls to MATCH_BOTH.
void KVRedeemByNameHelper::trackVoucherSelectionForFirstName(const std::optional<std::string>& firstName,
                                                             const std::optional<std::string>& lastName,
                                                             const std::string& query,
                                                             const std::vector<std::string>& queryTokens) {
  const std::string fullName = KVFormat::format("%@ %@", {firstName, lastName});
  const char* label = nullptr;
  if (equalIgnoringCase(fullName, query)) {
    label = "MATCH_FULL";
  } else {
    bool inFirst = false;
    bool inLast = false;
    for (const auto& word : queryTokens) {
      if (inFirst && inLast) break;
      // The two tests are independent, so a single word found in both names, such as "an" for Ann
      // Anders, is enough for MATCH_BOTH.
      if (contains(firstName, word)) inFirst = true;
      if (contains(lastName, word)) inLast = true;
    }
    if (inFirst && inLast) {
      label = "MATCH_BOTH";
    } else if (inFirst) {
      label = "MATCH_FIRST_NAME";
    } else if (inLast) {
      label = "MATCH_LAST_NAME";
    }
  }
  // The label stays null when no word occurs in either name, and then no event is sent.
  if (label) Tracking::GASendEventWithCategory("REDEMPTION", "RBN_ATTEMPT", std::string(label));
}
