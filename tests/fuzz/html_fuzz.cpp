// Arbitrary outside HTML to the styled-text reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Source/shell/NSStringRedemption.h"

// Reads the input as HTML and aborts on an empty run or a point size outside the range above 0 up
// to 1000; refused input passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = NSStringRedemption::htmlWithFont(std::string_view(reinterpret_cast<const char*>(data), size),
                                               "OpenSans", 14.0);
  if (!text) return 0;
  for (const auto& run : text->runs()) {
    // The negated comparison also catches NaN, which `<= 0` would let through.
    if (run.text.empty() || !(run.style.pointSize > 0) || run.style.pointSize > 1000) std::abort();
  }
  return 0;
}
