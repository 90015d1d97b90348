#pragma once

#include <memory>

#include "platform/ui/SegmentedSliderSwitch.h"

// The camera screen's two-position switch: segment 0 only verifies a scanned voucher, segment 1
// redeems it.
class KVAutoRedeemSwitch : public ui::SegmentedSliderSwitch {
 public:
  static constexpr int kVerifyIndex = 0;
  static constexpr int kRedeemIndex = 1;

  static std::shared_ptr<KVAutoRedeemSwitch> create(const ui::Rect& frame = {});
  explicit KVAutoRedeemSwitch(const ui::Rect& frame = {});
  // Segments, colours and faces; the corner radius follows the height.
  void setupSwitch();
  void setFrame(const ui::Rect& frame) override;
};
