#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

// Diagnostics of the tracking library: "KXSpoorix -> " lines, written only while the library's
// debug flag is on, and the few lines the library always writes.
class KXMetricsDebug {
 public:
  static bool isEnabled();
  static void setEnabled(bool enabled);
  // Written only while debug is on; `line` begins with "KXSpoorix -> ".
  static void log(std::string_view line);
  // Written whatever the debug flag.
  static void always(std::string_view line);
  // How a value reads inside a line: the text itself, "(null)" for nothing.
  static std::string text(const std::optional<std::string>& value);
  static std::string text(const std::optional<foundation::Json>& value);
};
