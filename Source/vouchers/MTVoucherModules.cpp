/*
 * Connects the voucher feature to the rest of the app at start: it registers the scenes, gives the
 * filter screen a way to open the deal list as a campaign picker, and registers the list presenter
 * by name. The factories passed on run later, when a screen is asked for.
 */
#include "Source/vouchers/MTVoucherModules.h"

#include "Source/shell/router/MTRouterModules.h"
#include "Source/vouchers/Detail/VoucherDetailPresenter.h"
#include "Source/vouchers/Filter/FilterOptionsPresenter.h"
#include "Source/vouchers/List/VoucherListPresenter.h"
#include "Source/vouchers/VoucherScreens.h"

#include "Source/deals/DealList/DealListPresenter.h"

namespace {

// Hands the picker's choice to the filter screen; the filter presenter keeps it while the picker
// may answer (the picker holds its delegate weakly).
class CampaignPickerLink : public DealListDelegate {
 public:
  explicit CampaignPickerLink(std::function<void(const std::string&)> didReturn) : didReturn_(std::move(didReturn)) {}
  void dealListDidReturnWithCampaign(const std::string& campaignUUID) override {
    if (didReturn_) didReturn_(campaignUUID);
  }

 private:
  std::function<void(const std::string&)> didReturn_;
};

void installCampaignPicker() {
  FilterOptionsPresenter::setCampaignPickerFactory(
      [](const std::optional<std::string>& preselected, std::function<void(const std::string&)> didReturn,
         std::shared_ptr<void>& link) -> std::shared_ptr<MTAbstractPresenter> {
        auto picker = DealListPresenter::presenterWithConfiguredDependencies();
        // Leaves link untouched when no picker can be made.
        if (!picker) return nullptr;
        auto delegate = std::make_shared<CampaignPickerLink>(std::move(didReturn));
        picker->setPreselectedDeal(preselected);
        picker->setDelegate(delegate);
        // The caller's link is the owner that outlives this lambda. Without it the delegate would
        // be destroyed on return and the chosen campaign would never reach didReturn.
        link = delegate;
        return picker;
      });
}

}  // namespace

void MTVoucherModules::registerModules() {
  VoucherScreens::registerScenes();
  installCampaignPicker();
  MTRouterModules::registerPresenterClass("VoucherListPresenter",
                                          [] { return VoucherListPresenter::presenterWithConfiguredDependencies(); });
}
