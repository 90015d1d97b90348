#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/KVRedemptionController.h"
#include "Source/redemption/Validated/MTValidatedDataManagerInputProtocol.h"
#include "Source/redemption/Validated/MTValidatedError.h"
#include "Source/shell/module/MTDataManager.h"

class KVVoucherSearch;

// The validated module's data manager: vouchers and search hits by local identifier, the bill
// and tip put on a voucher, redemption, the edit of an earlier redemption through the voucher
// client, and the validation of several search hits together.
//
// Each redemption and each batch of search hits goes through a redemption controller of its own,
// so that every answer reaches the request it belongs to, exactly once, and nothing is kept once
// it has been answered. A batch ends when every code has been answered: a voucher answered in a
// state that cannot be redeemed is in the result after the validated ones, a code without an
// answer only makes the result shorter, and a batch with no voucher at all ends with the first
// error; answers of an earlier batch are ignored. The same hits asked for again
// while their batch is under way are not sent again; the newer completion hears the end of that
// batch. Hits without a code to validate end the batch at once with no vouchers.
class MTValidatedDataManager : public MTDataManager<MTValidatedError>,
                               public MTValidatedDataManagerInputProtocol,
                               public std::enable_shared_from_this<MTValidatedDataManager> {
 public:
  MTValidatedDataManager();
  ~MTValidatedDataManager() override;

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
  // Redemptions under way.
  std::size_t pendingRedemptions() const { return redemptions_.size(); }

  // How each redemption and each batch makes its redemption controller (tests answer from
  // stand-ins).
  using ControllerFactory = std::function<std::shared_ptr<KVRedemptionController>()>;
  void setRedemptionControllerFactory(ControllerFactory factory) { controllers_ = std::move(factory); }

 private:
  class Batch;
  class Redemption;
  std::shared_ptr<KVRedemptionController> mt_newController() const;
  void mt_batchDidFinish(const Batch& batch);
  void mt_redemptionDidFinish(const Redemption& redemption);
  std::shared_ptr<KVVoucherSearch> mt_getVoucherSearchWithId(const std::string& searchId, std::string* error);
  std::vector<std::shared_ptr<KVVoucherSearch>> mt_getVoucherSearchsWithIds(const std::vector<std::string>& searchIds,
                                                                            std::string* error);

  ControllerFactory controllers_;
  std::shared_ptr<Batch> batch_;
  std::vector<std::shared_ptr<Redemption>> redemptions_;
  VouchersCompletion voucherValidationHandler_;
  // What each voucher held before a redemption put the typed bill and tip on it: the record's,
  // as last known. A refused redemption stored none of the typed amounts, so the edit that follows
  // it puts these back before sending.
  struct HeldAmounts {
    std::optional<std::int64_t> bill;
    std::optional<std::int64_t> tip;
  };
  std::map<std::string, HeldAmounts> heldBeforeRedemption_;
};
