#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/growth/Tracking/ImpactReportTracker.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/View.h"

class ImpactReportItemDO;

// A count in the decimal style of the device's locale.
std::string impactReportFormattedCount(std::int64_t count);

// The bar that holds the tab control (day, week, month).
class ImpactReportTopView : public ui::View {
 public:
  explicit ImpactReportTopView(const ui::Rect& frame = {});
  // Adapts the layout to the idiom; once per screen (a second call on the tablet adds another
  // point at the bottom).
  void setup();
  void customize();

  const std::shared_ptr<ui::SegmentedControl>& timeSlots() const { return timeSlots_; }
  const std::shared_ptr<ui::View>& lineSeparatorView() const { return lineSeparatorView_; }
  double timeSlotsLeading() const { return leading_; }
  double timeSlotsTrailing() const { return trailing_; }
  double timeSlotsTop() const { return top_; }
  double timeSlotsHeight() const { return height_; }
  double lineSeparatorHeight() const { return separatorHeight_; }
  double containerBottom() const { return bottom_; }
  // The height the bar needs for its layout.
  double preferredHeight() const { return top_ + height_ + bottom_ + separatorHeight_; }

  void layoutSubviews() override;
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::SegmentedControl> timeSlots_;
  std::shared_ptr<ui::View> lineSeparatorView_;
  double leading_ = 0;
  double trailing_ = 0;
  double top_ = 0;
  double height_ = 40;
  double separatorHeight_ = 1;
  double bottom_ = 0;
};

// The title above a section of cards.
class ImpactReportHeaderView : public ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_header";
  ImpactReportHeaderView();
  void setup(const std::string& title);
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;
  void layoutSubviews() override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::Label> titleLabel_;
};

// The panel of a failed request or of a tab without figures.
class ImpactReportErrorView : public ui::View {
 public:
  explicit ImpactReportErrorView(const ui::Rect& frame = {});
  void customize();
  void setup(const std::string& title, const std::string& details);
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& detailsLabel() const { return detailsLabel_; }
  void layoutSubviews() override;
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> detailsLabel_;
};

// One small per-platform figure of the views card.
class ImpactReportPlatformView : public ui::View {
 public:
  static constexpr double kWidth = 90;
  static constexpr double kHeight = 50;
  ImpactReportPlatformView();
  void setup(std::int64_t count, const std::string& title);
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> valueLabel_;
};

class ImpactReportItemCollectionViewCellDelegate {
 public:
  virtual ~ImpactReportItemCollectionViewCellDelegate() = default;
  virtual void helpTouchUpInside(const std::string& title, const std::string& body) = 0;
};

// One card of the report: the large number, its title, the help icon and, on the views card,
// the figures by platform spread evenly across the card.
class ImpactReportItemCollectionViewCell : public ui::CollectionViewCell {
 public:
  explicit ImpactReportItemCollectionViewCell(const std::string& reuseIdentifier);
  void awakeFromNib() override;
  void prepareForReuse() override;
  void setupWithItem(const std::shared_ptr<ImpactReportItemDO>& item,
                     const std::weak_ptr<ImpactReportItemCollectionViewCellDelegate>& delegate);
  void onHelp();
  void layoutSubviews() override;

  const std::shared_ptr<ImpactReportPlatformView>& emailPlatformView() const { return emailPlatformView_; }
  const std::shared_ptr<ImpactReportPlatformView>& mobilePlatformView() const { return mobilePlatformView_; }
  const std::shared_ptr<ImpactReportPlatformView>& webPlatformView() const { return webPlatformView_; }
  const std::shared_ptr<ui::ImageView>& helpImageView() const { return helpImageView_; }
  const std::shared_ptr<ui::Label>& totalValueLabel() const { return totalValueLabel_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  // The spacing between and around the laid-out platform figures (0 with one or none).
  double platformSpacing() const { return platformSpacing_; }
  std::size_t laidOutPlatformCount() const { return laidOut_.size(); }

 private:
  void applyStyle();
  void layoutPlatformViews();

  bool assembled_ = false;
  // The card's reuse identifier as the items name it (the collection keeps its own form).
  std::string ruid_;
  ImpactReportTracker tracker_;
  std::shared_ptr<ImpactReportPlatformView> emailPlatformView_;
  std::shared_ptr<ImpactReportPlatformView> mobilePlatformView_;
  std::shared_ptr<ui::ImageView> helpImageView_;
  std::shared_ptr<ImpactReportPlatformView> webPlatformView_;
  std::shared_ptr<ui::Label> totalValueLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ImpactReportItemCollectionViewCellDelegate> delegate_;
  std::string helpTitle_;
  std::string helpBody_;
  std::vector<std::weak_ptr<ImpactReportPlatformView>> laidOut_;
  double platformSpacing_ = 0;
  bool tapInstalled_ = false;
};
