/*
 * Builds the tour's pages in a fixed order from two flags, device kind and bookings.
 * tileFactoryForMerchant reads the flags once, and tiles then computes the list on first use and
 * hands out the same list afterwards, so a later change to the merchant needs a new factory.
 */
#include "Source/account/Onboarding/MTOnboardingTileFactory.h"

#include "Source/backend/model/KVMerchant.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

namespace {

// The keys become text here, so a page keeps the language in force when the list was built. An
// empty image name gives a page without an image.
std::shared_ptr<MTOnboardingTileDO> page(const std::string& titleKey, const std::string& subtitleKey,
                                         const std::string& imageName) {
  return MTOnboardingTileDO::onboardingTileDOWithTitle(KVLocalizedString(titleKey), KVLocalizedString(subtitleKey),
                                                       imageName.empty() ? nullptr : ui::Image::named(imageName));
}

}  // namespace

std::shared_ptr<MTOnboardingTileFactory> MTOnboardingTileFactory::tileFactoryForMerchant(
    const std::shared_ptr<KVMerchant>& merchant) {
  const bool isPhone = ui::Application::shared().idiom() != ui::UserInterfaceIdiom::Pad;
  // No merchant, or a merchant whose setting is unset, counts as having no bookings.
  const bool includeBooking = merchant && merchant->bookingsEnabled().value_or(false);
  return std::make_shared<MTOnboardingTileFactory>(isPhone, includeBooking);
}

// The reference points into the factory, so it must not outlive it.
const std::vector<std::shared_ptr<MTOnboardingTileDO>>& MTOnboardingTileFactory::tiles() {
  if (!tiles_) tiles_ = mt_computeTiles();
  return *tiles_;
}

// A phone without bookings gets pages 1 and 4; a tablet with bookings gets 1, booking, 2, 3
// (booking and redeem) and 4.
std::vector<std::shared_ptr<MTOnboardingTileDO>> MTOnboardingTileFactory::mt_computeTiles() const {
  std::vector<std::shared_ptr<MTOnboardingTileDO>> out;
  out.push_back(page("onboarding_page_1_title", "onboarding_page_1_subtitle",
                     isPhone_ ? "illust_onboard_phone_intro" : "illust_onboard_intro"));
  if (includeBooking_) {
    out.push_back(page("onboarding_booking_title", "onboarding_booking_subtitle",
                       isPhone_ ? "illust_onboard_booking_phone_tile" : "illust_onboard_booking_tile"));
  }
  if (!isPhone_) {
    out.push_back(page("onboarding_page_2_title", "onboarding_page_2_subtitle", "illust_onboard_modes"));
    // One of the two variants is added either way, so bookings lengthen the tour by one page, not
    // two.
    if (includeBooking_) {
      out.push_back(page("onboarding_page_3_booking_redeem_title", "onboarding_page_3_booking_redeem_subtitle",
                         "illust_onboard_fab_book+redeem"));
    } else {
      out.push_back(page("onboarding_page_3_redemption_only_title", "onboarding_page_3_redemption_only_subtitle",
                         "illust_onboard_fab_redeem"));
    }
  }
  out.push_back(page("onboarding_page_4_title", "onboarding_page_4_subtitle",
                     isPhone_ ? "illust_onboard_dash_phone_tile" : "illust_onboard_dash_tile"));
  return out;
}
