#pragma once

#include <string>

#include "Source/tracking/SXBaseTracker.h"

// The Spoorix names of the un-pause flow; the presenter sends each click with a widget and a
// content of these.
class UnpauseTracker : public SXBaseTracker<UnpauseTracker> {
 public:
  static constexpr const char* SXMainScreen = "unpause_modal";

  const std::string SXWidgetBanner = "unpause_banner";
  const std::string SXContentBannerClick = "unpause_banner";
  const std::string SXWidgetAction = "unpause_actions";
  const std::string SXContentNotNowClick = "unpause_not_now";
  const std::string SXContentUnpauseClick = "unpause_unpause";
  const std::string SXWidgetConfirmation = "unpause_confirmation";
  const std::string SXContentConfirmationCancelClick = "unpause_cancel";
  const std::string SXContentConfirmationUnpauseClick = "unpause_unpause";
  const std::string SXWidgetDeclination = "unpause_declination";
  const std::string SXContentNotReadyClick = "unpause_not_ready";
  const std::string SXContentDontWantClick = "unpause_not_want";
};
