/*
 * Turns a voucher identifier into a back-end request and passes the outcome to a completion. Both
 * requests start by looking up the voucher, since the client needs its codes or the object itself.
 * If that lookup or the client is missing, the completion runs before the method returns;
 * otherwise it runs when the client answers. Callers must therefore cope with both timings.
 */
#include "Source/vouchers/Detail/VoucherDetailDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVError.h"
#include "Source/tracking/RemoteLogger.h"

std::shared_ptr<KVVoucher> VoucherDetailDataManager::fetchVoucherDetail(const std::string& voucherUUID) {
  return KVVoucher::fetchWithIdentifier(voucherUUID);
}

void VoucherDetailDataManager::getVoucherDetail(const std::string& voucherUUID, Completion completion) {
  auto voucher = fetchVoucherDetail(voucherUUID);
  if (!voucher) {
    if (completion) completion(nullptr, VoucherDetailError::voucherDetailGenericErrorWithError(nullptr));
    return;
  }
  // Without a main code there is nothing to request by. This case is logged and has its own error
  // code, unlike a missing voucher or client, which gives the generic error.
  if (!voucher->mainCode()) {
    const KVError error = KVError::errorWithCode(kInvalidVoucherDataCode);
    RemoteLogger::logErrorWithCode(error, std::nullopt, std::string("21"),
                                   std::string("getVoucherDetail(_:completion:)"));
    if (completion) completion(nullptr, error);
    return;
  }
  auto client = KVAPI::voucherClient();
  if (!client) {
    if (completion) completion(nullptr, VoucherDetailError::voucherDetailGenericErrorWithError(nullptr));
    return;
  }
  // The completion is captured by copy, so it outlives this call, and an empty one is tolerated.
  // The client's answer and error are passed on unchanged.
  client->getVoucherWithCode(voucher->mainCode(), voucher->secondaryCode(), std::nullopt,
                             [completion](const std::shared_ptr<KVVoucher>& answer,
                                          const std::optional<foundation::DomainError>& error) {
                               if (completion) completion(answer, error);
                             });
}

void VoucherDetailDataManager::updateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip,
                                               Completion completion) {
  auto voucher = fetchVoucherDetail(voucherUUID);
  // A missing voucher leaves the client null as well, so the single check below covers both cases
  // and the voucher is not null when it is sent.
  auto client = voucher ? KVAPI::voucherClient() : nullptr;
  if (!client) {
    if (completion) completion(nullptr, VoucherDetailError::voucherDetailGenericErrorWithError(nullptr));
    return;
  }
  client->editRedeemedVoucher(voucher, bill, tip,
                              [completion](const std::shared_ptr<KVVoucher>& answer,
                                           const std::optional<foundation::DomainError>& error) {
                                if (completion) completion(answer, error);
                              });
}
