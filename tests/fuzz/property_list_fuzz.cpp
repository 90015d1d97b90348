// Arbitrary bytes to the property-list reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"

// Parses the input and writes an accepted value out as compact JSON, so that the serializer meets
// whatever the parser lets in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = foundation::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (value) (void)foundation::compactJson(*value);
  return 0;
}
