#pragma once

#include <optional>
#include <string>

namespace ui {

// The type of a user activity that continues a web page in the application (a universal link).
inline constexpr char kUserActivityTypeBrowsingWeb[] = "NSUserActivityTypeBrowsingWeb";

// A user activity handed to the application, such as a universal link.
struct UserActivity {
  std::string activityType;
  std::optional<std::string> webpageURL;
};

}  // namespace ui
