#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/CountrySelector/MTCountrySelectorInteractor.h"
#include "Source/account/CountrySelector/MTCountrySelectorPresenterProtocol.h"
#include "Source/account/CountrySelector/MTCountrySelectorViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The country selector: every country of the catalogue sorted by its localised name (without
// regard to case and accents), the current country's row marked, and the chosen country's
// identifier reported to the delegate. Used by the login, which shows the screen in a popover
// on the tablet and in a navigation controller on the phone, and closes it once told.
//
// The delegate is held weakly: its owner (the login presenter) outlives the selector it shows.
class MTCountrySelectorPresenter
    : public MTPresenter<MTCountrySelectorPresenter, MTCountrySelectorViewProtocol,
                         MTCountrySelectorInteractorInputProtocol>,
      public MTCountrySelectorPresenterProtocol,
      public MTCountrySelectorInteractorOutputProtocol {
 public:
  using Interactor = MTCountrySelectorInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "MTCountrySelector"; }

  // Loads and sorts the list and finds the current row, then runs the block (which shows the
  // screen through prepareViewForPresentation).
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;
  // The screen, told which row to mark.
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override;

  // MTCountrySelectorPresenterProtocol
  int numberOfSections() const override { return 1; }
  int numberOfItemsInSection(int section) const override;
  std::optional<MTCountrySelectorDO> itemAtIndex(int index, int section) const override;
  void eventItemSelected(const std::optional<MTCountrySelectorDO>& item) override;
  std::shared_ptr<MTCountrySelectorDelegateProtocol> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MTCountrySelectorDelegateProtocol> delegate) override {
    delegate_ = std::move(delegate);
  }

  const std::vector<MTCountrySelectorDO>& countries() const { return countries_; }
  // The row marked when the screen opens; none when the current country is not in the list.
  std::optional<int> currentIndex() const { return currentIndex_; }

  // The list in display order: by formatted name, ties by identifier so the order is total.
  static std::vector<MTCountrySelectorDO> mt_sortedCountries(std::vector<MTCountrySelectorDO> countries);
  // The localised text of "country_" and the name; empty without a name.
  static std::string mt_formattedName(const std::optional<std::string>& name);

 private:
  std::weak_ptr<MTCountrySelectorDelegateProtocol> delegate_;
  std::vector<MTCountrySelectorDO> countries_;
  std::optional<int> currentIndex_;
};
