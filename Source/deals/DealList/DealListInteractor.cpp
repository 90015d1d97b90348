/*
 * Loads the campaign picker's deals page by page and serves them as a single section of rows. Each
 * good page is appended to deals_, which the index methods read. A reset takes effect when the
 * next good page arrives.
 */
#include "Source/deals/DealList/DealListInteractor.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/deals/DealList/DealListError.h"

void DealListInteractor::requestPage(unsigned long page, const std::string&, PageCompletion completion) {
  auto manager = dataManager();
  if (!manager) {
    // Nobody to ask: the list ends here rather than waiting for ever.
    if (completion) completion(true, false, std::nullopt);
    return;
  }
  // Captured by the callback so that the interactor lives until the answer comes.
  auto self = shared_from_this();
  manager->getDealsPage(
      static_cast<int>(page), kPageSize,
      [self, completion](const std::optional<std::vector<std::shared_ptr<KVDeal>>>& deals,
                         const std::optional<foundation::DomainError>& error) {
        const bool succeeded = deals.has_value() && !error;
        // A failed refresh keeps the rows on screen; the next good answer replaces them.
        if (self->resetContent_ && succeeded) {
          self->deals_.clear();
          self->resetContent_ = false;
        }
        if (deals && !error) {
          for (const auto& deal : *deals) {
            if (!deal) continue;
            // Null deals were skipped above; a missing title shows as "--".
            self->deals_.push_back(
                std::make_shared<DealListItemDO>(deal->identifier().value_or(""), deal->title().value_or("--")));
          }
        }
        std::optional<MTAbstractError> moduleError;
        if (error) {
          auto presenter = self->presenter();
          auto recoverer = presenter ? std::dynamic_pointer_cast<DealListErrorRecovererProtocol>(
                                           presenter->getErrorRecoverer())
                                     : nullptr;
          // Without a recoverer no error object is passed on, and the failure shows only in the
          // first flag being false.
          if (recoverer) {
            moduleError = DealListError::dealListingError(std::make_shared<foundation::DomainError>(*error), recoverer);
          }
        }
        const bool received = deals.has_value() && !error;
        // The second flag says whether to expect more: an empty page gives true and false, which
        // ends the list, while a failed one gives false for both.
        if (completion) completion(received, received && !deals->empty(), moduleError);
      });
}

// Just raises a flag, so the row count and the rows stay consistent while the new page is on its
// way.
void DealListInteractor::resetContent(const std::optional<std::string>&) { resetContent_ = true; }

long DealListInteractor::numberOfSectionsForContent(const std::optional<std::string>&) { return 1; }

std::any DealListInteractor::sectionAtIndex(long, const std::optional<std::string>&) { return 0L; }

long DealListInteractor::numberOfObjectsInSection(long, const std::optional<std::string>&) {
  return static_cast<long>(deals_.size());
}

std::any DealListInteractor::objectAtIndex(long index, long, const std::optional<std::string>&) {
  // An index out of range yields an empty any, which callers must check for before casting.
  if (index < 0 || index >= static_cast<long>(deals_.size())) return {};
  return deals_[static_cast<std::size_t>(index)];
}

// Searches the pages loaded so far, so a deal on a later page is not found until that page has
// arrived.
std::optional<ui::IndexPath> DealListInteractor::preselectedIndexPath(const std::optional<std::string>& dealUUID) {
  if (!dealUUID) return std::nullopt;
  for (std::size_t i = 0; i < deals_.size(); ++i) {
    if (deals_[i]->dealUUID() == *dealUUID) return ui::IndexPath::forRow(static_cast<int>(i), 0);
  }
  return std::nullopt;
}
