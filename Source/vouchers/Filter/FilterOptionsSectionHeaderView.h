#pragma once

#include <memory>

#include "Source/vouchers/Filter/FilterOptionsSectionDO.h"
#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class FilterOptionsSectionHeaderViewDelegate {
 public:
  virtual ~FilterOptionsSectionHeaderViewDelegate() = default;
  virtual void toggleExpandCollapseSection(long section) = 0;
};

// The header of a filter section: its name, the summary of its choice, and an arrow that points
// down while the section is open; a tap opens or closes the section.
class FilterOptionsSectionHeaderView : public ui::View {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_sectionHeader";
  static constexpr const char* kNibName = "FilterOptionsSectionHeaderView";
  static constexpr double kHeight = 56;
  static std::shared_ptr<FilterOptionsSectionHeaderView> create();
  void setup(const FilterOptionsSectionDO& section, long sectionIndex, bool sectionExpanded);
  void toggleExpandCollapse();
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> titleLabel, subtitleLabel;
  std::shared_ptr<ui::ImageView> disclosureImageView;
  std::shared_ptr<ui::View> dividerLineView;
  long section = 0;
  std::weak_ptr<FilterOptionsSectionHeaderViewDelegate> delegate;

 private:
  void style();
};
