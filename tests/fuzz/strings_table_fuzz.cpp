// Arbitrary bytes to the ".strings" table reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/StringsFile.h"

// Parses the input and, when a table comes back, reads the size of each key and value so that its
// entries are visited.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = foundation::StringsFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (table) {
    for (const auto& [key, value] : *table) (void)(key.size() + value.size());
  }
  return 0;
}
