/*
 * Checks how scanned text from QR, EAN-13 and Code 128 symbols is turned into redemption codes or
 * refused. The QR parser returns a list, where an empty list means refusal, and the other two
 * return an optional. Tables fix the results for chosen inputs, and a sweep over raw bytes then
 * checks the QR and EAN-13 results against isAcceptableCode. The parsers are called as static
 * functions, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/NSStringKolvaneCode.h"

namespace {

using Codes = std::vector<std::string>;

struct QRCase {
  const char* name;
  // A std::string and not a C string, because one case holds a NUL byte, where a C string would
  // end.
  std::string text;
  // A link without a code is not a refusal: it gives one empty string, {""}, as does empty text.
  Codes codes;  // empty: refused
};

class QRCodeParsingTest : public ::testing::TestWithParam<QRCase> {};

// Without a "/redeem/" marker the whole text is the single code. After the first marker, segments
// one and two are decoded from Base64 and the third is kept as written, so x/redeem/QUJDRA==/MTI=
// gives "ABCD" and "12". One bad segment refuses the whole link: wyg= decodes to the bytes C3 28,
// which is not valid UTF-8.
TEST_P(QRCodeParsingTest, GivesTheCodesOfTheLinkOrRefuses) {
  const QRCase& c = GetParam();
  EXPECT_EQ(NSStringKolvaneCode::codesForQRCode(c.text), c.codes);
}

// "QUJD" is ABC, "MTIz" is 123 in Base64.
INSTANTIATE_TEST_SUITE_P(
    Table, QRCodeParsingTest,
    ::testing::Values(
        QRCase{"BareCode", "ABC123", {"ABC123"}},
        QRCase{"BareCodeWithSpaces", "LH7K 2P9Q", {"LH7K 2P9Q"}},
        QRCase{"BareUnicodeCode", "caf\xC3\xA9-42", {"caf\xC3\xA9-42"}},
        QRCase{"EmptyText", "", {""}},
        QRCase{"EndsWithRedeem", "https://kolvane.example/redeem/", {""}},
        QRCase{"MainCodeOnly", "https://kolvane.example/redeem/QUJD", {"ABC"}},
        QRCase{"MainAndCustomerCode", "https://kolvane.example/redeem/QUJD/MTIz", {"ABC", "123"}},
        QRCase{"WithDeal", "https://kolvane.example/redeem/QUJD/MTIz/777", {"ABC", "123", "777"}},
        QRCase{"FourthSegmentIgnored", "https://kolvane.example/redeem/QUJD/MTIz/777/extra", {"ABC", "123", "777"}},
        QRCase{"TrailingSlashGivesEmptyCustomerCode", "x/redeem/QUJD/", {"ABC", ""}},
        QRCase{"EmptySegmentsCount", "x/redeem///9", {"", "", "9"}},
        QRCase{"PaddingIgnored", "x/redeem/QUJDRA==/MTI=", {"ABCD", "12"}},
        QRCase{"FirstMarkerDecides", "x/redeem/QUJD/MTIz/redeem/QUJD", {"ABC", "123", "redeem"}},
        QRCase{"MarkerIsCaseSensitive", "x/REDEEM/QUJD", {"x/REDEEM/QUJD"}},
        QRCase{"DealKeptAsWritten", "x/redeem/QUJD/MTIz/a%2Fb", {"ABC", "123", "a%2Fb"}},
        // Refused: nothing is validated.
        QRCase{"ControlCharacterInBareCode", "ABC\n123", {}},
        QRCase{"NulInBareCode", std::string("AB\0C", 4), {}},
        QRCase{"DeleteInBareCode", "AB\x7F", {}},
        QRCase{"C1ControlInBareCode", "AB\xC2\x85", {}},
        QRCase{"InvalidUtf8BareCode", "AB\xFF\xFE", {}},
        QRCase{"OverlongUtf8", "\xC0\xAF", {}},
        QRCase{"EncodedSurrogate", "\xED\xA0\x80", {}},
        QRCase{"TruncatedUtf8", "AB\xE2\x82", {}},
        QRCase{"SegmentNotAscii", "x/redeem/QUJD\xC3\xA9/MTIz", {}},
        QRCase{"SegmentDecodesToInvalidUtf8", "x/redeem/wyg=", {}},
        QRCase{"SegmentDecodesToNul", "x/redeem/AA==", {}},
        QRCase{"CustomerCodeDecodesToLineBreak", "x/redeem/QUJD/Cg==", {}},
        QRCase{"DealWithControlCharacter", "x/redeem/QUJD/MTIz/7\t7", {}},
        QRCase{"DealNotUtf8", "x/redeem/QUJD/MTIz/\xFF", {}}),
    [](const ::testing::TestParamInfo<QRCase>& info) { return std::string(info.param.name); });

// The last character is dropped as a whole UTF-8 character, then leading zeros go, but one digit
// stays: 0001234567895 becomes 000123456789 and then 123456789, while thirteen zeros give "0". The
// length is not enforced. Control characters and broken UTF-8 are refused even in the check
// digit's place, as "12\n" shows.
TEST(EAN13CodeParsingTest, DropsTheCheckDigitAndLeadingZeros) {
  struct Case {
    std::string text;
    // No value means refused; empty text is accepted and comes back empty.
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"0001234567895", "123456789"},
      {"0000000000017", "1"},
      {"4006381333931", "400638133393"},
      {"0000000000000", "0"},
      {"12", "1"},
      {"7", "7"},
      {"", ""},
      // One character comes back as it is, unless it is a control character.
      {"\xC3\xA9", "\xC3\xA9"},
      {"\x01", std::nullopt},
      // The check digit may be anything; the rest must be digits.
      {"123X", "123"},
      {"12\xC3\xA9", "12"},
      {"12A4", std::nullopt},
      {" 123", std::nullopt},
      {"-123", std::nullopt},
      {"12\n", std::nullopt},
      {"12\xFF", std::nullopt},
      // More digits than any machine number holds lose none of them.
      {"000123456789012345678901234567890123456789", "12345678901234567890123456789012345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NSStringKolvaneCode::codeForEAN13(c.text), c.code);
  }
}

TEST(Code128CodeParsingTest, TakesTheTextAsItIsUnlessItIsNoCleanCode) {
  EXPECT_EQ(NSStringKolvaneCode::codeForCode128("BDB-1001-REDM"), "BDB-1001-REDM");
  // Links are not taken apart here: text that the QR parser would decode to "ABC" stays whole.
  EXPECT_EQ(NSStringKolvaneCode::codeForCode128("x/redeem/QUJD"), "x/redeem/QUJD");
  EXPECT_EQ(NSStringKolvaneCode::codeForCode128(""), "");
  // The literal is split because a hex escape takes in every hex digit after it, so "\x1D01" would
  // be read as one oversized escape.
  EXPECT_EQ(NSStringKolvaneCode::codeForCode128("AB\x1D" "01"), std::nullopt);
  // 0x80 is a UTF-8 continuation byte with nothing before it to continue.
  EXPECT_EQ(NSStringKolvaneCode::codeForCode128("AB\x80"), std::nullopt);
}

TEST(CodeParsingTest, ArbitraryBytesNeverCrashAndNeverGiveAControlCharacter) {
  // Every single byte and every pair of bytes behind each of the three positions of a link.
  std::vector<std::string> prefixes = {"", "x/redeem/", "x/redeem/QUJD/", "x/redeem/QUJD/MTIz/"};
  for (const auto& prefix : prefixes) {
    for (int a = 0; a < 256; ++a) {
      // Steps of 17 run from 0 to 255 in 16 values, so each prefix gets 256 × 16 = 4096 texts that
      // still include both extremes.
      for (int b = 0; b < 256; b += 17) {
        // Appending single chars keeps a NUL byte in the text.
        const std::string text = prefix + static_cast<char>(a) + static_cast<char>(b);
        // A refused text gives an empty list and passes without a check; only codes that are
        // handed out must be acceptable.
        for (const auto& code : NSStringKolvaneCode::codesForQRCode(text)) {
          EXPECT_TRUE(NSStringKolvaneCode::isAcceptableCode(code));
        }
        if (auto code = NSStringKolvaneCode::codeForEAN13(text)) {
          EXPECT_TRUE(NSStringKolvaneCode::isAcceptableCode(*code));
        }
      }
    }
  }
}

}  // namespace
