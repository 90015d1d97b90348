#pragma once

#include <memory>
#include <optional>
#include <string>

class MTAbstractError;

// Told which place the user chose (none: the merchant has no place), or that the selection ended
// without one.
class MTPlaceSelectorDelegateProtocol {
 public:
  virtual ~MTPlaceSelectorDelegateProtocol() = default;
  virtual void didSelectPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) = 0;
  virtual void placeSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>& error) = 0;
};
