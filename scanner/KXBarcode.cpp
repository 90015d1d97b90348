/*
 * Turns a metadata object that carries text into a barcode with its type, text and bounds, plus
 * two outlines, one through the corners and one around the bounds.
 */
#include "scanner/KXBarcode.h"

#include "platform/foundation/Log.h"

std::shared_ptr<KXBarcode> KXBarcode::processMetadataObject(const KXMetadataObject& object) {
  if (!object.stringValue) return nullptr;
  auto barcode = std::make_shared<KXBarcode>();
  barcode->metadataObject_ = object;
  barcode->barcodeType_ = object.type;
  barcode->barcodeData_ = *object.stringValue;
  for (std::size_t i = 0; i < object.corners.size(); ++i) {
    if (i == 0) {
      barcode->cornersPath_.moveTo(object.corners[i]);
    } else {
      barcode->cornersPath_.lineTo(object.corners[i]);
    }
  }
  // Without corners the path stays empty, as there is nothing to close.
  if (!object.corners.empty()) barcode->cornersPath_.close();
  barcode->boundingBoxPath_ = ui::Path::rect(object.bounds);
  barcode->bounds_ = object.bounds;
  return barcode;
}

void KXBarcode::printBarcodeData() const {
  foundation::Log::info("Barcode of type: ", metadataObject_.type, " and data: ", barcodeData_);
}
