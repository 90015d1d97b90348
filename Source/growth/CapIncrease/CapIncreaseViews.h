#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/growth/CapIncrease/CapIncreaseDO.h"
#include "Source/uikit/KVFontImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// How full an option's cap is: a round-capped track with the sold part over it.
class CapIncreaseBarView : public ui::View {
 public:
  explicit CapIncreaseBarView(const ui::Rect& frame = {});

  ui::Color barColor() const { return barColor_; }
  void setBarColor(ui::Color color) { barColor_ = color; }
  ui::Color trackColor() const { return trackColor_; }
  void setTrackColor(ui::Color color) { trackColor_ = color; }
  double barThickness() const { return barThickness_; }
  void setBarThickness(double thickness) { barThickness_ = thickness; }
  double progressValue() const { return progressValue_; }
  // Kept within 0 and 1; redraws.
  void setProgressValue(double value);
  // The length of the filled part.
  double calcualtePercentage() const;

  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  ui::Color barColor_;
  ui::Color trackColor_;
  double barThickness_ = 8.0;
  double progressValue_ = 0.0;
};

// The percent slider: a value from 0 to 1, changed by touch.
class CapIncreaseSlider : public ui::Control {
 public:
  explicit CapIncreaseSlider(const ui::Rect& frame = {});
  float value() const { return value_; }
  void setValue(float value);
  // As a finger would leave it: sets the value and sends value-changed.
  void slideTo(float value);

  void touchesBegan(const ui::Touch& touch) override;
  void touchesMoved(const ui::Touch& touch) override;
  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  void track(const ui::Touch& touch);
  float value_ = 0;
};

class CapIncreaseOptionTableViewCell;

class CapIncreaseOptionTableViewCellDelegate {
 public:
  virtual ~CapIncreaseOptionTableViewCellDelegate() = default;
  virtual void cellSelected(CapIncreaseOptionTableViewCell& cell, bool selected) = 0;
};

// One option row: title, sold and cap, the bar, the vouchers to add (or added, or the
// failure), and the check button that switches the option in or out.
class CapIncreaseOptionTableViewCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 112;
  explicit CapIncreaseOptionTableViewCell(const std::string& reuseIdentifier);
  void awakeFromNib() override;
  void prepareForReuse() override;

  void setupEditable(const CapIncreaseOptionDO& option,
                     const std::weak_ptr<CapIncreaseOptionTableViewCellDelegate>& delegate);
  void setupDone(const CapIncreaseOptionDO& option);
  void setupFailed(const CapIncreaseOptionDO& option);
  // No answer said whether the new cap was set.
  void setupUnknown(const CapIncreaseOptionDO& option);
  // The record holds a cap set elsewhere meanwhile: that cap is shown.
  void setupChanged(const CapIncreaseOptionDO& option);
  // The cap the merchant's own earlier update set.
  void setupEarlier(const CapIncreaseOptionDO& option);
  void selectionChanged(ui::Button& sender);

  const std::shared_ptr<ui::Label>& titlelLabel() const { return titlelLabel_; }
  const std::shared_ptr<ui::Label>& currentLabel() const { return currentLabel_; }
  const std::shared_ptr<ui::Label>& increaseLabel() const { return increaseLabel_; }
  const std::shared_ptr<ui::Button>& selectedButton() const { return selectedButton_; }
  const std::shared_ptr<CapIncreaseBarView>& progressView() const { return progressView_; }
  void layoutSubviews() override;

 private:
  void applyStyle();

  bool assembled_ = false;
  std::shared_ptr<ui::Label> titlelLabel_;
  std::shared_ptr<ui::Label> currentLabel_;
  std::shared_ptr<ui::Label> increaseLabel_;
  std::shared_ptr<ui::Button> selectedButton_;
  std::shared_ptr<CapIncreaseBarView> progressView_;
  std::weak_ptr<CapIncreaseOptionTableViewCellDelegate> delegate_;
};

// The deal's title above its options.
class CapIncreaseDealTableViewCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 64;
  explicit CapIncreaseDealTableViewCell(const std::string& reuseIdentifier);
  void awakeFromNib() override;
  void setup(const CapIncreaseDO& capDO);
  const std::shared_ptr<ui::Label>& titlelLabel() const { return titlelLabel_; }
  void layoutSubviews() override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::Label> titlelLabel_;
};

// Unknown: none refused, but no answer said whether some caps were set.
enum class CapIncreaseBannerViewStatus { success, failure, unknown };

// The coloured headline of the result screen.
class CapIncreaseBannerView : public ui::View {
 public:
  static constexpr double kHeight = 96;
  explicit CapIncreaseBannerView(const ui::Rect& frame = {});
  void setupWithStatus(CapIncreaseBannerViewStatus status, const std::optional<std::string>& mainText,
                       const std::optional<std::string>& secondaryText);
  const std::shared_ptr<ui::Label>& mainLabel() const { return mainLabel_; }
  const std::shared_ptr<ui::Label>& secondaryLabel() const { return secondaryLabel_; }
  const std::shared_ptr<KVFontImageView>& imageView() const { return imageView_; }
  void layoutSubviews() override;
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::Label> mainLabel_;
  std::shared_ptr<ui::Label> secondaryLabel_;
  std::shared_ptr<KVFontImageView> imageView_;
};
