#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

// Type names of machine-readable codes, as the platform names them.
inline constexpr const char* KXMetadataObjectTypeQRCode = "org.iso.QRCode";
inline constexpr const char* KXMetadataObjectTypeEAN13Code = "org.gs1.EAN-13";
inline constexpr const char* KXMetadataObjectTypeEAN8Code = "org.gs1.EAN-8";
inline constexpr const char* KXMetadataObjectTypeUPCECode = "org.gs1.UPC-E";
inline constexpr const char* KXMetadataObjectTypeCode128Code = "org.iso.Code128";
inline constexpr const char* KXMetadataObjectTypeCode39Code = "org.iso.Code39";
inline constexpr const char* KXMetadataObjectTypeCode93Code = "com.intermec.Code93";
inline constexpr const char* KXMetadataObjectTypeITF14Code = "org.gs1.ITF14";
inline constexpr const char* KXMetadataObjectTypePDF417Code = "org.iso.PDF417";
inline constexpr const char* KXMetadataObjectTypeAztecCode = "org.iso.Aztec";
inline constexpr const char* KXMetadataObjectTypeDataMatrixCode = "org.iso.DataMatrix";

// Something a capture output found in a frame. Machine-readable codes carry their text (none
// when it could not be read as text), their corners in order and their bounding box, in frame
// pixels as found, or in preview points once transformed by the preview layer.
struct KXMetadataObject {
  std::string type;
  bool machineReadableCode = true;
  std::optional<std::string> stringValue;
  std::vector<ui::Point> corners;
  ui::Rect bounds;
};
