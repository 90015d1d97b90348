// Arbitrary format texts (as a hostile translation would be) to the project's formatter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Source/shell/KVFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  (void)KVFormat::format(format);
  (void)KVFormat::format(format, {"text", 42, -7LL, 3.25, std::optional<std::string>()});
  return 0;
}
