#pragma once

#include <optional>
#include <string>

#include "Source/notifications/PushManager.h"

// One review channel ("REVIEW_HAPPY", "REVIEW_NEUTRAL" or "REVIEW_SAD"): the default local
// notification and banner with the channel's text; a tap opens the reviews list on the
// channel's segment.
class UgcPushManager : public PushManager {
 public:
  static constexpr const char* kPushName = "ugc_push";

  std::string sxPushName() const override { return kPushName; }
  bool handleNotificationTap(const std::string& channel) override;
  std::optional<std::string> notificationText(const std::string& channel) override;
  std::string notificationImageName(const std::string&) override { return "ic_comments"; }

  // 1 positive for the happy channel, 2 negative for the sad one, else 0 all.
  static int initialSegmentForChannel(const std::string& channel);
};
