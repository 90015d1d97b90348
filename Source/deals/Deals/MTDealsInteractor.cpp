/*
 * Loads deals page by page and keeps them in groups that the screen reads by index. When a page
 * arrives, requestPage's callback clears the old groups if a reset is pending, files the deals
 * under their start years, adds the voucher shortcut on the US back end, and only then calls the
 * completion. Lookups by section index go through groupAt, which joins the sticky groups and the
 * years into one sequence. resetContent merely sets a flag, so it has to come before the page
 * meant to replace the content.
 */
#include "Source/deals/Deals/MTDealsInteractor.h"

#include <algorithm>

#include "Source/backend/model/KVDeal.h"
#include "Source/deals/Deals/MTDealsAllVouchersDO.h"
#include "Source/deals/Deals/MTDealsEntryDO.h"
#include "Source/deals/Deals/MTDealsError.h"
#include "platform/foundation/Calendar.h"

void MTDealsInteractor::requestPage(unsigned long page, const std::string& key, PageCompletion completion) {
  auto manager = dataManager();
  if (!manager) {
    // This fails at once, before the call returns, and without a retry because neither a recoverer
    // nor an invocation is passed.
    if (completion) completion(false, false, MTDealsError::dealsListingErrorWithError(nullptr, nullptr, {}));
    return;
  }
  auto self = shared_from_this();
  // The pending request holds the interactor strongly, so the page still has somewhere to go. The
  // retry takes the weak pointer instead, because the error that carries it may be kept much
  // longer.
  std::weak_ptr<MTDealsInteractor> weak = self;
  manager->getDealsPage(
      static_cast<int>(page), kPageSize,
      [self, weak, page, key, completion](const std::optional<std::vector<std::shared_ptr<KVDeal>>>& deals,
                                          const std::optional<foundation::DomainError>& error) {
        // Deals that come with an error count as a failure and are not added; an empty page
        // without an error is a success.
        const bool succeeded = deals.has_value() && !error;
        // A failed refresh keeps what is on screen; the next good page 1 replaces it.
        if (self->resetContent_ && succeeded) {
          self->stickySections_.clear();
          self->sections_.clear();
          self->resetContent_ = false;
        }
        if (succeeded) self->mt_addDeals(*deals);
        const bool hasDeals = succeeded && !deals->empty();
        if (hasDeals && self->isUSAPI()) self->mt_addVouchersSection();
        // Without a completion the groups are still updated, but nothing is tracked and no error
        // is built.
        if (!completion) return;
        // A failed first page is tracked as well, with a count of 0.
        if (page == 1) {
          self->tracker_.trackDealsShownWithCount(succeeded ? static_cast<long long>(deals->size()) : 0);
        } else {
          self->tracker_.trackDealsSeeMoreWithPage(static_cast<long long>(page));
        }
        std::optional<MTAbstractError> moduleError;
        if (!succeeded) {
          auto presenter = self->presenter();
          // The same page again, with the same completion, so that the list continues from there.
          MTInvocation retry = [weak, page, key, completion] {
            if (auto interactor = weak.lock()) interactor->requestPage(page, key, completion);
          };
          moduleError = MTDealsError::dealsListingErrorWithError(
              error ? std::make_shared<foundation::DomainError>(*error) : nullptr,
              presenter ? presenter->getErrorRecoverer() : nullptr, std::move(retry));
        }
        completion(succeeded, hasDeals, moduleError);
      });
}

// Appends to the groups already there, so a later page extends a year begun by an earlier one.
// Deals from 2015, 2016, no date and 2016 give the groups "2016" with two cells, "2015" with one
// and "0" with one.
void MTDealsInteractor::mt_addDeals(const std::vector<std::shared_ptr<KVDeal>>& deals) {
  const auto calendar = foundation::Calendar::current();
  const bool usAPI = isUSAPI();
  for (const auto& deal : deals) {
    if (!deal) continue;
    const auto start = deal->startDate();
    const long year = start ? calendar.component(foundation::CalendarUnit::Year, *start) : 0;
    const std::string title = std::to_string(year);
    auto group = std::find_if(sections_.begin(), sections_.end(),
                              [&](const auto& section) { return section->title() == title; });
    std::shared_ptr<MTDealsSectionDO> section;
    if (group == sections_.end()) {
      section = MTDealsSectionDO::sectionDOWithTitle(title, true);
      // Sorting is needed only when a year is new. It moves the pointers within the vector, but
      // the local pointer still refers to the right group for the push below.
      sections_.push_back(section);
      // Years have four digits, so text order puts the newest first and "0" last.
      std::stable_sort(sections_.begin(), sections_.end(),
                       [](const auto& a, const auto& b) { return a->title().value_or("") > b->title().value_or(""); });
    } else {
      section = *group;
    }
    const auto status = dealHelper_.displayStatusFromDealStatus(static_cast<std::int32_t>(deal->composedDealStatus()));
    section->cells().push_back(MTDealsEntryDO::dealWithIdentifier(
        deal->identifier(), year, deal->largeImageUrl(), deal->title(), deal->division(), start, deal->unitsSold(),
        deal->unitsRedeemedValue(), deal->averageBillValue(), deal->totalAmountBillValue(), deal->currencyBill(),
        status, usAPI));
  }
}

void MTDealsInteractor::mt_addVouchersSection() {
  // This runs after every page that has deals on the US back end, so an existing shortcut ends it.
  // A reset empties the sticky groups, and the next such page puts the shortcut back.
  for (const auto& sticky : stickySections_) {
    for (const auto& cell : sticky->cells()) {
      if (std::any_cast<std::shared_ptr<MTDealsAllVouchersDO>>(&cell)) return;
    }
  }
  auto section = MTDealsSectionDO::sectionDOWithTitle(std::string(MTDealsSectionDO::kVoucherSectionTitle), false);
  section->cells().push_back(std::make_shared<MTDealsAllVouchersDO>());
  stickySections_.insert(stickySections_.begin(), section);
}

void MTDealsInteractor::resetContent(const std::optional<std::string>&) { resetContent_ = true; }

std::shared_ptr<MTDealsSectionDO> MTDealsInteractor::groupAt(long index) const {
  if (index < 0) return nullptr;
  const auto sticky = static_cast<long>(stickySections_.size());
  if (index < sticky) return stickySections_[static_cast<std::size_t>(index)];
  // With one sticky group and two years, index 0 is the sticky group, 1 and 2 are the years at 0
  // and 1, and 3 gives null.
  if (index < sticky + static_cast<long>(sections_.size())) return sections_[static_cast<std::size_t>(index - sticky)];
  return nullptr;
}

long MTDealsInteractor::numberOfSectionsForContent(const std::optional<std::string>&) {
  return static_cast<long>(stickySections_.size() + sections_.size());
}

std::any MTDealsInteractor::sectionAtIndex(long section, const std::optional<std::string>&) {
  auto group = groupAt(section);
  // An empty value is returned rather than one holding a null pointer, so a caller's cast simply
  // finds nothing.
  if (!group) return {};
  return group;
}

long MTDealsInteractor::numberOfObjectsInSection(long section, const std::optional<std::string>&) {
  auto group = groupAt(section);
  return group ? static_cast<long>(group->cells().size()) : 0;
}

std::any MTDealsInteractor::objectAtIndex(long index, long section, const std::optional<std::string>&) {
  auto group = groupAt(section);
  if (!group || index < 0 || index >= static_cast<long>(group->cells().size())) return {};
  // The copy shares the stored object, so texts the presenter sets on it are kept for the next
  // read.
  return group->cells()[static_cast<std::size_t>(index)];
}

bool MTDealsInteractor::isUSAPI() const {
  auto manager = dataManager();
  return manager && manager->isUSAPI();
}
