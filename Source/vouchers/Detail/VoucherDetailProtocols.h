/*
 * Defines the interfaces through which the parts of the voucher detail screen talk to each other.
 * Events go from view to presenter, then through the interactor's input to the data manager, whose
 * Completion starts the way back through the interactor's output to the view. Display objects
 * cross the upper boundaries, while KVVoucher stays between data manager and interactor.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/vouchers/Detail/VoucherDetailDO.h"
#include "platform/foundation/DomainError.h"

// Forward declarations are enough here, because both types appear just as references or behind
// shared pointers.
class KVVoucher;
class MTAbstractError;

// The voucher list, told on return whether the voucher was changed.
class VoucherDetailDelegate {
 public:
  virtual ~VoucherDetailDelegate() = default;
  virtual void eventVoucherDetailDidReturnWithVoucherUUID(const std::string& voucherUUID, bool didChange) = 0;
};

class VoucherDetailViewProtocol {
 public:
  virtual ~VoucherDetailViewProtocol() = default;
  // The voucher may be null: the presenter passes a null through, and the view controller then
  // shows no rows.
  virtual void updateViewWithDO(const std::shared_ptr<VoucherDetailDO>& voucher) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  virtual void showLoading(bool show) = 0;
  // Separate from showLoading, so that saving an edit and the first load can be shown in different
  // ways.
  virtual void showLoadingUpdate(bool show) = 0;
};

class VoucherDetailPresenterProtocol {
 public:
  virtual ~VoucherDetailPresenterProtocol() = default;
  virtual std::optional<std::string> voucherUUID() const = 0;
  // Must come before eventViewReady, which loads whatever id is set at that moment.
  virtual void setVoucherUUID(const std::optional<std::string>& uuid) = 0;
  virtual void eventViewReady() = 0;
  virtual void eventViewDidReturn() = 0;
  virtual void eventExpandFinePrint(const std::shared_ptr<VoucherDetailDO>& voucher) = 0;
  virtual void eventUpdateBillTotal(std::int64_t bill, std::int64_t tip) = 0;
};

// Each request has its own pair of answers, so the presenter knows which indicator to hide without
// remembering what it asked for.
class VoucherDetailInteractorOutputProtocol {
 public:
  virtual ~VoucherDetailInteractorOutputProtocol() = default;
  virtual void didRequestVoucherDetail(const std::shared_ptr<VoucherDetailDO>& voucher) = 0;
  virtual void didFailRequestVoucherDetail(const MTAbstractError& error) = 0;
  virtual void didRequestUpdateBillTotal(const std::shared_ptr<VoucherDetailDO>& voucher) = 0;
  virtual void didFailRequestUpdateBillTotal(const MTAbstractError& error) = 0;
};

class VoucherDetailInteractorInputProtocol {
 public:
  virtual ~VoucherDetailInteractorInputProtocol() = default;
  virtual void requestVoucherDetail(const std::string& voucherUUID) = 0;
  virtual void requestUpdateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip) = 0;
};

// A Completion receives a voucher, an error or neither. The interactor reads the error first and
// reports a null voucher without an error as a failure, so an implementation need not build an
// error for that case.
class VoucherDetailDataManagerProtocol {
 public:
  using Completion =
      std::function<void(const std::shared_ptr<KVVoucher>& voucher, const std::optional<foundation::DomainError>& error)>;
  virtual ~VoucherDetailDataManagerProtocol() = default;
  // Returns its voucher directly, while getVoucherDetail and updateBillTotal answer through a
  // Completion.
  virtual std::shared_ptr<KVVoucher> fetchVoucherDetail(const std::string& voucherUUID) = 0;
  virtual void getVoucherDetail(const std::string& voucherUUID, Completion completion) = 0;
  virtual void updateBillTotal(const std::string& voucherUUID, std::int64_t bill, std::int64_t tip,
                               Completion completion) = 0;
};
