/*
 * Builds the application's errors and finds their titles and messages. Two constant lists pair
 * codes with localisation keys; each is turned into a table of finished texts at its first use,
 * and later lookups copy from there. The factory without a description ends in the one with an
 * underlying error, which can supply a message where the table has none.
 */
#include "Source/shell/KVError.h"

#include <map>
#include <mutex>
#include <utility>

#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Bundle.h"

namespace {

using Table = std::map<long, std::string>;

// Code → key. The empty key stands for the empty text, stored without lookup.
const std::pair<long, const char*> kTitleKeys[] = {
    {1000, "voucher_voucher_error_short"},
    {2000, "login_login_no_country"},
    {3000, "general_error_general_error_login_gone"},
    {4000, "general_error_general_error_login_gone"},
    {5000, "general_error_general_error_unauthorized"},
    {6000, "general_error_general_error_unauthorized"},
    {7000, "general_error_general_error_invalid_parameter"},
    {8000, "general_error_general_error_invalid_status"},
    {8100, ""},
    {8200, ""},
    {9000, "general_error_general_error_invalid_voucher"},
    {10000, "general_error_general_error_invalid_status"},
    {11000, "bookings_error_title"},
    {12000, "bookings_error_title"},
    {13000, "bookings_error_title"},
    {14000, "general_error_general_error_unauthorized"},
    {14001, "general_legacy_user_title"},
    {14002, "general_error_general_error_unauthorized"},
    {15000, "general_error_general_error_invalid_voucher"},
    {15001, "general_error_general_error_invalid_voucher"},
    {16000, "general_error_general_error_invalid_status"},
    {16001, "general_error_general_error_invalid_status"},
    {17000, "general_error_general_error_invalid_status"},
    {18000, "general_error_general_error_invalid_status"},
    {19000, "general_error_general_error_not_offered"},
    {20000, "general_error_general_error_outcome_unknown"},
};

// Code 8000 has a title but no row here, so its message comes from the underlying error when there
// is one. A row with an empty key is different: its empty text counts as a message and keeps the
// underlying error's texts out.
const std::pair<long, const char*> kMessageKeys[] = {
    {1000, "general_error_general_error"},
    {2000, "login_login_error_no_country"},
    {3000, "login_login_error_no_user"},
    {4000, "login_login_error_no_password"},
    {5000, "general_error_general_error_invalid_user_credetials"},
    {6000, "general_error_general_error_unauthorized_operation"},
    {7000, "general_error_general_error_network_issue_ios"},
    {8100, ""},
    {8200, ""},
    {9000, "redemption_error_no_code"},
    {10000, "general_error_general_error_invalid_status"},
    {11000, "bookings_error_server"},
    {12000, "bookings_error_conflict"},
    {13000, "bookings_error_general"},
    {14000, "general_error_general_error_unauthorized_operation"},
    {14001, "general_legacy_user_message"},
    {14002, "general_error_general_error_unauthorized_operation"},
    {15000, "general_error_general_error_invalid_voucher"},
    {15001, "general_error_general_error_invalid_voucher"},
    {16000, "general_error_general_error_response_error"},
    {16001, "general_error_general_error_response_error"},
    {17000, "general_error_general_error_response_error"},
    {18000, "general_error_general_error_response_error"},
    {19000, "general_error_general_error_not_offered_message"},
    {20000, "general_error_general_error_outcome_unknown_message"},
};

// The array's length is deduced, so a row can be added without touching a count. If a code stood
// twice, the later row would win.
template <std::size_t N>
Table buildTable(const std::pair<long, const char*> (&keys)[N]) {
  Table table;
  for (const auto& [code, key] : keys)
    table[code] = *key ? KVLocalizedString(key) : std::string();
  return table;
}

// Filled once per process; a later change of language leaves them as they are.
const Table& titles() {
  // The first call does the lookups, so the localisation must be ready by then.
  static const Table table = buildTable(kTitleKeys);
  return table;
}

// Filled at its own first use, not together with the titles.
const Table& messages() {
  static const Table table = buildTable(kMessageKeys);
  return table;
}

// Nothing means the code has no row; an empty text means it has a row without wording.
// errorWithCode relies on the difference.
std::optional<std::string> lookUp(const Table& table, long code) {
  auto it = table.find(code);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace

KVError::KVError(long code, std::optional<std::string> title, std::optional<std::string> message,
                 std::shared_ptr<const foundation::DomainError> underlyingError)
    : foundation::DomainError(errorDomain(), code, std::move(title), std::move(message),
                              std::move(underlyingError)) {}

std::string KVError::errorDomain() {
  static const std::string domain = foundation::Bundle::main().bundleIdentifier();
  return domain;
}

// Stays out of the tables even for a code that has a row, so message() answers nothing here.
KVError KVError::errorWithCode(long code, const std::string& description) {
  return KVError(code, description, std::nullopt);
}

// The typed null pointer matters: a plain nullptr would pick the std::nullptr_t overload, which
// calls this method again without end.
KVError KVError::errorWithCode(long code) {
  return errorWithCode(code, std::shared_ptr<const foundation::DomainError>());
}

// Only the message can come from the underlying error; a code without a title row stays without a
// title. For 8000 with the underlying failure reason "Closed", the title is the table's and the
// message is "Closed"; without an underlying error there is no message.
KVError KVError::errorWithCode(long code, std::shared_ptr<const foundation::DomainError> underlyingError) {
  auto title = defaultTitleForCode(code);
  auto message = defaultMessageForCode(code);
  if (!message && underlyingError) {
    // Texts the underlying error was made with; never the generic text naming its domain and code.
    if (underlyingError->localizedFailureReason()) {
      message = *underlyingError->localizedFailureReason();
    } else if (underlyingError->errorDescription()) {
      message = *underlyingError->errorDescription();
    } else {
      message = KVLocalizedString("general_error_general_error");
    }
  }
  // The underlying error is given away only here, after its texts were copied.
  return KVError(code, std::move(title), std::move(message), std::move(underlyingError));
}

std::optional<std::string> KVError::defaultTitleForCode(long code) { return lookUp(titles(), code); }

std::optional<std::string> KVError::defaultMessageForCode(long code) { return lookUp(messages(), code); }
