#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class PercentEncoding {
 public:
  // Percent-encodes every UTF-8 byte outside A–Z a–z 0–9 "-" "_" "." (upper-case hex; "~" is
  // encoded too, as the application's URL-safe strings always did).
  static std::string encodeComponent(std::string_view text);
  // Decodes "%XX" escapes; nothing for a malformed escape. "+" stays "+" unless
  // `plusAsSpace` (form bodies).
  static std::optional<std::string> decode(std::string_view text, bool plusAsSpace = false);
};

}  // namespace foundation
