#include "scanner/capture/KXBarcodeDecoder.h"

#include <exception>
#include <algorithm>
#include <array>
#include <utility>

// Text as UTF-8 std::string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

struct Mapping {
  ZXing::BarcodeFormat format;
  const char* type;
};

// UPC-A is read as EAN-13 with a leading zero, as the platform reports it. A plain array: the
// capture thread may still decode a frame while the process's statics are destroyed.
const std::array<Mapping, 12>& mappings() {
  static const std::array<Mapping, 12> table = {{
      {ZXing::BarcodeFormat::QRCode, KXMetadataObjectTypeQRCode},
      {ZXing::BarcodeFormat::EAN13, KXMetadataObjectTypeEAN13Code},
      {ZXing::BarcodeFormat::UPCA, KXMetadataObjectTypeEAN13Code},
      {ZXing::BarcodeFormat::EAN8, KXMetadataObjectTypeEAN8Code},
      {ZXing::BarcodeFormat::UPCE, KXMetadataObjectTypeUPCECode},
      {ZXing::BarcodeFormat::Code128, KXMetadataObjectTypeCode128Code},
      {ZXing::BarcodeFormat::Code39, KXMetadataObjectTypeCode39Code},
      {ZXing::BarcodeFormat::Code93, KXMetadataObjectTypeCode93Code},
      {ZXing::BarcodeFormat::ITF, KXMetadataObjectTypeITF14Code},
      {ZXing::BarcodeFormat::PDF417, KXMetadataObjectTypePDF417Code},
      {ZXing::BarcodeFormat::Aztec, KXMetadataObjectTypeAztecCode},
      {ZXing::BarcodeFormat::DataMatrix, KXMetadataObjectTypeDataMatrixCode},
  }};
  return table;
}

ZXing::ImageFormat imageFormat(KXPixelFormat format) {
  switch (format) {
    case KXPixelFormat::Luminance: return ZXing::ImageFormat::Lum;
    case KXPixelFormat::RGB: return ZXing::ImageFormat::RGB;
    case KXPixelFormat::RGBA: return ZXing::ImageFormat::RGBX;
  }
  return ZXing::ImageFormat::Lum;
}

}  // namespace

const std::vector<std::string>& KXBarcodeDecoder::availableTypes() {
  static const std::vector<std::string> types = [] {
    std::vector<std::string> names;
    for (const auto& mapping : mappings()) {
      if (std::find(names.begin(), names.end(), mapping.type) == names.end()) names.emplace_back(mapping.type);
    }
    return names;
  }();
  return types;
}

std::vector<KXMetadataObject> KXBarcodeDecoder::decode(const KXVideoFrame& frame, const std::vector<std::string>& types) {
  std::vector<KXMetadataObject> found;
  if (frame.empty()) return found;
  ZXing::BarcodeFormats formats;
  for (const auto& mapping : mappings()) {
    if (std::find(types.begin(), types.end(), mapping.type) != types.end()) formats |= mapping.format;
  }
  if (formats.empty()) return found;
  ZXing::DecodeHints hints;
  // No downscaled pass: the library as packaged asserts (and aborts) when it merges the linear
  // codes found at two scales. Camera frames are small enough to read at full size.
  hints.setFormats(formats).setTryHarder(true).setTryRotate(true).setTryDownscale(false);
  const ZXing::ImageView image(frame.pixels->data(), frame.width, frame.height, imageFormat(frame.format),
                               frame.stride, frame.bytesPerPixel());
  decltype(ZXing::ReadBarcodes(image, hints)) results;
  try {
    results = ZXing::ReadBarcodes(image, hints);
  } catch (const std::exception&) {
    // The library throws on some frames it cannot make sense of (a region outside its matrix): a
    // frame without a code, not a reason to end the application.
    return found;
  }
  for (const auto& result : results) {
    if (!result.isValid()) continue;
    KXMetadataObject object;
    const auto mapping = std::find_if(mappings().begin(), mappings().end(),
                                      [&](const Mapping& m) { return m.format == result.format(); });
    if (mapping == mappings().end()) continue;
    object.type = mapping->type;
    std::string text = result.text();
    if (result.format() == ZXing::BarcodeFormat::UPCA) text = "0" + text;
    if (!text.empty()) object.stringValue = std::move(text);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& corner : result.position()) {
      const ui::Point point{static_cast<double>(corner.x), static_cast<double>(corner.y)};
      object.corners.push_back(point);
      minX = first ? point.x : std::min(minX, point.x);
      minY = first ? point.y : std::min(minY, point.y);
      maxX = first ? point.x : std::max(maxX, point.x);
      maxY = first ? point.y : std::max(maxY, point.y);
      first = false;
    }
    object.bounds = ui::Rect(minX, minY, maxX - minX, maxY - minY);
    found.push_back(std::move(object));
  }
  return found;
}
