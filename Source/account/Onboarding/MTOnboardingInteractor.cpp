/*
 * Answers from the data manager whether the tour is due, serves its pages from a cached list and
 * passes on the request to record it as seen.
 */
#include "Source/account/Onboarding/MTOnboardingInteractor.h"

#include "Source/shell/KVBasicStore.h"

const std::vector<std::shared_ptr<MTOnboardingTileDO>>& MTOnboardingInteractor::tilesArray() {
  // An empty list is cached too, so the data manager has to be in place before the first call.
  if (!tilesArray_) {
    auto manager = dataManager();
    tilesArray_ = manager ? manager->onboardingTiles() : std::vector<std::shared_ptr<MTOnboardingTileDO>>{};
  }
  return *tilesArray_;
}

std::size_t MTOnboardingInteractor::numberOfObjects() { return tilesArray().size(); }

std::shared_ptr<MTOnboardingTileDO> MTOnboardingInteractor::objectAtIndex(std::size_t index) {
  const auto& tiles = tilesArray();
  return index < tiles.size() ? tiles[index] : nullptr;
}

bool MTOnboardingInteractor::showOnboarding() {
  auto manager = dataManager();
  if (!manager) return true;
  // The preset alone does not suppress the tour; the stored welcome flag must be set as well.
  if (manager->isAppium() && KVBasicStore::boolForKey(kInitialWelcomeDone)) return false;
  const auto user = manager->currentUserID();
  const auto seen = manager->userIDsForCurrentOnboarding();
  // A missing record, or one that is not an object, counts as not seen.
  return !(user && seen && seen->is_object() && seen->contains(*user));
}

void MTOnboardingInteractor::finishOnboarding() {
  if (auto manager = dataManager()) manager->save();
}
