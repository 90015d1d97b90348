/*
 * Gives the dashboard cards their shared frame, spinner, data loading and way into a feature.
 * Loading the view builds an inner view with the spinner in it, and layout then hands its bounds
 * to the subclass through layoutCard. When the card is filled, it picks up the current dashboard
 * entity first and calls reloadDisplays only if the user has a token. The enabled look can be set
 * before or after the view loads.
 */
#include "Source/dashboard/Phone/KVDashboardCardViewController.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/dashboard/Data/MTDashboardDataManager.h"
#include "Source/dashboard/MTDashboardStyle.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"

void KVDashboardCardViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::clear());
  innerView_ = std::make_shared<ui::View>(view()->bounds());
  innerView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  view()->addSubview(innerView_);
  loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  loadingIndicator_->setHidesWhenStopped(true);
  // Must be off for the constraints below to place the spinner; otherwise its autoresizing mask
  // would add constraints that conflict with them.
  loadingIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
  innerView_->addSubview(loadingIndicator_);
  const std::map<std::string, std::shared_ptr<ui::View>> views{{"indicator", loadingIndicator_}};
  ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-8-[indicator]", 0, {}, views));
  ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat("H:[indicator]-8-|", 0, {}, views));
  // Applies a state that was set before the view existed, when setCardEnabled could only store the
  // flag.
  setCardEnabled(cardEnabled_);
}

void KVDashboardCardViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  // The frame is set before layoutCard runs, so a subclass measures against the current size and
  // not that of the previous pass.
  innerView_->setFrame(view()->bounds());
  layoutCard(innerView_->bounds());
}

bool KVDashboardCardViewController::shouldReloadDisplays() const {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user && user->token().has_value();
}

void KVDashboardCardViewController::fillData() {
  KVViewController::fillData();
  // Set before reloadDisplays, so an override already finds the new entity in dashboardInfo.
  // Without a token the entity is still replaced, but reloadDisplays is not called.
  dashboardInfo_ = MTDashboardDataManager::currentDashboardInfoEntity();
  if (shouldReloadDisplays()) reloadDisplays();
}

void KVDashboardCardViewController::loadingData(bool loading) {
  // The spinner exists only after viewDidLoad; an earlier call is dropped and not remembered.
  // Calls are not counted either: one false stops the spinner however many times true came before.
  if (!loadingIndicator_) return;
  if (loading) {
    loadingIndicator_->startAnimating();
  } else {
    loadingIndicator_->stopAnimating();
  }
}

void KVDashboardCardViewController::setCardEnabled(bool enabled) {
  cardEnabled_ = enabled;
  if (!innerView_) return;
  auto layer = innerView_->layer();
  layer->setBorderWidth(dashboard_style::onePixel());
  layer->setBorderColor(UIColorMerchant::MTLightGrayColor());
  if (enabled) {
    innerView_->setBackgroundColor(ui::Color::white());
    // The shadow is drawn outside the layer's bounds, so clipping would cut it off.
    innerView_->setClipsToBounds(false);
    layer->setShadowColor(ui::Color::white(0.2, 0.6));
    layer->setShadowOpacity(0.17);
    layer->setShadowOffset({1, 1});
  } else {
    innerView_->setBackgroundColor(ui::Color::white(1, 0.5));
    layer->setShadowColor(ui::Color::clear());
  }
}

void KVDashboardCardViewController::pushModule(const std::string& presenterClass,
                                               const std::function<void(MTAbstractPresenter&)>& configure) {
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(presenterClass);
  if (!presenter) return;
  // Runs before the presenter shows anything, so the caller's settings are in place when the
  // module's view is pushed.
  if (configure) configure(*presenter);
  presenter->presentViewFromViewController(std::dynamic_pointer_cast<ui::ViewController>(shared_from_this()),
                                           MTPresentationStylePush);
}

std::string KVDashboardCardViewController::orNA(const std::optional<std::string>& text) {
  return text && !text->empty() ? *text : "N/A";
}
