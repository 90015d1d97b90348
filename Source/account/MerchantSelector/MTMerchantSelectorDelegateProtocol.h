#pragma once

#include <memory>
#include <string>

class MTAbstractError;

// Told which merchant the user chose, or that the selection ended without one.
class MTMerchantSelectorDelegateProtocol {
 public:
  virtual ~MTMerchantSelectorDelegateProtocol() = default;
  virtual void didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) = 0;
  virtual void merchantSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>& error) = 0;
};
