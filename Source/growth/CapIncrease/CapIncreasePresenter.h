#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/growth/CapIncrease/CapIncreaseInteractor.h"
#include "Source/growth/CapIncrease/CapIncreaseProtocols.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/shell/router/MTRouterModules.h"

// The cap increase module: the opener sets the deal and presents the cap screen (inside a
// navigation controller, onto which the result screen is pushed). Every edit is recomputed by
// the interactor and shown at once; the update button sends the new caps; the result screen's
// retry comes back here and sends only what has not been accepted yet.
class CapIncreasePresenter
    : public MTPresenter<CapIncreasePresenter, CapIncreaseViewProtocol, CapIncreaseInteractorInputProtocol>,
      public CapIncreasePresenterProtocol,
      public CapIncreaseInteractorOutputProtocol,
      public MTFeatureRefreshProtocol {
 public:
  using Interactor = CapIncreaseInteractor;
  static constexpr const char* kClassName = "MTCapIncreasePresenter";

  static std::optional<std::string> defaultStoryboardName() { return "CapIncrease"; }
  std::string className() const override { return kClassName; }
  static void registerModule();

  // A fraction as the screen sends it (0.53, or 53 / 100 made from a typed percent) as a whole
  // percentage: rounded down, but never losing a whole percentage to the float's rounding.
  static std::int64_t percentFromFraction(float fraction);

  // CapIncreasePresenterProtocol
  std::optional<std::string> dealUUID() const override { return dealUUID_; }
  void setDealUUID(const std::optional<std::string>& uuid) override { dealUUID_ = uuid; }
  void eventViewReady() override;
  void eventUpdateWithPercent(float fraction) override;
  void eventUpdateWithPercentDisablingOption(float fraction, const std::string& optionId) override;
  void eventUpdateWithPercentEnablingOption(float fraction, const std::string& optionId) override;
  void eventUpdateWithUnits(std::int64_t units) override;
  void eventPerformUpdate() override;

  // CapIncreaseInteractorOutputProtocol
  void didUpdateWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) override;
  void didFailUpdate(const MTAbstractError& error) override;
  void didFetchDeal(const std::shared_ptr<CapIncreaseDO>& capDO) override;
  void didFailFetchDeal(const MTAbstractError& error) override;

  // MTFeatureRefreshProtocol (how the deal detail hands over its deal)
  void setDealUUID(const std::string& uuid) override { dealUUID_ = uuid; }

  bool shouldHideActionView() const override { return true; }

 private:
  void show(const std::shared_ptr<CapIncreaseDO>& capDO);

  std::optional<std::string> dealUUID_;
};
