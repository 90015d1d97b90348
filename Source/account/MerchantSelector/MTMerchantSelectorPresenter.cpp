/*
 * Drives the merchant selection: asks the interactor for items, then presents the list, hands a
 * lone merchant straight to the delegate, or routes the error. The screen reads the sorted items
 * back by index and reports taps here, and both a tap and the lone merchant end in
 * eventItemSelected. A retry from the error alert comes back through eventRequestMerchants, a
 * cancel through eventCancelMerchantSelection. The item list must be set before the view is
 * presented or refreshed, since the view takes its rows from it.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorPresenter.h"

#include <algorithm>

#include "Source/account/MerchantSelector/KVMerchantSelectorViewController.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewController.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Application.h"

// Every idiom other than Phone gets the tablet storyboard. The name must match one registered by
// the view controllers in registerModule.
std::optional<std::string> MTMerchantSelectorPresenter::defaultStoryboardName() {
  return ui::Application::shared().idiom() != ui::UserInterfaceIdiom::Phone ? "MTMerchantSelector"
                                                                            : "KVMerchantSelector";
}

void MTMerchantSelectorPresenter::registerModule() {
  MTMerchantSelectorViewController::registerStoryboard();
  KVMerchantSelectorViewController::registerStoryboard();
  MTRouterModules::registerPresenterClass("MTMerchantSelectorPresenter",
                                          [] { return MTMerchantSelectorPresenter::presenterWithConfiguredDependencies(); });
}

// Lets callbacks share ownership of the presenter. It must already be owned by a shared_ptr, so
// this can't be called from the constructor.
std::shared_ptr<MTMerchantSelectorPresenter> MTMerchantSelectorPresenter::self() {
  return std::static_pointer_cast<MTMerchantSelectorPresenter>(MTAbstractPresenter::shared_from_this());
}

std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> MTMerchantSelectorPresenter::mt_sortedItems(
    std::vector<std::shared_ptr<MTMerchantSelectorItemDO>> items) {
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    const int order = a->compare(*b);
    if (order != 0) return order < 0;
    // Names that compare equal are ordered by identifier, byte by byte: "Shop" with "M10" comes
    // before "Shop" with "M9". Only when the identifiers match as well does the stable sort keep
    // the given order.
    return a->identifier().value_or("") < b->identifier().value_or("");
  });
  return items;
}

void MTMerchantSelectorPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  auto input = interactor();
  if (!input) return;
  auto me = self();
  // The callback holds the presenter strongly, so it outlives the request even if its other owners
  // let go.
  input->merchantsOnCompletion([me, block](const auto& items, const std::shared_ptr<MTAbstractError>& error) {
    if (error) {
      if (error->recoveryAttempter()) {
        // The screen is shown empty, with the alert offering a retry.
        if (block) block();
        // Asked for after the block has run, because the alert needs the presented screen to
        // appear on.
        if (auto v = me->view()) v->showError(*error);
      } else if (auto target = me->delegate()) {
        // An error without a way to recover ends the selection: the block isn't called and the
        // delegate decides what follows.
        target->merchantSelectionDidFailWithError(error);
      }
      return;
    }
    // The block is skipped here, so no screen is presented for a choice of one.
    if (items && items->size() == 1) {
      me->eventItemSelected(items->front());
      return;
    }
    me->merchants_ = mt_sortedItems(items.value_or(std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>{}));
    if (block) block();
  });
}

// Looks through freshly obtained items without touching the presenter's own list or its view. The
// completion has three outcomes: an error, a match with identifier and name, or three empty values
// when no merchant has the permalink.
void MTMerchantSelectorPresenter::checkAvailabilitySelectionForMerchant(const std::string& permalink,
                                                                        AvailabilityCompletion completion) {
  auto input = interactor();
  if (!input) return;
  auto me = self();
  input->merchantsOnCompletion(
      [me, permalink, completion](const auto& items, const std::shared_ptr<MTAbstractError>& error) {
        if (!completion) return;
        if (error) {
          completion(std::nullopt, std::nullopt, error);
          return;
        }
        for (const auto& item : items.value_or(std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>{})) {
          // The comparison is exact, and an item without a permalink never matches, not even an
          // empty string.
          if (item->permalink() == permalink) {
            // A merchant without a name is reported under its permalink.
            completion(item->identifier(), item->name() ? item->name() : std::optional<std::string>(permalink),
                       nullptr);
            return;
          }
        }
        completion(std::nullopt, std::nullopt, nullptr);
      });
}

int MTMerchantSelectorPresenter::numberOfItemsInSection(int) const {
  return merchants_ ? static_cast<int>(merchants_->size()) : 0;
}

std::shared_ptr<MTMerchantSelectorItemDO> MTMerchantSelectorPresenter::itemAtIndex(int index, int) const {
  // The range is checked before the cast: a negative index turned into size_t would become a huge
  // one.
  if (!merchants_ || index < 0 || index >= static_cast<int>(merchants_->size())) return nullptr;
  return (*merchants_)[static_cast<std::size_t>(index)];
}

void MTMerchantSelectorPresenter::eventItemSelected(const std::shared_ptr<MTMerchantSelectorItemDO>& item) {
  auto target = delegate();
  // The delegate takes a plain string, so an item without an identifier can't be handed on; a null
  // item, as from an index out of range, is ignored too.
  if (!item || !target || !item->identifier()) return;
  target->didSelectMerchantWithIdentifier(*item->identifier());
}

// The presenter is its own recoverer; the errors keep only a weak reference to it, so they don't
// prolong its life.
std::shared_ptr<MTMerchantSelectorErrorRecovererProtocol> MTMerchantSelectorPresenter::getErrorRecoverer() {
  return self();
}

void MTMerchantSelectorPresenter::eventRequestMerchants() {
  if (auto v = view()) v->showLoadingIndicator();
  auto input = interactor();
  if (!input) return;
  auto me = self();
  input->merchantsOnCompletion([me](const auto& items, const std::shared_ptr<MTAbstractError>& error) {
    auto v = me->view();
    if (error) {
      // A failed retry leaves the previous items in place and raises the alert again.
      if (v) v->showError(*error);
    } else {
      me->merchants_ = mt_sortedItems(items.value_or(std::vector<std::shared_ptr<MTMerchantSelectorItemDO>>{}));
    }
    // Runs after success and failure alike, so the indicator shown above is taken down in both
    // cases. The list is refreshed first, with the items already replaced.
    if (v) {
      v->refreshView();
      v->hideLoadingIndicator();
    }
  });
}

void MTMerchantSelectorPresenter::eventCancelMerchantSelection(const MTAbstractError& error) {
  // The delegate expects a shared error while this one comes by reference, hence the copy.
  if (auto target = delegate()) target->merchantSelectionDidFailWithError(std::make_shared<MTAbstractError>(error));
}
