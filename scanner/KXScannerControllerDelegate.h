/*
 * Takes the barcodes a scanner reads, one per call, together with the scanner that read them.
 */
#pragma once

#include <memory>

class KXBarcode;
class KXScannerController;

class KXScannerControllerDelegate {
 public:
  virtual ~KXScannerControllerDelegate() = default;
  // Always on the main queue.
  virtual void scannerController(KXScannerController& scanner, const std::shared_ptr<KXBarcode>& barcode) = 0;
};
