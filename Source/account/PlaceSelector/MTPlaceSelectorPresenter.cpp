/*
 * Decides whether the user needs to see a place list at all, and feeds the list when they do. The
 * first load either settles the choice at once or saves sorted cards and runs the presentation
 * block. Each choice goes to the interactor and comes back through didSetAppPlace, which informs
 * the delegate or closes the screen. A retry from the error loads again into the screen already
 * shown.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorPresenter.h"

#include <algorithm>

#include "Source/account/PlaceSelector/MTPlaceSelectorViewController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/router/MTRouterModules.h"

void MTPlaceSelectorPresenter::registerModule() {
  MTPlaceSelectorViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTPlaceSelectorPresenter",
                                          [] { return MTPlaceSelectorPresenter::presenterWithConfiguredDependencies(); });
}

// The presenter must already be owned by a shared_ptr, as shared_from_this throws otherwise.
std::shared_ptr<MTPlaceSelectorPresenter> MTPlaceSelectorPresenter::self() {
  return std::static_pointer_cast<MTPlaceSelectorPresenter>(MTAbstractPresenter::shared_from_this());
}

// Separators stay when parts are missing: street "A", locality "B" and postcode "C" alone give
// "A", an empty line, then "B  C" with two spaces.
std::string MTPlaceSelectorPresenter::mt_formatPlace(const MTPlaceSelectorItemDO& place) {
  return place.street().value_or("") + "\n" + place.neighborhood().value_or("") + "\n" +
         place.locality().value_or("") + " " + place.region().value_or("") + " " + place.postcode().value_or("");
}

void MTPlaceSelectorPresenter::mt_savePlaces(std::vector<std::shared_ptr<MTPlaceSelectorItemDO>> items) {
  for (auto& item : items) item->setFormattedAddress(mt_formatPlace(*item));
  // Equal names are ordered by identifier as plain strings, so the list order doesn't depend on
  // the order of the answer: "10" comes before "9".
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    const int order = a->compare(*b);
    if (order != 0) return order < 0;
    return a->identifier().value_or("") < b->identifier().value_or("");
  });
  places_ = std::move(items);
}

void MTPlaceSelectorPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  auto input = interactor();
  if (!input) return;
  auto me = self();
  // The strong reference keeps the presenter alive until the answer arrives, since no screen may
  // hold it yet.
  input->placesOnCompletion([me, block](const auto& items, const std::shared_ptr<MTAbstractError>& error) {
    if (error) {
      if (error->recoveryAttempter()) {
        // The block runs before the view is read, so that a screen it brings up can show the error
        // and offer the retry. An error without a recovery attempter goes to the delegate and no
        // screen is presented.
        if (block) block();
        if (auto v = me->view()) v->showError(*error);
      } else if (auto target = me->delegate()) {
        target->placeSelectionDidFailWithError(error);
      }
      return;
    }
    const auto list = items.value_or(std::vector<std::shared_ptr<MTPlaceSelectorItemDO>>{});
    // With no place or just one there is nothing to choose: the block is never run, and the
    // delegate hears the result through setAppPlace and didSetAppPlace.
    if (list.empty()) {
      if (auto i = me->interactor()) i->setAppPlace(nullptr);
      return;
    }
    if (list.size() == 1) {
      if (auto i = me->interactor()) i->setAppPlace(list.front());
      return;
    }
    // Saved before the screen loads, so that its first pass shows the cards.
    me->mt_savePlaces(list);
    if (block) block();
  });
}

int MTPlaceSelectorPresenter::numberOfItemsInSection(int) const {
  return places_ ? static_cast<int>(places_->size()) : 0;
}

std::shared_ptr<MTPlaceSelectorItemDO> MTPlaceSelectorPresenter::itemAtIndex(int index, int) const {
  if (!places_ || index < 0 || index >= static_cast<int>(places_->size())) return nullptr;
  return (*places_)[static_cast<std::size_t>(index)];
}

void MTPlaceSelectorPresenter::eventItemSelected(const std::shared_ptr<MTPlaceSelectorItemDO>& item) {
  if (auto i = interactor()) i->setAppPlace(item);
}

std::shared_ptr<MTPlaceSelectorErrorRecovererProtocol> MTPlaceSelectorPresenter::getErrorRecoverer() { return self(); }

// A delegate takes over what happens next, including closing the screen; only without one does the
// presenter dismiss it.
void MTPlaceSelectorPresenter::didSetAppPlace(const std::optional<std::string>& placeIdentifier) {
  if (auto target = delegate()) {
    target->didSelectPlaceWithIdentifier(placeIdentifier);
  } else {
    mt_dismissView();
  }
}

void MTPlaceSelectorPresenter::mt_dismissView() {
  if (auto v = view()) v->dismissModalView();
}

void MTPlaceSelectorPresenter::eventRequestPlaces() {
  if (auto v = view()) v->showLoadingIndicator();
  auto input = interactor();
  if (!input) return;
  auto me = self();
  input->placesOnCompletion([me](const auto& items, const std::shared_ptr<MTAbstractError>& error) {
    auto v = me->view();
    if (error) {
      if (v) v->showError(*error);
    } else {
      const auto list = items.value_or(std::vector<std::shared_ptr<MTPlaceSelectorItemDO>>{});
      if (list.empty()) {
        // The loading indicator stays until the setup flow closes the screen.
        if (auto i = me->interactor()) i->setAppPlace(nullptr);
        return;
      }
      // A single place is listed as a card here, as the screen is already up, instead of being
      // taken at once as in the first load.
      me->mt_savePlaces(list);
    }
    // Reached after an error too, so the loading indicator is also removed then; the cards saved
    // earlier, if there are any, stay listed.
    if (v) {
      v->refreshView();
      v->hideLoadingIndicator();
    }
  });
}

void MTPlaceSelectorPresenter::eventCancelPlaceSelection(const MTAbstractError& error) {
  if (auto target = delegate()) {
    // The error is copied into a shared object, so the delegate may keep it after this call
    // returns.
    target->placeSelectionDidFailWithError(std::make_shared<MTAbstractError>(error));
  } else {
    mt_dismissView();
  }
}
