#pragma once

#include <memory>
#include <vector>

class KVCountry;

// What the country selector's interactor asks of its data manager.
class MTCountrySelectorDataManagerInputProtocol {
 public:
  virtual ~MTCountrySelectorDataManagerInputProtocol() = default;
  // Every country of the store.
  virtual std::vector<std::shared_ptr<KVCountry>> countries() = 0;
  // The configuration's application country; on the first call in the process, without one,
  // the country the carrier's code names. Null without either.
  virtual std::shared_ptr<KVCountry> appCountry() = 0;
};
