/*
 * Checks small text helpers: the e-mail rule and the alert built on it, percent-encoding, tests on
 * the characters of a text, dashes for a UUID, and the comparison of system versions. Many checks
 * are tables of input and expected result. The alert is tested through a presenter that stores it
 * instead of showing it, so a test plays the user by calling onCancel or onAction. Presenter, main
 * run loop and version provider are shared state, which the tests set back when they are done.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/shell/NSStringRedemption1.h"
#include "Source/shell/NSStringEMailValidation.h"
#include "Source/shell/UIDeviceRedemption.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The ending takes two to six letters: ".cd" and ".abcdef" pass, ".c" and ".abcdefg" do not. The
// whole text has to match, so a trailing space or line break makes an address invalid.
TEST(EMailValidation, Rule) {
  const struct {
    const char* address;
    bool valid;
  } cases[] = {
      {"a@b.cd", true},
      {"first.last+tag_1%x-y@sub-domain.example.co", true},
      {"A@B.COM", true},
      {"a@b.abcdef", true},
      {"a@b.c", false},        // one-letter ending
      {"a@b", false},          // no ending
      {"a @b.cd", false},      // space before the at sign
      {"a@b.abcdefg", false},  // seven-letter ending
      {"@b.cd", false},
      {"a@.cd", false},
      {"a@@b.cd", false},
      {"a@b@c.cd", false},
      {"a@b.c1", false},
      {"a@b.cd ", false},
      {"a@b.cd\n", false},
      {"\u00e9@b.cd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Both spellings of the method have to give the same answer.
    EXPECT_EQ(NSStringEMailValidation::isValidEMail(c.address), c.valid) << c.address;
    EXPECT_EQ(NSStringEMailValidation::isValidEmail(c.address), c.valid) << c.address;
  }
}

class EMailAlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    // The presenter holds a pointer to this fixture, so TearDown has to clear it before alerts_ is
    // destroyed.
    NSStringEMailValidation::setAlertPresenter([this](KVEmailAlert alert) { alerts_.push_back(std::move(alert)); });
  }
  void TearDown() override {
    NSStringEMailValidation::setAlertPresenter(nullptr);
    foundation::RunLoop::main().reset();
  }
  // Keeps the alerts with their callbacks, so a button can be pressed after the validating call
  // has returned.
  std::vector<KVEmailAlert> alerts_;
};

TEST_F(EMailAlertTest, ValidateRunsTheCompletionAtOnceForAValidAddress) {
  std::vector<std::optional<std::string>> calls;
  EXPECT_TRUE(NSStringEMailValidation::validateAsEmailWithCompletionBlock(
      "a@b.cd", [&](const std::optional<std::string>& address) { calls.push_back(address); }));
  // The completion ran inside the call, so no drain is needed. The assertion also guards the
  // access to calls[0].
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "a@b.cd");
  EXPECT_TRUE(alerts_.empty());

  // Without a completion only the validity, nothing shown.
  EXPECT_FALSE(NSStringEMailValidation::validateAsEmailWithCompletionBlock("bad", nullptr));
  EXPECT_TRUE(alerts_.empty());
}

// For an invalid address the completion is held back until the user decides. Cancel drops it
// without a call, and the action passes the address on unchanged although it is invalid.
TEST_F(EMailAlertTest, ValidateAsksAboutAnInvalidAddress) {
  std::vector<std::optional<std::string>> calls;
  EXPECT_FALSE(NSStringEMailValidation::validateAsEmailWithCompletionBlock(
      "a@b", [&](const std::optional<std::string>& address) { calls.push_back(address); }));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].title, KVLocalizedString("receipt_receipt_not_valid"));
  EXPECT_EQ(alerts_[0].message, "a@b");
  EXPECT_EQ(alerts_[0].cancelTitle, KVLocalizedString("payments_signature_close"));
  EXPECT_EQ(alerts_[0].actionTitle, KVLocalizedString("receipt_receipt_send_anyway"));
  EXPECT_TRUE(calls.empty());
  alerts_[0].onCancel();
  EXPECT_TRUE(calls.empty());
  alerts_[0].onAction();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "a@b");
}

// The completion tells three outcomes apart: true with the address when valid, false without an
// address after cancel, and false with the address after "send anyway". A caller must look at the
// address as well as the flag.
TEST_F(EMailAlertTest, InteractiveValidationCompletesOnTheNextTurn) {
  std::vector<std::pair<bool, std::optional<std::string>>> calls;
  auto record = [&](bool valid, const std::optional<std::string>& address) { calls.emplace_back(valid, address); };

  NSStringEMailValidation::interactiveEmailValidationWithCompletion("a@b.cd", record);
  EXPECT_TRUE(calls.empty());  // never within the call
  foundation::RunLoop::main().drain();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(true, std::optional<std::string>("a@b.cd")));

  NSStringEMailValidation::interactiveEmailValidationWithCompletion("a@b", record);
  // The alert is presented within the call, and its buttons then run the completion directly,
  // without a drain.
  ASSERT_EQ(alerts_.size(), 1u);
  alerts_[0].onCancel();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::make_pair(false, std::optional<std::string>()));

  NSStringEMailValidation::interactiveEmailValidationWithCompletion("a@b", record);
  // The first alert is still stored, so the new one is at index 1.
  ASSERT_EQ(alerts_.size(), 2u);
  alerts_[1].onAction();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], std::make_pair(false, std::optional<std::string>("a@b")));

  // Without a completion nothing happens at all.
  NSStringEMailValidation::interactiveEmailValidationWithCompletion("a@b", nullptr);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(alerts_.size(), 2u);
}

// With no presenter nobody can answer, so the result equals a cancel. Without this completion the
// caller would wait for an answer that cannot come.
TEST_F(EMailAlertTest, WithoutAPresenterTheInteractiveCheckStillCompletes) {
  NSStringEMailValidation::setAlertPresenter(nullptr);
  int calls = 0;
  NSStringEMailValidation::interactiveEmailValidationWithCompletion(
      "a@b", [&](bool valid, const std::optional<std::string>& address) {
        ++calls;
        EXPECT_FALSE(valid);
        EXPECT_FALSE(address.has_value());
      });
  foundation::RunLoop::main().drain();
  EXPECT_EQ(calls, 1);
}

TEST(StringAddon, UrlSafeString) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"~", "%7E"},
      {"\u00e9", "%C3%A9"},
      {"Az09-_.", "Az09-_."},
      {":?#[]@!$&'()*+,;=\"<>%{}|\\^`", "%3A%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%22%3C%3E%25%7B%7D%7C%5C%5E%60"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NSStringAddon::urlSafeString(c.in), c.out) << c.in;
}

TEST(StringAddon, TextTests) {
  EXPECT_FALSE(NSStringAddon::containsRedableText("  \n \t"));
  EXPECT_FALSE(NSStringAddon::containsRedableText(""));
  // No-break space and line separator count as blank, so the check has to go beyond ASCII.
  EXPECT_FALSE(NSStringAddon::containsRedableText("\u00a0\u2028"));
  EXPECT_TRUE(NSStringAddon::containsRedableText("  x  "));

  // The empty text has no character that could break the rule, so it passes both onlyNumbers and
  // noNumbers.
  EXPECT_TRUE(NSStringAddon::onlyNumbers(""));
  EXPECT_TRUE(NSStringAddon::onlyNumbers("0123456789"));
  EXPECT_TRUE(NSStringAddon::onlyNumbers("\u0661\u0662"));  // Arabic-Indic digits
  EXPECT_FALSE(NSStringAddon::onlyNumbers("12a4"));
  EXPECT_FALSE(NSStringAddon::onlyNumbers(" 12"));

  EXPECT_TRUE(NSStringAddon::noNumbers("letters only"));
  EXPECT_TRUE(NSStringAddon::noNumbers(""));
  EXPECT_FALSE(NSStringAddon::noNumbers("abc1"));
  EXPECT_FALSE(NSStringAddon::noNumbers("abc\u0663"));

  // The pattern may match a part of the text: the five digits after "voucher " are enough.
  EXPECT_TRUE(NSStringAddon::matchesRegex("voucher 12345", "\\d{5}"));
  EXPECT_TRUE(NSStringAddon::matchesRegex("abc", "^a"));
  EXPECT_FALSE(NSStringAddon::matchesRegex("abc", "^b"));
  // A pattern that does not compile gives false and no exception.
  EXPECT_FALSE(NSStringAddon::matchesRegex("abc", "(unclosed"));

  EXPECT_TRUE(NSStringAddon::caseInsensitiveContainsText("Maria Meier", std::string("MEIER")));
  EXPECT_TRUE(NSStringAddon::caseInsensitiveContainsText("Stra\u00dfe", std::string("STRASSE")));
  // An empty search text finds nothing, unlike std::string::find, which would report position 0.
  EXPECT_FALSE(NSStringAddon::caseInsensitiveContainsText("Maria", std::string("")));
  EXPECT_FALSE(NSStringAddon::caseInsensitiveContainsText("Maria", std::nullopt));
  EXPECT_FALSE(NSStringAddon::caseInsensitiveContainsText("Maria", std::string("Mario")));
}

// 32 characters are split 8-4-4-4-12. The length must be exact: 31, 33 and the 36 of an already
// dashed text give nullopt.
TEST(StringAddon, UUIDWithDashes) {
  EXPECT_EQ(NSStringRedemption1::UUIDWithDashes("e621e1f8c36c495a93fc0c247a3e6e5f"),
            "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(NSStringRedemption1::UUIDWithDashes("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), std::nullopt);
  EXPECT_EQ(NSStringRedemption1::UUIDWithDashes("e621e1f8c36c495a93fc0c247a3e6e5"), std::nullopt);
  EXPECT_EQ(NSStringRedemption1::UUIDWithDashes("e621e1f8c36c495a93fc0c247a3e6e5f0"), std::nullopt);
  EXPECT_EQ(NSStringRedemption1::UUIDWithDashes(""), std::nullopt);
}

// Versions compare by their leading number and not as text: 9.3 is below 10.0, although "9" sorts
// after "1". The third part is left out, so "10.0.2" counts as 10.0 and does not reach 10.1.
TEST(DeviceVersion, LeadingNumberComparison) {
  const struct {
    const char* wanted;
    const char* system;
    bool atLeast;
  } cases[] = {
      {"9.3", "10.0.2", true}, {"10.1", "10.0.2", false}, {"10.0", "10.0.2", true},
      {"8.0", "7.1", false},   {"7.1", "7.1", true},      {"10.3", "10.3.1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UIDeviceRedemption::osMinorVersionIsAtLeast(c.wanted, c.system), c.atLeast) << c.wanted << " " << c.system;

  // Replaces the system version that the form with one argument compares against.
  UIDeviceRedemption::setSystemVersionProvider([] { return std::string("7.1"); });
  EXPECT_FALSE(UIDeviceRedemption::osMinorVersionIsAtLeast("8.0"));
  // Brings back the default provider, so 7.1 does not leak into later tests.
  UIDeviceRedemption::setSystemVersionProvider(nullptr);
  EXPECT_TRUE(UIDeviceRedemption::osMinorVersionIsAtLeast("8.0"));
}

}  // namespace
