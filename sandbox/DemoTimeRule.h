#pragma once

#include <cstdint>

namespace sandbox {

// A time of the demo data kept as its rule, for an index that reads the data once and answers
// later: what it counts from (the real clock, the demo clock's anchor, or nothing for an absolute
// time) and the offset in seconds.
struct DemoTimeRule {
  enum class Base { Now, Anchor, Absolute };
  Base base = Base::Absolute;
  std::int64_t offset = 0;

  std::int64_t at(std::int64_t now, std::int64_t anchor) const {
    return offset + (base == Base::Now ? now : base == Base::Anchor ? anchor : 0);
  }
  bool operator==(const DemoTimeRule&) const = default;
};

}  // namespace sandbox
