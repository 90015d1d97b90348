/*
 * Carries one deal's values from whoever builds it to the screen that shows it. The facts are set
 * once by the constructor and have no setters, while the two display texts start as placeholders
 * and can be replaced later.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/deals/Common/DealHelpers.h"
#include "Source/deals/DealDetail/DealDetailOptionDO.h"
#include "platform/foundation/Date.h"

// One deal on the deal detail: its header, whether the cap and impact report buttons are
// offered, its options (by title; none for a deal shown from the store), and two texts the
// presenter fills.
class DealDetailDO {
 public:
  // Strings and options are taken by value and moved in, so a caller can hand over its own without
  // a copy. Members are initialised in the order of their declaration below, which this list
  // follows.
  DealDetailDO(DealDisplayStatus status, std::string title, std::string market,
               std::optional<foundation::Date> launchDate, bool canIncreaseCap, bool canShowImpactReport,
               std::vector<std::shared_ptr<DealDetailOptionDO>> options)
      : status_(status),
        title_(std::move(title)),
        market_(std::move(market)),
        launchDate_(launchDate),
        canIncreaseCap_(canIncreaseCap),
        canShowImpactReport_(canShowImpactReport),
        options_(std::move(options)) {}

  DealDisplayStatus status() const { return status_; }
  const std::string& title() const { return title_; }
  const std::string& market() const { return market_; }
  // Empty when the deal has no launch date.
  const std::optional<foundation::Date>& launchDate() const { return launchDate_; }
  bool canIncreaseCap() const { return canIncreaseCap_; }
  bool canShowImpactReport() const { return canShowImpactReport_; }
  // The list cannot be changed through this reference, but the options in it are shared and not
  // const, so a change to one is seen by every holder.
  const std::vector<std::shared_ptr<DealDetailOptionDO>>& options() const { return options_; }
  const std::string& formattedLaunchDate() const { return formattedLaunchDate_; }
  void setFormattedLaunchDate(std::string text) { formattedLaunchDate_ = std::move(text); }
  const std::string& formattedStatus() const { return formattedStatus_; }
  void setFormattedStatus(std::string text) { formattedStatus_ = std::move(text); }

 private:
  DealDisplayStatus status_;
  std::string title_;
  std::string market_;
  std::optional<foundation::Date> launchDate_;
  bool canIncreaseCap_;
  bool canShowImpactReport_;
  std::vector<std::shared_ptr<DealDetailOptionDO>> options_;
  // Shown as dashes until a text is set; it is not derived from launchDate_ here.
  std::string formattedLaunchDate_ = "--";
  // Likewise independent of status_, so whoever fills it has to keep the two in step.
  std::string formattedStatus_ = "--";
};
