#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Date.h"

namespace net {

// The time an HTTP-date names, in the preferred form (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37
// GMT"): exactly that layout, English names, GMT. Nothing for any other text (the obsolete forms,
// a weekday that is not the date's, a date the calendar does not have): a time read wrongly is
// worse than none.
std::optional<foundation::Date> parseHTTPDate(std::string_view text);

}  // namespace net
