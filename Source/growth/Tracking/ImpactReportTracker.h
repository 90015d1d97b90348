#pragma once

#include <string>

// What the impact report reports: the period chosen and the help opened, to analytics
// (category "IMPACT_REPORT") and to Spoorix (widget "impact_report").
class ImpactReportTracker {
 public:
  static constexpr const char* GCategory = "IMPACT_REPORT";
  static constexpr const char* SXScreenName = "impact_report";

  void trackChangeToMonth() const { trackTimeFrame("30"); }
  void trackChangeToWeek() const { trackTimeFrame("7"); }
  void trackChangeToDay() const { trackTimeFrame("1"); }
  void trackViewsToolTip() const { trackToolTip("views_for_platforms"); }
  void trackClicksToolTip() const { trackToolTip("clicks_for_channels"); }

 private:
  static void trackTimeFrame(const std::string& label);
  static void trackToolTip(const std::string& label);
};
