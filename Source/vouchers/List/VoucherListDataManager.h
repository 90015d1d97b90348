#pragma once

#include <memory>

#include "Source/shell/module/MTDataManager.h"
#include "Source/vouchers/List/VoucherListError.h"
#include "Source/vouchers/List/VoucherListProtocols.h"

class KVVoucherAPIClient;

// Turns the criteria into the voucher client's page request. A back end that does not offer the
// voucher pages answers at once with an empty page, so the list ends instead of waiting.
class VoucherListDataManager : public MTDataManager<VoucherListError>, public VoucherListDataManagerProtocol {
 public:
  VoucherListDataManager();

  const std::shared_ptr<KVVoucherAPIClient>& voucherAPI() const { return voucherAPI_; }
  void setVoucherAPI(std::shared_ptr<KVVoucherAPIClient> client) { voucherAPI_ = std::move(client); }

  void getVouchers(long page, long pageSize, const FilterCriteria& criteria, Completion completion) override;

  // The code prefix of a request: the searched code and "*", or nothing.
  static std::optional<std::string> codePrefix(const FilterCriteria& criteria);
  // The campaign's deal, or the empty text.
  static std::string dealIdentifier(const FilterCriteria& criteria);

 private:
  std::shared_ptr<KVVoucherAPIClient> voucherAPI_;
};
