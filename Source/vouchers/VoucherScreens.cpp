#include "Source/vouchers/VoucherScreens.h"

#include "Source/vouchers/List/VoucherListViewController.h"
#include "platform/ui/Storyboard.h"

void VoucherScreens::registerScenes() {
  ui::Storyboard::registerScene("VoucherList", "voucherList", [] { return std::make_shared<VoucherListViewController>(); },
                                true);
}
