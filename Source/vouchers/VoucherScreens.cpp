/*
 * Ties each voucher scene to a factory lambda that builds a new controller on every call, so no
 * two calls share an instance. The lambdas capture nothing; the closing true marks each scene as
 * its storyboard's initial one.
 */
#include "Source/vouchers/VoucherScreens.h"

#include "Source/vouchers/Detail/VoucherDetailViewController.h"
#include "Source/vouchers/Filter/FilterOptionsViewController.h"
#include "Source/vouchers/List/VoucherListViewController.h"
#include "platform/ui/Storyboard.h"

void VoucherScreens::registerScenes() {
  ui::Storyboard::registerScene("VoucherList", "voucherList", [] { return std::make_shared<VoucherListViewController>(); },
                                true);
  ui::Storyboard::registerScene("FilterOptions", "filterOptions",
                                [] { return std::make_shared<FilterOptionsViewController>(); }, true);
  ui::Storyboard::registerScene("VoucherDetail", "voucherDetail",
                                [] { return std::make_shared<VoucherDetailViewController>(); }, true);
}
