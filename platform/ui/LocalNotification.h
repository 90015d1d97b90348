#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace ui {

// A local notification as the application receives it (tapped, or delivered while running).
struct LocalNotification {
  std::optional<std::string> alertBody;
  std::optional<std::string> soundName;
  foundation::Json userInfo = foundation::Json::object();
};

}  // namespace ui
