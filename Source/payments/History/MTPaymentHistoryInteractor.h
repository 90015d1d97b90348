#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/History/MTPaymentHistoryDataManager.h"
#include "Source/payments/History/MTPaymentHistoryInteractorInputProtocol.h"
#include "Source/payments/History/MTPaymentHistoryInteractorOutputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

class KVMerchantPayment;

// The payments shown so far, 25 a page in the server's order; only payments with a status the
// list shows are kept. A reset takes effect when the next page arrives with a list, so a failed
// refresh leaves the rows on screen.
class MTPaymentHistoryInteractor
    : public MTInteractor<MTPaymentHistoryInteractorOutputProtocol, MTPaymentHistoryDataManagerInputProtocol>,
      public MTPaymentHistoryInteractorInputProtocol,
      public std::enable_shared_from_this<MTPaymentHistoryInteractor> {
 public:
  using DataManager = MTPaymentHistoryDataManager;
  static constexpr int kPageSize = 25;

  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  void resetContent(const std::optional<std::string>& key) override;
  std::any getObjectWithId(const std::string& identifier, const std::optional<std::string>& key,
                           std::optional<MTAbstractError>& error) override;
  bool isUSAPI() override;

  bool resetContentPending() const { return resetContent_; }
  const std::vector<std::shared_ptr<KVMerchantPayment>>& payments() const { return payments_; }

 private:
  void handlePage(unsigned long page, const std::optional<KVPaymentAPIClient::Payments>& payments,
                  const KVPaymentAPIClient::Error& error, const PageCompletion& completion);

  std::vector<std::shared_ptr<KVMerchantPayment>> payments_;
  bool resetContent_ = false;
};
