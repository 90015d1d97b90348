/*
 * Draws barcodes into synthetic frames and checks what KXBarcodeDecoder::decode reads back from
 * them. The parameterized cases put one code in a frame and compare its type, text and place; the
 * plain tests cover several codes at once, the filter by type, frames with nothing to find, and
 * colour rows with padding. The decoder is called directly, without a device or session, so a
 * failure here points at decoding and not at capture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scanner/capture/KXBarcodeDecoder.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace {

using scannertest::CodeSpec;
using scannertest::frameWithCodes;
using ZXing::BarcodeFormat;

const std::vector<std::string> kScreenTypes = {KXMetadataObjectTypeQRCode, KXMetadataObjectTypeEAN13Code,
                                               KXMetadataObjectTypeCode128Code, KXMetadataObjectTypeCode39Code,
                                               KXMetadataObjectTypeEAN8Code};

struct DecodeCase {
  const char* name;
  CodeSpec code;
  std::string type;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class KXBarcodeDecoderCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KXBarcodeDecoderCases, FindsTheCodeWithItsTypeTextAndPlace) {
  const auto& c = GetParam();
  const auto found = KXBarcodeDecoder::decode(frameWithCodes({c.code}), kScreenTypes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, c.type);
  ASSERT_TRUE(found[0].stringValue.has_value());
  EXPECT_EQ(*found[0].stringValue, c.text);
  EXPECT_EQ(found[0].corners.size(), 4u);
  // The bounds hold the code's centre.
  const auto& b = found[0].bounds;
  // The horizontal check is exact, while the vertical one gives 2 pixels either way: for a centre
  // at y = 360 the top edge may lie as low as 362 and the bottom edge as high as 358. That leaves
  // room for bounds with hardly any height.
  EXPECT_LE(b.origin.x, c.code.centerX);
  EXPECT_GE(b.origin.x + b.size.width, c.code.centerX);
  EXPECT_LE(b.origin.y - 2, c.code.centerY);
  EXPECT_GE(b.origin.y + b.size.height + 2, c.code.centerY);
}

const char* kRedeemLink = "https://kolvane.example/redeem/QUJD/MTIz/777";

// EAN13WithoutCheckDigit passes 12 digits and expects 13. With weights 1 and 3 in turn,
// 000001234567 sums to 3 + 2 + 9 + 4 + 15 + 6 + 21 = 60, so the check digit is 0. Its leading zero
// also makes it a UPC-A number, yet it must be reported as EAN-13 with all 13 digits.
INSTANTIATE_TEST_SUITE_P(
    Codes, KXBarcodeDecoderCases,
    ::testing::Values(
        DecodeCase{"QR", {BarcodeFormat::QRCode, kRedeemLink}, KXMetadataObjectTypeQRCode, kRedeemLink},
        DecodeCase{"QRSmall", {BarcodeFormat::QRCode, kRedeemLink, 300, 200, 2}, KXMetadataObjectTypeQRCode, kRedeemLink},
        DecodeCase{"QRLarge", {BarcodeFormat::QRCode, kRedeemLink, 640, 360, 9}, KXMetadataObjectTypeQRCode, kRedeemLink},
        DecodeCase{"QRRotated30", {BarcodeFormat::QRCode, kRedeemLink, 640, 360, 4, 30}, KXMetadataObjectTypeQRCode,
                   kRedeemLink},
        DecodeCase{"QRUpsideDown", {BarcodeFormat::QRCode, kRedeemLink, 900, 400, 3, 180}, KXMetadataObjectTypeQRCode,
                   kRedeemLink},
        DecodeCase{"EAN13", {BarcodeFormat::EAN13, "4006381333931"}, KXMetadataObjectTypeEAN13Code, "4006381333931"},
        DecodeCase{"EAN13WithoutCheckDigit", {BarcodeFormat::EAN13, "000001234567", 640, 360, 3},
                   KXMetadataObjectTypeEAN13Code, "0000012345670"},
        DecodeCase{"EAN13Sideways", {BarcodeFormat::EAN13, "4006381333931", 640, 360, 3, 90},
                   KXMetadataObjectTypeEAN13Code, "4006381333931"},
        DecodeCase{"Code128", {BarcodeFormat::Code128, "VOUCHER-12345"}, KXMetadataObjectTypeCode128Code,
                   "VOUCHER-12345"},
        DecodeCase{"Code128Scaled", {BarcodeFormat::Code128, "AB12CD34", 640, 300, 2}, KXMetadataObjectTypeCode128Code,
                   "AB12CD34"},
        DecodeCase{"Code128Sideways", {BarcodeFormat::Code128, "VOUCHER-12345", 640, 360, 3, 270},
                   KXMetadataObjectTypeCode128Code, "VOUCHER-12345"},
        DecodeCase{"Code39", {BarcodeFormat::Code39, "KOLVANE42", 640, 360, 2}, KXMetadataObjectTypeCode39Code,
                   "KOLVANE42"},
        DecodeCase{"EAN8", {BarcodeFormat::EAN8, "96385074"}, KXMetadataObjectTypeEAN8Code, "96385074"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KXBarcodeDecoder, FindsEveryCodeOfAFrameButOnlyOfTheTypesAsked) {
  const auto frame = frameWithCodes({{BarcodeFormat::EAN8, "96385074", 320, 360, 4},
                                     {BarcodeFormat::QRCode, "second", 960, 360, 6}});
  // Sorted, so that the comparison does not depend on the order in which the decoder finds the
  // codes.
  auto texts = [](const std::vector<KXMetadataObject>& objects) {
    std::vector<std::string> found;
    for (const auto& object : objects) found.push_back(object.stringValue.value_or(""));
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(texts(KXBarcodeDecoder::decode(frame, kScreenTypes)), (std::vector<std::string>{"96385074", "second"}));
  const auto onlyQR = KXBarcodeDecoder::decode(frame, {KXMetadataObjectTypeQRCode});
  ASSERT_EQ(onlyQR.size(), 1u);
  EXPECT_EQ(onlyQR[0].type, KXMetadataObjectTypeQRCode);
  // An empty list must mean no types. ZXing itself takes an empty set of formats as any format, so
  // passing the list straight through would find both codes here, and likewise for a list of
  // unknown names.
  EXPECT_TRUE(KXBarcodeDecoder::decode(frame, {}).empty());
  EXPECT_TRUE(KXBarcodeDecoder::decode(frame, {"no.such.type"}).empty());
}

TEST(KXBarcodeDecoder, AnEmptyFrameOrOneWithoutCodesFindsNothing) {
  EXPECT_TRUE(KXBarcodeDecoder::decode(KXVideoFrame{}, kScreenTypes).empty());
  EXPECT_TRUE(KXBarcodeDecoder::decode(frameWithCodes({}), kScreenTypes).empty());
}

TEST(KXBarcodeDecoder, ReadsColourFramesWithRowPadding) {
  // An RGB frame whose rows are longer than its pixels, as a camera's often are.
  const auto gray = frameWithCodes({{BarcodeFormat::QRCode, "padded", 200, 150, 3}}, 400, 300);
  // 1200 bytes of pixels and 16 of padding make a row of 1216 bytes. A reader that took rows as
  // 1200 bytes would start each one 16 bytes, over 5 pixels, further off than the last, and the
  // code would be sheared beyond reading.
  const int stride = 400 * 3 + 16;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(stride) * 300, 0x7f);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      // The gray value goes into all three channels, so the colour frame has the same contrast as
      // the gray one.
      for (int c = 0; c < 3; ++c) rgb[static_cast<std::size_t>(y) * stride + x * 3 + c] = gray.row(y)[x];
    }
  }
  const auto found =
      KXBarcodeDecoder::decode(KXVideoFrame::make(400, 300, KXPixelFormat::RGB, std::move(rgb), stride), kScreenTypes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].stringValue, "padded");
}

}  // namespace
