/*
 * Checks how an error code turns into a title and a message, and what an attached underlying error
 * adds to them. One table of codes and localisation keys drives the first two tests; the others
 * cover a borrowed message, an error built from a plain description and a language change after
 * the texts were first used. Most expected texts are looked up through KVLocalizedString instead
 * of being written out, so a reworded resource does not break them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "TempResources.h"

namespace {

// The two markers for a missing message must stay apart: 8100 has to answer an empty string, 8000
// has to answer nullopt. An underlying error may fill in for the nullopt but not for the empty
// string.
struct CodeKeys {
  long code;
  const char* titleKey;    // "" for the empty text
  const char* messageKey;  // nullptr: no message; "" for the empty text
};

const CodeKeys kCodes[] = {
    {1000, "voucher_voucher_error_short", "general_error_general_error"},
    {2000, "login_login_no_country", "login_login_error_no_country"},
    {3000, "general_error_general_error_login_gone", "login_login_error_no_user"},
    {4000, "general_error_general_error_login_gone", "login_login_error_no_password"},
    {5000, "general_error_general_error_unauthorized", "general_error_general_error_invalid_user_credetials"},
    {6000, "general_error_general_error_unauthorized", "general_error_general_error_unauthorized_operation"},
    {7000, "general_error_general_error_invalid_parameter", "general_error_general_error_network_issue_ios"},
    {8000, "general_error_general_error_invalid_status", nullptr},
    {8100, "", ""},
    {8200, "", ""},
    {9000, "general_error_general_error_invalid_voucher", "redemption_error_no_code"},
    {10000, "general_error_general_error_invalid_status", "general_error_general_error_invalid_status"},
    {11000, "bookings_error_title", "bookings_error_server"},
    {12000, "bookings_error_title", "bookings_error_conflict"},
    {13000, "bookings_error_title", "bookings_error_general"},
    {14000, "general_error_general_error_unauthorized", "general_error_general_error_unauthorized_operation"},
    {14001, "general_legacy_user_title", "general_legacy_user_message"},
    {14002, "general_error_general_error_unauthorized", "general_error_general_error_unauthorized_operation"},
    {15000, "general_error_general_error_invalid_voucher", "general_error_general_error_invalid_voucher"},
    {15001, "general_error_general_error_invalid_voucher", "general_error_general_error_invalid_voucher"},
    {16000, "general_error_general_error_invalid_status", "general_error_general_error_response_error"},
    {16001, "general_error_general_error_invalid_status", "general_error_general_error_response_error"},
    {17000, "general_error_general_error_invalid_status", "general_error_general_error_response_error"},
    {18000, "general_error_general_error_invalid_status", "general_error_general_error_response_error"},
};

// Reads the first character, so key must not be null. The caller checks messageKey before passing
// it, and titleKey is set in each row.
std::string text(const char* key) { return *key ? KVLocalizedString(key) : std::string(); }

TEST(KVError, CodesMapToTheirTitleAndMessageKeys) {
  for (const auto& c : kCodes) {
    SCOPED_TRACE(c.code);
    // The lookup answers an optional, which equals a plain string only when it holds a value. For
    // 8100 an empty string passes here and nullopt would fail.
    EXPECT_EQ(KVError::defaultTitleForCode(c.code), text(c.titleKey));
    if (c.messageKey) {
      EXPECT_EQ(KVError::defaultMessageForCode(c.code), text(c.messageKey));
    } else {
      EXPECT_EQ(KVError::defaultMessageForCode(c.code), std::nullopt);
    }

    const KVError error = KVError::errorWithCode(c.code);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.domain(), "com.kolvane.merchant");
    EXPECT_EQ(error.title(), text(c.titleKey));
    EXPECT_EQ(error.underlyingError(), nullptr);
  }
  // These values lie outside, between and right beside the known codes: 8001 follows 8000, and
  // 1234 sits between 1000 and 2000. A lookup that rounded down to the nearest code would fail
  // here.
  for (long outside : {1L, 0L, 1234L, 8001L, 99999L}) {
    EXPECT_EQ(KVError::defaultTitleForCode(outside), std::nullopt) << outside;
    EXPECT_EQ(KVError::defaultMessageForCode(outside), std::nullopt) << outside;
  }
}

// A key without an entry comes back as itself, so a result that differs from the key proves that a
// text was found.
TEST(KVError, EveryKeyHasAnEnglishText) {
  for (const auto& c : kCodes) {
    for (const char* key : {c.titleKey, c.messageKey}) {
      // Skips the null message of 8000 and the empty keys of 8100 and 8200. The null test has to
      // come first because the second one reads the character.
      if (key && *key) {
        EXPECT_NE(KVLocalizedString(key), key);
      }
    }
  }
  // No row of the table uses these keys. The last three are the texts the e-mail alert shows as
  // its title and its two buttons.
  for (const char* key : {"general_error_general_error_response_class_issue_ios",
                          "general_error_general_error_code_does_not_exist", "receipt_receipt_not_valid",
                          "payments_signature_close", "receipt_receipt_send_anyway"}) {
    EXPECT_NE(KVLocalizedString(key), key);
  }
}

TEST(KVError, MessageBorrowedFromTheUnderlyingError) {
  // Three grades of detail: a description with a reason, a description alone, and neither. Their
  // texts differ, so the cases below can tell which part was borrowed.
  const foundation::DomainError withReason("net", 5, "Transport failed", "The connection was lost.");
  const foundation::DomainError withoutReason("net", 6, "Timed out");
  const foundation::DomainError bare("net", 7);

  const struct {
    long code;
    // Points to one of the errors above, or is null for a case without an underlying error.
    const foundation::DomainError* underlying;
    std::optional<std::string> title;
    std::optional<std::string> message;
  } cases[] = {
      // 8000 has no message of its own: the reason, else the description.
      {8000, &withReason, KVLocalizedString("general_error_general_error_invalid_status"), "The connection was lost."},
      {8000, &withoutReason, KVLocalizedString("general_error_general_error_invalid_status"), "Timed out"},
      // Never the generic text naming a domain and a code: the general error text.
      {8000, &bare, KVLocalizedString("general_error_general_error_invalid_status"),
       KVLocalizedString("general_error_general_error")},
      // A code with a message keeps it; the underlying error is only attached.
      {5000, &withReason, KVLocalizedString("general_error_general_error_unauthorized"),
       KVLocalizedString("general_error_general_error_invalid_user_credetials")},
      // Outside the tables: no title, the message only from an underlying error.
      {1234, nullptr, std::nullopt, std::nullopt},
      {1234, &withReason, std::nullopt, "The connection was lost."},
      // The empty texts of the duplicates are texts: nothing is borrowed.
      {8100, &withReason, "", ""},
      {8200, &withoutReason, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const KVError error = c.underlying ? KVError::errorWithCode(c.code, *c.underlying) : KVError::errorWithCode(c.code, nullptr);
    EXPECT_EQ(error.title(), c.title);
    EXPECT_EQ(error.message(), c.message);
    if (c.underlying) {
      // Stops the test on a null pointer, which the next line would otherwise dereference.
      ASSERT_NE(error.underlyingError(), nullptr);
      EXPECT_EQ(error.underlyingError()->code(), c.underlying->code());
    } else {
      EXPECT_EQ(error.underlyingError(), nullptr);
    }
  }
}

// 8000 has no message, so the outer error borrows one. The inner error has no message of its own
// either, as it was built from a description, and that description is what arrives.
TEST(KVError, UnderlyingKVErrorKeepsItsTexts) {
  const KVError inner = KVError::errorWithCode(1, std::string("Code does not exist"));
  const KVError outer = KVError::errorWithCode(8000, inner);
  EXPECT_EQ(outer.message(), "Code does not exist");
  EXPECT_EQ(outer.underlyingError()->domain(), KVError::errorDomain());
}

// The table has a title and a message for 1000, yet the given description becomes the title and
// the message stays unset.
TEST(KVError, DescriptionConstructorSkipsTheTables) {
  const KVError error = KVError::errorWithCode(1000, std::string("No answer"));
  EXPECT_EQ(error.title(), "No answer");
  EXPECT_EQ(error.localizedDescription(), "No answer");
  EXPECT_EQ(error.message(), std::nullopt);
  EXPECT_EQ(error.underlyingError(), nullptr);
}

TEST(KVError, TablesKeepTheLanguageOfTheirFirstUse) {
  // Makes sure the tables are filled before the language changes, even when this test runs alone.
  const auto before = KVError::errorWithCode(2000).title();
  {
    TempResources resources;
    resources.strings("de", {{"login_login_no_country", "Kein Land"}});
    resources.strings("en", {{"login_login_no_country", "No country"}});
    // If the switch were refused, the comparisons below would prove nothing about the kept title.
    ASSERT_TRUE(KVLocalizationManager::sharedInstance().setLanguage("de"));
    EXPECT_EQ(KVLocalizedString("login_login_no_country"), "Kein Land");
    EXPECT_EQ(KVError::errorWithCode(2000).title(), before);
  }
  // Undoes the switch for later tests, as the manager is shared. It comes after the inner scope,
  // when the bundle no longer reads the temporary tables.
  KVLocalizationManager::sharedInstance().setLanguage("en");
  EXPECT_EQ(KVLocalizedString("login_login_no_country"), *before);
}

TEST(KVLocalizedFormat, FillsTheLocalisedText) {
  // An unknown key answers itself; its placeholders are filled as far as arguments go.
  EXPECT_EQ(KVLocalizedFormat("no_such_key %@ %d", {"x"}), "no_such_key x %d");
}

}  // namespace
