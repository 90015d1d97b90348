/*
 * Filters the library's diagnostic lines by one process-wide flag and turns optional values into
 * text for them. The flag is atomic so that threads can read and set it at once; relaxed order is
 * enough because it guards no other data.
 */
#include "metrics/KXMetricsDebug.h"

#include <atomic>

#include "platform/foundation/Log.h"

namespace {
std::atomic<bool> gDebugEnabled{false};
}

bool KXMetricsDebug::isEnabled() { return gDebugEnabled.load(std::memory_order_relaxed); }

void KXMetricsDebug::setEnabled(bool enabled) { gDebugEnabled.store(enabled, std::memory_order_relaxed); }

void KXMetricsDebug::log(std::string_view line) {
  if (isEnabled()) foundation::Log::write(foundation::LogLevel::Info, line);
}

void KXMetricsDebug::always(std::string_view line) {
  foundation::Log::write(foundation::LogLevel::Info, line);
}

std::string KXMetricsDebug::text(const std::optional<std::string>& value) {
  return value ? *value : std::string("(null)");
}

std::string KXMetricsDebug::text(const std::optional<foundation::Json>& value) {
  if (!value || value->is_null()) return "(null)";
  // Taken out as plain text, since dump() would put quotes round it.
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}
