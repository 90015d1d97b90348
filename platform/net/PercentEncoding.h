#pragma once

#include <string>
#include <string_view>

namespace net {

// Percent-encodes every UTF-8 byte outside the RFC 3986 unreserved characters
// (A–Z a–z 0–9 "-" "." "_" "~"), upper-case hex. Safe for a path component, a query key or a
// query value: nothing in the result can end or split one.
std::string percentEncodeUnreserved(std::string_view text);

}  // namespace net
