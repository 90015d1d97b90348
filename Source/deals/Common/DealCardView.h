#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A bordered card summing up one deal: a status dot with its text, the title, the location, and
// four small titles over large values (the un-pause screen shows the paused deal in one).
class DealCardView : public ui::View {
 public:
  explicit DealCardView(const ui::Rect& frame = {});

  void setupWithDealStatus(const std::string& dealStatus, const ui::Color& statusColor, const std::string& title,
                           const std::string& location, const std::string& status1Title,
                           const std::string& status1Text, const std::string& status2Title,
                           const std::string& status2Text, const std::string& status3Title,
                           const std::string& status3Text, const std::string& status4Title,
                           const std::string& status4Text);

  void layoutSubviews() override;

  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<ui::View>& statusDotView() const { return statusDotView_; }
  const std::shared_ptr<ui::Label>& dealStatusText() const { return dealStatusText_; }
  const std::shared_ptr<ui::Label>& dealTitleText() const { return dealTitleText_; }
  const std::shared_ptr<ui::Label>& dealLocationText() const { return dealLocationText_; }
  // Pair i (0 to 3): its small title and its value.
  const std::shared_ptr<ui::Label>& statusTitle(std::size_t i) const { return statusTitles_.at(i); }
  const std::shared_ptr<ui::Label>& statusText(std::size_t i) const { return statusTexts_.at(i); }
  const ui::Color& statusColor() const { return statusColor_; }

 private:
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::View> statusDotView_;
  std::shared_ptr<ui::Label> dealStatusText_;
  std::shared_ptr<ui::Label> dealTitleText_;
  std::shared_ptr<ui::Label> dealLocationText_;
  std::array<std::shared_ptr<ui::Label>, 4> statusTitles_;
  std::array<std::shared_ptr<ui::Label>, 4> statusTexts_;
  ui::Color statusColor_;
};
