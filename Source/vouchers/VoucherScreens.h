#pragma once

// The storyboard scenes of the voucher screens: "VoucherList", "FilterOptions" and
// "VoucherDetail", each the initial scene of its storyboard.
class VoucherScreens {
 public:
  static void registerScenes();
};
