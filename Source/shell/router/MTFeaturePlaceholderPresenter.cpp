/*
 * Builds the screen shown in place of a feature: a coloured background, the feature's title and
 * one centred line of text. The presenter keeps only the name of the presenter class it stands
 * for; preparing the view looks that name up in a fixed table, hands the title found to a new
 * screen and then connects the two. The screen itself lays out its label once its view loads.
 */
#include "Source/shell/router/MTFeaturePlaceholderPresenter.h"

#include <map>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Label.h"

namespace {

class MTFeaturePlaceholderViewController : public MTAbstractViewController {
 public:
  explicit MTFeaturePlaceholderViewController(std::string title) : featureTitle_(std::move(title)) {}
  std::string className() const override { return MTFeaturePlaceholderPresenter::kScreenClassName; }

  void viewDidLoad() override {
    MTAbstractViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
    setTitle(featureTitle_);
    // The label leaves 40 points free on either side: a root 320 wide gives it 240. The resizing
    // mask then lets it follow the root's later sizes.
    auto message = std::make_shared<ui::Label>(ui::Rect(40, 0, root->width() - 80, root->height()));
    message->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    message->setNumberOfLines(0);
    message->setTextAlignment(ui::TextAlignment::Center);
    message->setTextColor(UIColorMerchant::MTMediumGrayColor());
    // The font lookup may give nothing, in which case the label keeps the font it has.
    if (auto font = UIFontRedemption1::MTRegularFontWithSize(17)) message->setFont(*font);
    message->setText(KVLocalizedString("navigation_feature_unavailable"));
    message->setAccessibilityIdentifier("feature_unavailable");
    root->addSubview(message);
  }

 private:
  std::string featureTitle_;
};

}  // namespace

MTFeaturePlaceholderPresenter::MTFeaturePlaceholderPresenter(std::string presenterClass)
    : presenterClass_(std::move(presenterClass)) {}

std::string MTFeaturePlaceholderPresenter::titleForPresenterClass(const std::string& presenterClass) {
  // The table holds localisation keys, not texts, so the translation is looked up at each call.
  static const std::map<std::string, std::string> kTitleKeys{
      {"MTDashboardPresenter", "navigation_navigation_dashboard"},
      {"MTDealsPresenter", "navigation_navigation_promotions"},
      {"MTDealDetailPresenter", "navigation_navigation_promotions"},
      {"FeedbackListPresenter", "navigation_navigation_customers"},
      {"MTPaymentHistoryContainerPresenter", "navigation_navigation_payments"},
      {"MTPaymentHistoryPresenter", "navigation_navigation_payments"},
      {"MTImpactReportPresenter", "impactreport_title"},
      {"MTRedeemPresenter", "navigation_navigation_redeem"},
      {"MTBookingPresenter", "bookings_dashboard_reservations"},
  };
  const auto it = kTitleKeys.find(presenterClass);
  // An unlisted name gives an empty title.
  return it == kTitleKeys.end() ? std::string() : KVLocalizedString(it->second);
}

std::shared_ptr<ui::ViewController> MTFeaturePlaceholderPresenter::prepareViewForPresentation() {
  auto screen = std::make_shared<MTFeaturePlaceholderViewController>(titleForPresenterClass(presenterClass_));
  configureDependenciesForView(screen);
  return screen;
}
