#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/growth/CapIncrease/CapIncreaseOptionDO.h"

// One deal's cap increase: what the cap screen and the result screen show and what the update
// sends. The list is fixed; its rows are shared objects whose status the update changes.
class CapIncreaseDO {
 public:
  using Options = std::vector<std::shared_ptr<CapIncreaseOptionDO>>;

  CapIncreaseDO(std::string identifier, std::string title, std::int64_t cap, std::int64_t percentIncrease,
                std::int64_t unitsIncrease, Options options)
      : identifier_(std::move(identifier)),
        title_(std::move(title)),
        options_(std::move(options)),
        cap_(cap),
        percentIncrease_(percentIncrease),
        unitsIncrease_(unitsIncrease) {}

  const std::string& identifier() const { return identifier_; }
  const std::string& title() const { return title_; }
  const Options& options() const { return options_; }
  std::int64_t cap() const { return cap_; }
  std::int64_t percentIncrease() const { return percentIncrease_; }
  std::int64_t unitsIncrease() const { return unitsIncrease_; }

 private:
  std::string identifier_;
  std::string title_;
  Options options_;
  std::int64_t cap_;
  std::int64_t percentIncrease_;
  std::int64_t unitsIncrease_;
};
