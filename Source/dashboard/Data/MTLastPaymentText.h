#pragma once

#include <optional>
#include <string>

// The line under the last payment's amount, on the phone's card and the tablet's tile. Only a
// payment that the payments list calls processed reads as paid (the caller's "paid on" format);
// any other status is named in the list's own word, beside the date; an unknown status shows
// the date alone, claiming nothing.
class MTLastPaymentText {
 public:
  static std::string titleForStatus(const std::optional<std::string>& status, const std::string& dateText,
                                    const std::string& paidOnFormatKey);
};
