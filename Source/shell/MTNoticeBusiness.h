#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The business a notice is for: the merchant logged in when it came, within one stretch of the
// session. The merchant's confirming a log-out or another business ends the stretch (and the
// sign-out or the change ends it again when it is announced), so a notice of the business before
// is neither shown nor opened after that, also when the same merchant comes back. Main thread.
class MTNoticeBusiness {
 public:
  static MTNoticeBusiness current();
  bool isCurrent() const;
  // No sign-out or change of business since this one was taken (whoever is logged in now).
  bool stretchGoesOn() const;
  // Called when the merchant confirms leaving the business and before anyone hears of a sign-out
  // or a change of business (MTNotificationManager).
  static void endStretch();

 private:
  std::optional<std::string> merchant_;
  std::uint64_t stretch_ = 0;
};
