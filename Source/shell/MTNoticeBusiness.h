#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The business a notice is for: the merchant logged in when it came, within one stretch of the
// session. A sign-out or a change of business ends the stretch, so a notice of the business
// before is neither shown nor opened after it, also when the same merchant comes back. Main
// thread.
class MTNoticeBusiness {
 public:
  static MTNoticeBusiness current();
  bool isCurrent() const;
  // No sign-out or change of business since this one was taken (whoever is logged in now).
  bool stretchGoesOn() const;
  // Called before anyone hears of a sign-out or a change of business (MTNotificationManager).
  static void endStretch();

 private:
  std::optional<std::string> merchant_;
  std::uint64_t stretch_ = 0;
};
