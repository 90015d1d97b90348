/*
 * Prepares the sorted country list and serves the table from it. Preparation fetches the rows,
 * names them, sorts them and then looks up the current country, whose index is passed to the view
 * once the screen is made. A selection goes straight to the delegate and changes neither the list
 * nor the index.
 */
#include "Source/account/CountrySelector/MTCountrySelectorPresenter.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "platform/ui/ViewController.h"

std::string MTCountrySelectorPresenter::mt_formattedName(const std::optional<std::string>& name) {
  return name ? KVLocalizedString("country_" + *name) : std::string();
}

std::vector<MTCountrySelectorDO> MTCountrySelectorPresenter::mt_sortedCountries(
    std::vector<MTCountrySelectorDO> countries) {
  std::stable_sort(countries.begin(), countries.end(), [](const MTCountrySelectorDO& a, const MTCountrySelectorDO& b) {
    const auto order = a.compare(&b);
    if (order != 0) return order < 0;
    return a.identifier() < b.identifier();
  });
  return countries;
}

void MTCountrySelectorPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  auto input = interactor();
  std::vector<MTCountrySelectorDO> countries = input ? input->countries() : std::vector<MTCountrySelectorDO>{};
  // The names must be filled in before the sort, which compares them.
  for (auto& country : countries) country.setFormattedName(mt_formattedName(country.name()));
  countries_ = mt_sortedCountries(std::move(countries));

  // Cleared first, so that preparing again without a current country does not keep the old row.
  currentIndex_.reset();
  if (const auto current = input ? input->currentCountry() : std::nullopt) {
    // Searched after the sort, because the index is a position in display order.
    const auto found = std::find_if(countries_.begin(), countries_.end(), [&](const MTCountrySelectorDO& country) {
      return country.identifier() == current->identifier();
    });
    if (found != countries_.end()) currentIndex_ = static_cast<int>(found - countries_.begin());
  }
  if (block) block();
}

std::shared_ptr<ui::ViewController> MTCountrySelectorPresenter::prepareViewForPresentation() {
  auto screen = MTPresenter::prepareViewForPresentation();
  if (auto marked = view(); marked && currentIndex_) marked->selectItemAtIndex(*currentIndex_, 0);
  return screen;
}

int MTCountrySelectorPresenter::numberOfItemsInSection(int section) const {
  return section == 0 ? static_cast<int>(countries_.size()) : 0;
}

std::optional<MTCountrySelectorDO> MTCountrySelectorPresenter::itemAtIndex(int index, int section) const {
  if (section != 0 || index < 0 || index >= static_cast<int>(countries_.size())) return std::nullopt;
  return countries_[static_cast<std::size_t>(index)];
}

void MTCountrySelectorPresenter::eventItemSelected(const std::optional<MTCountrySelectorDO>& item) {
  // The locked pointer keeps the delegate alive during the call. An empty item or a delegate that
  // has gone reports nothing.
  auto target = delegate();
  if (item && target) target->didSelectCountryWithIdentifier(item->identifier());
}
