#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/PlaceSelector/MTPlaceSelectorInteractor.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorPresenterProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The place selector: loads the current merchant's places, takes the only one (or none) without
// a screen, and otherwise lists them as address cards; the chosen place becomes the merchant's
// place and is stored. Its delegate (the setup flow) is held strongly.
class MTPlaceSelectorPresenter
    : public MTPresenter<MTPlaceSelectorPresenter, MTPlaceSelectorViewProtocol, MTPlaceSelectorInteractorInputProtocol>,
      public MTPlaceSelectorPresenterProtocol,
      public MTPlaceSelectorInteractorOutputProtocol,
      public MTPlaceSelectorErrorRecovererProtocol {
 public:
  using Interactor = MTPlaceSelectorInteractor;

  static std::optional<std::string> defaultStoryboardName() { return "MTPlaceSelector"; }
  // The storyboard and the presenter under its class name.
  static void registerModule();

  bool shouldHideActionView() const override { return true; }
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;

  // MTPlaceSelectorPresenterProtocol
  int numberOfSections() const override { return 1; }
  int numberOfItemsInSection(int section) const override;
  std::shared_ptr<MTPlaceSelectorItemDO> itemAtIndex(int index, int section) const override;
  void eventItemSelected(const std::shared_ptr<MTPlaceSelectorItemDO>& item) override;
  std::shared_ptr<MTPlaceSelectorDelegateProtocol> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<MTPlaceSelectorDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }

  // MTPlaceSelectorInteractorOutputProtocol
  std::shared_ptr<MTPlaceSelectorErrorRecovererProtocol> getErrorRecoverer() override;
  void didSetAppPlace(const std::optional<std::string>& placeIdentifier) override;

  // MTPlaceSelectorErrorRecovererProtocol
  void eventRequestPlaces() override;
  void eventCancelPlaceSelection(const MTAbstractError& error) override;

  const std::optional<std::vector<std::shared_ptr<MTPlaceSelectorItemDO>>>& places() const { return places_; }

  // Street, then neighbourhood, then locality, region and postcode separated by spaces, one line
  // each; a missing part is empty.
  static std::string mt_formatPlace(const MTPlaceSelectorItemDO& place);

 private:
  std::shared_ptr<MTPlaceSelectorPresenter> self();
  void mt_savePlaces(std::vector<std::shared_ptr<MTPlaceSelectorItemDO>> items);
  void mt_dismissView();

  std::shared_ptr<MTPlaceSelectorDelegateProtocol> delegate_;
  std::optional<std::vector<std::shared_ptr<MTPlaceSelectorItemDO>>> places_;
};
