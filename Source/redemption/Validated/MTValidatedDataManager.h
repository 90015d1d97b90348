#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Source/redemption/KVRedemptionController.h"
#include "Source/redemption/Validated/MTValidatedDataManagerInputProtocol.h"
#include "Source/redemption/Validated/MTValidatedError.h"
#include "Source/shell/module/MTDataManager.h"

class KVVoucherSearch;

// The validated module's data manager: vouchers and search hits by local identifier, the bill
// and tip put on a voucher, redemption through its redemption controller, the edit of an earlier
// redemption through the voucher client, and the validation of several search hits together.
//
// The search hits of one request form a batch with an identity of its own, validated through a
// redemption controller of its own: the batch ends exactly once, when every code has been
// answered (the failed ones only make the result shorter), and answers of an earlier batch are
// ignored. The same hits asked for again while their batch is under way are not sent again; the
// newer completion hears the end of that batch. Hits without a code to validate end the batch at
// once with no vouchers.
class MTValidatedDataManager : public MTDataManager<MTValidatedError>,
                               public MTValidatedDataManagerInputProtocol,
                               public KVRedemptionControllerDelegate,
                               public std::enable_shared_from_this<MTValidatedDataManager> {
 public:
  MTValidatedDataManager();
  ~MTValidatedDataManager() override;

  // Redeems; its delegate is this data manager once the data manager is shared.
  const std::shared_ptr<KVRedemptionController>& redemptionController();

  std::vector<std::shared_ptr<KVVoucher>> getVouchersWithIds(const std::vector<std::string>& voucherIds,
                                                             std::string* error) override;
  std::shared_ptr<KVVoucher> getVoucherWithId(const std::string& voucherId, std::string* error) override;
  std::shared_ptr<KVVoucher> updateVoucherWithId(const std::string& voucherId, std::int64_t totalAmount,
                                                 std::int64_t tipAmount, std::string* error) override;
  void validateVoucherSearchIds(const std::vector<std::string>& searchIds, VouchersCompletion completion) override;
  void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) override;
  void editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher, std::optional<std::int64_t> totalAmount,
                           std::optional<std::int64_t> tipAmount, VoucherCompletion completion) override;

  // The current batch: its codes, the vouchers validated so far (in the order their answers
  // came), and how many of its validations failed.
  std::vector<std::string> multiValidationCodes() const;
  std::vector<std::shared_ptr<KVVoucher>> multiValidations() const;
  std::size_t failedMultiValidations() const;
  // A batch is under way.
  bool isValidatingBatch() const;

  // KVRedemptionControllerDelegate: the redemption answers (validations go to the batches).
  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override;
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override;

  // How each batch makes its redemption controller (tests answer from stand-ins).
  using ControllerFactory = std::function<std::shared_ptr<KVRedemptionController>()>;
  void setBatchControllerFactory(ControllerFactory factory) { batchControllers_ = std::move(factory); }

 private:
  class Batch;
  void mt_batchDidFinish(const Batch& batch);
  std::shared_ptr<KVVoucherSearch> mt_getVoucherSearchWithId(const std::string& searchId, std::string* error);
  std::vector<std::shared_ptr<KVVoucherSearch>> mt_getVoucherSearchsWithIds(const std::vector<std::string>& searchIds,
                                                                            std::string* error);

  std::shared_ptr<KVRedemptionController> redemptionController_;
  ControllerFactory batchControllers_;
  std::shared_ptr<Batch> batch_;
  VouchersCompletion voucherValidationHandler_;
  VoucherCompletion voucherRedeemHandler_;
};
