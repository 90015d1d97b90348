#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/store/Value.h"

class KVDashboardInfo;
class KVDealPayment;
class KVItemPayment;
class KVMerchantPayment;
class KVOptionPayment;

// The payment family: the last payment for the dashboard, pages of the payment history, and the
// statement summary of one payment broken down by deal, option and item. Payments are stored as
// KVMerchantPayment (updated by identifier); the statement objects of the last answered summary
// as KVDealPayment, KVOptionPayment and KVItemPayment.
//
// Every completion runs on the main queue.
class KVPaymentAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Payments = std::vector<std::shared_ptr<KVMerchantPayment>>;
  using DashboardCompletion = std::function<void(const std::shared_ptr<KVDashboardInfo>& info, const Error& error)>;
  using PaymentsCompletion = std::function<void(const std::optional<Payments>& payments, const Error& error)>;
  using PaymentCompletion = std::function<void(const std::shared_ptr<KVMerchantPayment>& payment, const Error& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVPaymentAPIClient> APIClientForPlatform(int platform);

  // Fills the dashboard's payment amount, currency and date from the newest payment (not saved);
  // without payments the three are cleared and there is no error; without an answer body (or with
  // one that is not an object) nothing changes and the error is 1000.
  void getLastPaymentForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                  DashboardCompletion completion);
  // The same read into nothing, for its answer alone: `ended` hears the answer as it came (status
  // and header fields), or nothing when none came (not sent, no answer, dropped at the door).
  void readNewestPayment(std::function<void(const std::shared_ptr<const net::Response>& response)> ended);
  // Payments without "uuid" are left out (and logged); an empty page is no error.
  void getPaymentsPage(int page, int pageSize, PaymentsCompletion completion);
  // Replaces every stored statement object with those of this payment's statement.
  void getPaymentDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment, PaymentCompletion completion);

  static store::Dictionary kv_paymentDictFromPaymentResponse(const Json& payment);

 protected:
  KVPaymentAPIClient() = default;
  // The first page of one payment: the newest.
  std::shared_ptr<KVPathMaker> newestPaymentPath() const;

  void getLastPaymentFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                 DashboardCompletion completion);
  void getPaymentsFromURLPath(const KVRequestPath& path, PaymentsCompletion completion);
  void getPaymentDetailFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVMerchantPayment>& payment,
                                   PaymentCompletion completion);

  // Deletes every stored deal, option and item payment (of all payments) and saves.
  static void kv_removeDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment);
  // The deal payment, option payment and items of one summary entry.
  static void kv_payment(const std::shared_ptr<KVMerchantPayment>& payment, const Json& detail);
  static std::shared_ptr<KVDealPayment> kv_dealPaymentForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                                                 const Json& response);
  static std::shared_ptr<KVOptionPayment> kv_optionPaymentForDealPayment(const std::shared_ptr<KVDealPayment>& dealPayment,
                                                                         const Json& response);
  static std::shared_ptr<KVItemPayment> kv_itemPaymentForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                                                 const std::shared_ptr<KVOptionPayment>& optionPayment,
                                                                 bool isInvoice, const Json& response);
};
