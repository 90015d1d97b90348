/*
 * Passes screen events to the interactor and its results back to the screen. Edits are answered by
 * the returned display object, whereas the fetch and the update answer through the did callbacks,
 * which also end the loading state. A missing view or interactor makes a step do nothing.
 */
#include "Source/growth/CapIncrease/CapIncreasePresenter.h"

#include "Source/growth/CapIncrease/CapIncreaseViewController.h"

#include <algorithm>
#include <cmath>

// A fraction of 0.29 is held as slightly less and gives 28.999999; with the nudge it becomes 29,
// while 0.537 still gives 53.
std::int64_t CapIncreasePresenter::percentFromFraction(float fraction) {
  // q / 100 in single precision may fall a hair below q; the nudge is far smaller than the
  // 0.001 steps a slider could tell apart.
  const double percent = std::floor(static_cast<double>(fraction) * 100.0 + 1e-4);
  return std::max<std::int64_t>(static_cast<std::int64_t>(percent), 0);
}

void CapIncreasePresenter::eventViewReady() {
  auto input = interactor();
  // Without a deal identifier nothing is fetched and no error is shown, so the opener has to set
  // it first.
  if (!input || !dealUUID_) return;
  input->fetchDealWithUUID(*dealUUID_);
}

void CapIncreasePresenter::show(const std::shared_ptr<CapIncreaseDO>& capDO) {
  if (auto screen = view(); screen && capDO) screen->updateViewWithDO(capDO);
}

void CapIncreasePresenter::eventUpdateWithPercent(float fraction) {
  if (auto input = interactor()) show(input->calculateUpdateWithPercent(percentFromFraction(fraction)));
}

void CapIncreasePresenter::eventUpdateWithPercentDisablingOption(float fraction, const std::string& optionId) {
  if (auto input = interactor()) {
    // The second argument switches an option on, the third switches it off.
    show(input->calculateUpdateWithPercent(percentFromFraction(fraction), std::nullopt, optionId));
  }
}

void CapIncreasePresenter::eventUpdateWithPercentEnablingOption(float fraction, const std::string& optionId) {
  if (auto input = interactor()) {
    show(input->calculateUpdateWithPercent(percentFromFraction(fraction), optionId, std::nullopt));
  }
}

void CapIncreasePresenter::eventUpdateWithUnits(std::int64_t units) {
  if (auto input = interactor()) show(input->calculateUpdateWithUnits(units));
}

void CapIncreasePresenter::eventPerformUpdate() {
  auto input = interactor();
  if (!input) return;
  // Loading starts before the call because updateCap may fail at once, and didFailUpdate then has
  // to be the one that ends it.
  if (auto screen = view()) screen->showLoading(true);
  input->updateCap();
}

// Also reached when single options failed: their outcome is in the rows, while didFailUpdate tells
// that there was no proposal to send.
void CapIncreasePresenter::didUpdateWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) {
  if (auto screen = view()) {
    screen->showLoading(false);
    screen->showResultWithDO(capDO);
  }
}

void CapIncreasePresenter::didFailUpdate(const MTAbstractError& error) {
  if (auto screen = view()) {
    screen->showLoading(false);
    screen->showError(error);
  }
}

void CapIncreasePresenter::didFetchDeal(const std::shared_ptr<CapIncreaseDO>& capDO) {
  if (auto screen = view()) {
    screen->showLoading(false);
    screen->updateViewWithDO(capDO);
  }
}

void CapIncreasePresenter::didFailFetchDeal(const MTAbstractError& error) {
  if (auto screen = view()) {
    screen->showLoading(false);
    screen->showError(error);
  }
}

void CapIncreasePresenter::registerModule() {
  CapIncreaseViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass(kClassName, [] { return presenterWithConfiguredDependencies(); });
}
