#pragma once

#include <string>
#include <vector>

#include "scanner/capture/KXMetadataObject.h"
#include "scanner/capture/KXVideoFrame.h"

// Finds machine-readable codes in a frame with zxing-cpp. Stateless and safe on any thread.
class KXBarcodeDecoder {
 public:
  // Every type this decoder can find, in a fixed order.
  static const std::vector<std::string>& availableTypes();
  // The codes of the given types (unknown names are ignored; none asked finds nothing), in the
  // reader's order, with corners and bounds in frame pixels.
  static std::vector<KXMetadataObject> decode(const KXVideoFrame& frame, const std::vector<std::string>& types);
};
