#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"
#include "scanner/capture/KXMetadataObject.h"

// A code the scanner read, in preview coordinates.
class KXBarcode {
 public:
  // A barcode of the object; none when the object has no text.
  static std::shared_ptr<KXBarcode> processMetadataObject(const KXMetadataObject& object);

  const KXMetadataObject& metadataObject() const { return metadataObject_; }
  const std::string& getBarcodeType() const { return barcodeType_; }
  const std::string& getBarcodeData() const { return barcodeData_; }
  ui::Rect getBounds() const { return bounds_; }
  // A closed path through the corners in their order.
  const ui::Path& cornersPath() const { return cornersPath_; }
  const ui::Path& boundingBoxPath() const { return boundingBoxPath_; }
  void printBarcodeData() const;

 private:
  KXMetadataObject metadataObject_;
  std::string barcodeType_;
  std::string barcodeData_;
  ui::Path cornersPath_;
  ui::Path boundingBoxPath_;
  ui::Rect bounds_;
};
