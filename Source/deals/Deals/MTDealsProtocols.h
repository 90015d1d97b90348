#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTListInteractorInputProtocol.h"
#include "Source/shell/module/MTListPresenterProtocol.h"
#include "Source/shell/module/MTListViewProtocol.h"
#include "platform/foundation/DomainError.h"

class KVDeal;
class MTDealsEntryDO;

// The campaigns module's protocols.

class MTDealsDataManagerInputProtocol {
 public:
  using DealsCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVDeal>>>& deals,
                                             const std::optional<foundation::DomainError>& error)>;
  virtual ~MTDealsDataManagerInputProtocol() = default;
  // The merchant's deals in the "Campaigns" context; completes once, on the main queue.
  virtual void getDealsPage(int page, int pageSize, DealsCompletion completion) = 0;
  virtual bool isUSAPI() const = 0;
};

class MTDealsInteractorInputProtocol : public virtual MTListInteractorInputProtocol {
 public:
  virtual bool isUSAPI() const = 0;
};

class MTDealsPresenterProtocol : public virtual MTListPresenterProtocol {
 public:
  virtual void eventShowDetailForDeal(const std::shared_ptr<MTDealsEntryDO>& deal) = 0;
  virtual void eventShowAllVouchers() = 0;
  virtual bool isUSAPI() const = 0;
};

class MTDealsViewProtocol : public virtual MTListViewProtocol {
 public:
  // Back to the top, and the list anew from its first page.
  virtual void refreshData() = 0;
};
