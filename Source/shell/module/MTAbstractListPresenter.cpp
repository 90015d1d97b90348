/*
 * Loads lists page by page for a view, keeping all progress in maps by content key. A request
 * marks its key in requesting_, asks the interactor for the page after the last loaded one and
 * ends in mt_handlePage, which records the outcome, reloads the view and starts the follow-up
 * noted in pending_. The view's calls for more data go through eventNeedsMoreData, which turns a
 * call made during a running request into that follow-up. Rows and sections are read from the
 * interactor on demand and pass through the format hooks.
 */
#include "Source/shell/module/MTAbstractListPresenter.h"

#include <algorithm>
#include <set>

// --- keys and pages

std::optional<std::string> MTAbstractListPresenter::resolvedKey(const std::optional<std::string>& key) const {
  if (key) return key;
  // A missing key stands for the single list on show; with none or several shown it is ambiguous
  // and resolves to nothing.
  if (displayedContentKeys_.size() == 1) return displayedContentKeys_.front();
  return std::nullopt;
}

// An absent key reads as false, and find keeps the read from adding an entry as operator[] would.
bool MTAbstractListPresenter::flag(const std::map<std::string, bool>& map, const std::string& key) {
  auto it = map.find(key);
  return it != map.end() && it->second;
}

// Until a page with objects arrives, a key stands at the range's location, so with location 0 the
// first page requested is 1.
long MTAbstractListPresenter::lastPage(const std::string& key) const {
  auto it = pages_.find(key);
  return it != pages_.end() ? it->second : static_cast<long>(validPagesRange_.location);
}

bool MTAbstractListPresenter::hasPendingRequests() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const auto& entry) { return entry.second; });
}

// --- for the view

void MTAbstractListPresenter::eventUpdateView() {
  if (auto view = listView()) view->setUpContentForKeys(displayedContentKeys_);
}

void MTAbstractListPresenter::eventShowContentForKeys(const std::vector<std::string>& keys) {
  // Compared as sets, {a, b} equals {b, a} and repeated keys count once.
  const bool equal = ignoreContentKeysOrder_
                         ? std::set<std::string>(keys.begin(), keys.end()) ==
                               std::set<std::string>(displayedContentKeys_.begin(), displayedContentKeys_.end())
                         : keys == displayedContentKeys_;
  const auto previous = displayedContentKeys_;
  // Stored even when equal, so a new order is adopted although the view is then left alone.
  displayedContentKeys_ = keys;
  if (equal) return;
  auto view = listView();
  // Going from {a, b} to {b, c} hides a, sets up {b, c}, then reloads b and c and, unless switched
  // off, requests a page for both.
  if (view && !previous.empty()) {
    std::vector<std::string> hidden;
    for (const auto& key : previous) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) hidden.push_back(key);
    }
    if (!hidden.empty()) view->hideContentForKeys(hidden);
  }
  if (view) view->setUpContentForKeys(keys);
  for (const auto& key : keys) {
    cannotRequestMore_[key] = false;
    if (auto current = listView()) current->reloadContent(key, false, false, flag(pending_, key));
    if (!doNotRequestOnVisibility_) mt_eventRequestDataForContent(key);
  }
}

long MTAbstractListPresenter::numberOfSectionsForContent(const std::optional<std::string>& key) {
  auto interactor = listInteractor();
  return interactor ? interactor->numberOfSectionsForContent(key) : 1;
}

std::any MTAbstractListPresenter::sectionAtIndex(long section, const std::optional<std::string>& key) {
  auto interactor = listInteractor();
  if (!interactor) return {};
  auto object = interactor->sectionAtIndex(section, key);
  if (!object.has_value()) return {};
  return formatSectionDisplayObject(std::move(object), key);
}

long MTAbstractListPresenter::numberOfObjectsInSection(long section, const std::optional<std::string>& key) {
  auto interactor = listInteractor();
  return interactor ? interactor->numberOfObjectsInSection(section, resolvedKey(key)) : 0;
}

std::any MTAbstractListPresenter::objectAtIndex(long index, long section, const std::optional<std::string>& key) {
  auto interactor = listInteractor();
  if (!interactor) return {};
  const auto resolved = resolvedKey(key);
  // Unlike sectionAtIndex, this passes an empty value on to the hook, so an override of
  // formatDisplayObject has to cope with one.
  return formatDisplayObject(interactor->objectAtIndex(index, section, resolved), resolved);
}

bool MTAbstractListPresenter::eventNeedsMoreData(bool force, const std::optional<std::string>& key) {
  const auto resolved = resolvedKey(key);
  if (!resolved) return false;
  // Force overrides only the end-reached mark; the page range below still applies.
  if (!force && flag(cannotRequestMore_, *resolved)) return false;
  const unsigned long end = validPagesRange_.location + validPagesRange_.length;
  // With the range (0, 3) the end is 3: after page 1, 2 < 3 lets page 2 through; after page 2, 3 <
  // 3 fails and the call is refused.
  if (end != 0 && !(static_cast<unsigned long>(lastPage(*resolved) + 1) < end)) return false;
  if (flag(requesting_, *resolved)) {
    // True here means accepted for later: mt_handlePage makes the request when the running one is
    // answered. Several such calls still lead to one follow-up.
    pending_[*resolved] = true;
    return true;
  }
  mt_eventRequestDataForContent(*resolved);
  return true;
}

bool MTAbstractListPresenter::eventResetData(bool force, const std::optional<std::string>& key) {
  const auto resolved = resolvedKey(key);
  if (!resolved) return false;
  // A running request would answer into the cleared list, so the reset is refused until it ends.
  if (flag(requesting_, *resolved)) return false;
  pages_[*resolved] = static_cast<long>(validPagesRange_.location);
  // The interactor is reset before the view reloads, because the view reads its rows from there
  // through this presenter.
  if (auto interactor = listInteractor()) interactor->resetContent(*resolved);
  if (auto view = listView()) view->reloadContent(*resolved, false, true, false);
  // Cleared before asking for data, or an unforced reset of a finished list would load nothing.
  cannotRequestMore_[*resolved] = false;
  eventNeedsMoreData(force, *resolved);
  return true;
}

void MTAbstractListPresenter::storeFirstVisibleObjectIndex(long index, long section,
                                                           const std::optional<std::string>& key) {
  // Stored as (section, index), the reverse of the parameter order; the two restore methods rely
  // on this.
  if (const auto resolved = resolvedKey(key)) firstVisible_[*resolved] = {section, index};
}

long MTAbstractListPresenter::restoreFirstVisibleObjectSectionForContent(const std::optional<std::string>& key) {
  const auto resolved = resolvedKey(key);
  if (!resolved) return 0;
  auto it = firstVisible_.find(*resolved);
  return it != firstVisible_.end() ? it->second.first : 0;
}

long MTAbstractListPresenter::restoreFirstVisibleObjectIndexForContent(const std::optional<std::string>& key) {
  const auto resolved = resolvedKey(key);
  if (!resolved) return 0;
  auto it = firstVisible_.find(*resolved);
  return it != firstVisible_.end() ? it->second.second : 0;
}

// --- requests

void MTAbstractListPresenter::mt_eventRequestDataForContent(const std::string& key) {
  requesting_[key] = true;
  // Both marks are set before the request goes out, so an answer that comes at once finds them
  // right and can clear them.
  pending_[key] = false;
  const auto page = static_cast<unsigned long>(lastPage(key) + 1);
  if (auto view = listView()) view->showPagingIndicator(true, page, key);
  // The answer handler keeps the presenter until it runs.
  auto self = std::static_pointer_cast<MTAbstractListPresenter>(shared_from_this());
  requestPage(page, key, [self, page, key](bool received, bool hasObjects, const std::optional<MTAbstractError>& error) {
    self->mt_handlePage(page, key, received, hasObjects, error);
  });
}

void MTAbstractListPresenter::mt_handlePage(unsigned long page, const std::string& key, bool received, bool hasObjects,
                                            const std::optional<MTAbstractError>& error) {
  if (hasObjects) {
    // The page advances only when objects came, so after an error the next request asks for the
    // same page again.
    pages_[key] = lastPage(key) + 1;
  } else if (received) {
    cannotRequestMore_[key] = true;
  } else if (error) {
    cannotRequestMore_[key] = true;
    if (auto view = listView()) view->showError(*error, key);
  }
  // A forced request can find objects after the end was marked; this lets unforced calls load
  // again.
  if (hasObjects) cannotRequestMore_[key] = false;
  // The reload comes while requesting_ is still set: if the view asks for more during it, the call
  // lands in pending_ and is picked up below instead of starting a second request.
  if (auto view = listView()) view->reloadContent(key, true, hasObjects, flag(pending_, key));
  requesting_[key] = false;
  if (flag(pending_, key)) mt_eventRequestDataForContent(key);
  // A follow-up may already have shown its own indicator, so the page tells them apart: after page
  // 1, page 2 is shown first and page 1 hidden next.
  if (auto view = listView()) view->showPagingIndicator(false, page, key);
}

void MTAbstractListPresenter::requestPage(unsigned long page, const std::string& key,
                                          MTListInteractorInputProtocol::PageCompletion completion) {
  if (auto interactor = listInteractor()) interactor->requestPage(page, key, std::move(completion));
}

// --- recovery and hooks

std::shared_ptr<MTErrorRecovererProtocol> MTAbstractListPresenter::getErrorRecoverer() {
  return std::static_pointer_cast<MTAbstractListPresenter>(shared_from_this());
}

bool MTAbstractListPresenter::eventRetry(const MTInvocation& invocation) {
  if (!invocation) return false;
  invocation();
  // True says only that the call was made, not that it succeeded.
  return true;
}

std::any MTAbstractListPresenter::formatDisplayObject(std::any object, const std::optional<std::string>&) {
  return object;
}

std::any MTAbstractListPresenter::formatSectionDisplayObject(std::any object, const std::optional<std::string>&) {
  return object;
}
