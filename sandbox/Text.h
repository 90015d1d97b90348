#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// Percent-decoding of a path component ('+' stays) or of a query/form part ('+' is a space).
std::string percentDecode(std::string_view text, bool plusIsSpace);
// Percent-encoding with only the RFC 3986 unreserved characters left as they are.
std::string percentEncode(std::string_view text);
// "a=1&b=2" into decoded pairs, in order.
std::vector<std::pair<std::string, std::string>> parseFormText(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// ASCII letters lowered; other bytes as they are.
std::string lowered(std::string text);

}  // namespace sandbox
