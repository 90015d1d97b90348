#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Source/shell/KVCurrencyAmount.h"
#include "TempResources.h"
#include "platform/foundation/Locale.h"

namespace {

constexpr const char* kDefaults =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>CurrencyMap</key><dict>"
    "<key>USD</key><string>$#,##0.00</string>"
    "<key>EUR</key><string>#,##0.00 \u20AC</string>"
    "<key>EUR_IT</key><string>\u20AC #,##0.00</string>"
    "<key>JPY</key><string>\u00A5#,##0.00</string>"
    "</dict></dict></plist>\n";

class KVCurrencyAmountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_.write("UserDefaults.plist", kDefaults);
    KVCurrencyAmount::resetForTesting();
    foundation::Locale::setCurrent("en_US");
  }
  void TearDown() override {
    KVCurrencyAmount::setApplicationCountryProvider(nullptr);
    KVCurrencyAmount::resetForTesting();
    foundation::Locale::setCurrent(std::nullopt);
  }
  TempResources resources_;
};

TEST_F(KVCurrencyAmountTest, PatternLookupFallsBackFromCountryToCodeToUSD) {
  const struct {
    const char* code;
    const char* country;
    const char* pattern;
  } cases[] = {
      {"EUR", "IT", "\u20AC #,##0.00"},  // its own entry
      {"EUR", "DE", "#,##0.00 \u20AC"},  // the currency's
      {"EUR", "", "#,##0.00 \u20AC"},
      {"GBP", "UK", "$#,##0.00"},        // unknown currency: "USD"
      {"USD", "IT", "$#,##0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KVCurrencyAmount::currencyFormatForCode(c.code, c.country), c.pattern) << c.code << "_" << c.country;
}

TEST_F(KVCurrencyAmountTest, CentsToText) {
  const struct {
    const char* code;
    const char* country;
    long long amount;
    bool trim;
    const char* expected;
  } cases[] = {
      {"USD", "US", 1999, true, "$19.99"},
      {"USD", "US", 2000, true, "$20"},
      {"USD", "US", 2000, false, "$20.00"},
      {"USD", "US", -1000, true, "-$10"},
      {"USD", "US", -1050, true, "-$10.50"},
      {"USD", "US", 0, true, "$0"},
      {"USD", "US", 5, true, "$0.05"},
      {"USD", "US", 123456789, true, "$1,234,567.89"},
      {"EUR", "IT", 1250, true, "\u20AC 12.50"},
      {"GBP", "UK", 100, false, "$1.00"},
      // Yen have no minor unit: the amount is the value, and only 0 counts as whole.
      {"JPY", "JP", 1500, true, "\u00A51,500.00"},
      {"JPY", "JP", 0, true, "\u00A50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KVCurrencyAmount::formattedCurrency(c.code, c.country, c.amount, c.trim), c.expected)
        << c.code << " " << c.amount;
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("USD", "US", 2000), "$20");
}

TEST_F(KVCurrencyAmountTest, SeparatorsComeFromTheDeviceLocale) {
  foundation::Locale::setCurrent("de_DE");
  KVCurrencyAmount::currencyFormatter() = foundation::NumberFormatter();
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", "DE", 123456, true), "1.234,56 \u20AC");
  foundation::Locale::setCurrent("en_US");
  KVCurrencyAmount::currencyFormatter() = foundation::NumberFormatter();
}

TEST_F(KVCurrencyAmountTest, ApplicationCountryFromTheProvider) {
  // Before login there is no country: the code alone, then "USD".
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1250.0), "12.50 \u20AC");
  KVCurrencyAmount::setApplicationCountryProvider([] { return std::optional<std::string>(); });
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1250.0, false), "12.50 \u20AC");
  KVCurrencyAmount::setApplicationCountryProvider([] { return std::optional<std::string>("IT"); });
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1250.0), "\u20AC 12.50");
  // The number's integer value.
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1200.9), "\u20AC 12");
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1200.9, false), "\u20AC 12.00");
}

TEST_F(KVCurrencyAmountTest, MissingDefaultsFileStillFormatsMoney) {
  TempResources empty;  // no "UserDefaults" resource
  KVCurrencyAmount::resetForTesting();
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("USD", "US", 1999, true), "$19.99");
}

}  // namespace
