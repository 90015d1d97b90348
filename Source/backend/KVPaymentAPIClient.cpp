/*
 * Requests a merchant's payments and turns the JSON answers into dashboard values or stored
 * objects. Each public read builds a path and hands it to a shared request step, which maps the
 * answer, saves where it stores anything, and then completes. A statement summary becomes a tree:
 * deal payments hold option payments, which hold items, and composed identifiers let several
 * entries share a deal or an option. The old tree has to be deleted before a new one is built,
 * because items are created without looking for an existing one.
 */
#include "Source/backend/KVPaymentAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAPaymentAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSPaymentAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVDealPayment.h"
#include "Source/backend/model/KVItemPayment.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVOptionPayment.h"

using foundation::Json;

namespace {

// Keeps an absent number absent instead of making it 0, so a missing amount does not read as a
// payment of zero.
std::optional<std::int64_t> integerOf(const std::optional<store::Value>& number) {
  if (!number) return std::nullopt;
  return number->integerValue();
}

}  // namespace

std::shared_ptr<KVPaymentAPIClient> KVAPI::paymentClient() { return clientForClass<KVPaymentAPIClient>(); }

std::shared_ptr<KVPaymentAPIClient> KVPaymentAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSPaymentAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAPaymentAPIClient>();
  return nullptr;
}

void KVPaymentAPIClient::getLastPaymentForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                    DashboardCompletion completion) {
  getLastPaymentFromURLPath(newestPaymentPath(), dashboardInfo, std::move(completion));
}

// Used by both the dashboard read and readNewestPayment, so the two send the same query. Nothing
// here sorts: one payment on page 1 is the newest only because the back end answers in that order.
std::shared_ptr<KVPathMaker> KVPaymentAPIClient::newestPaymentPath() const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("payments"));
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  return maker;
}

void KVPaymentAPIClient::readNewestPayment(std::function<void(const std::shared_ptr<const net::Response>&)> ended) {
  // Success and failure each hold a copy of `hear`; the shared pointer gives both the same
  // function object, whichever of them runs.
  auto shared = std::make_shared<decltype(ended)>(std::move(ended));
  const auto hear = [shared](const Task& task) {
    // A null task means there is no response to show, so `ended` gets null rather than a
    // dereference of nothing. The parsed body is ignored on both routes.
    if (*shared) (*shared)(task ? task->response() : nullptr);
  };
  GET(newestPaymentPath(), [hear](const Task& task, const std::optional<Json>&) { hear(task); },
      [hear](const Task& task, const foundation::DomainError&) { hear(task); });
}

void KVPaymentAPIClient::getPaymentsPage(int page, int pageSize, PaymentsCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("payments"));
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  maker->addQueryParam("subversion", Json(1));
  getPaymentsFromURLPath(maker, std::move(completion));
}

void KVPaymentAPIClient::getPaymentDetailsForPayment(const std::shared_ptr<KVMerchantPayment>& payment,
                                                     PaymentCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathSegments("accounts_payable/statements");
  // A null payment and a payment without a statement identifier reach the path maker alike, as a
  // missing required component.
  maker->appendRequiredPathComponent(payment ? payment->statementId() : std::nullopt, "statement identifier");
  maker->appendPathComponent(std::string("summary"));
  getPaymentDetailFromURLPath(maker, payment, std::move(completion));
}

// MARK: Shared request steps

void KVPaymentAPIClient::getLastPaymentFromURLPath(const KVRequestPath& path,
                                                   const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                   DashboardCompletion completion) {
  GET(path,
      // No payment clears the dashboard's payment: it is not an error. No body (or one that is not
      // an object) is error 1000, and the dashboard keeps what it shows.
      KVClientSupport::onObjectAnswer(completion, [dashboardInfo](const Json& answer,
                                                                  const DashboardCompletion& completion) {
        const Json& payment = KVClientSupport::firstObjectForKey(answer, "payments");
        const Json& amount = KVClientSupport::objectForKey(payment, "amount");
        // A null dashboard is accepted: the setters are skipped and the completion gets null
        // without an error. Otherwise all four setters run whatever the answer holds, so a field
        // missing from it clears the old value instead of mixing two payments.
        if (dashboardInfo) {
          dashboardInfo->setPaymentAmount(integerOf(KVJSON::numberForKey(amount, "amount")));
          dashboardInfo->setPaymentCurrency(KVJSON::stringForKey(amount, "currencyCode"));
          dashboardInfo->setPaymentDate(KVJSON::utcDateForKey(payment, "checkDate", KVJSON::kDateFormatZ));
          dashboardInfo->setPaymentStatus(KVJSON::stringForKey(payment, "status"));
        }
        completion(dashboardInfo, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVPaymentAPIClient::getPaymentsFromURLPath(const KVRequestPath& path, PaymentsCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const PaymentsCompletion& completion) {
        Payments payments;
        for (const auto& element : KVClientSupport::arrayForKey(answer, "payments")) {
          // The "uuid" becomes the stored payment's identifier, so an element without it could not
          // be matched to its record later. Only that element is skipped; the rest of the page
          // goes on in answer order.
          if (!KVClientSupport::nonEmptyString(element, "uuid")) {
            KVClientSupport::logKVErrorWithCode(17000, "156", "-[KVPaymentAPIClient getPaymentsFromURLPath:onCompletion:]");
            continue;
          }
          payments.push_back(KVMerchantPayment::persistManagedObjectWithDictionary(
              kv_paymentDictFromPaymentResponse(element), false));
        }
        // One save covers the whole page, and it comes before the completion hears of the
        // payments.
        KVManagedObject::persistContext();
        completion(std::move(payments), std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVPaymentAPIClient::getPaymentDetailFromURLPath(const KVRequestPath& path,
                                                     const std::shared_ptr<KVMerchantPayment>& payment,
                                                     PaymentCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [payment](const Json& answer, const PaymentCompletion& completion) {
        // Runs only once an object has arrived, so a failed request or an empty answer leaves the
        // previous statement stored. It must precede the loop, or the new items would be added to
        // the old ones.
        kv_removeDetailsForPayment(payment);
        for (const auto& entry : KVClientSupport::arrayForKey(answer, "summary")) kv_payment(payment, entry);
        KVManagedObject::persistContext();
        completion(payment, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// MARK: Mappings

store::Dictionary KVPaymentAPIClient::kv_paymentDictFromPaymentResponse(const Json& payment) {
  const Json& amount = KVClientSupport::objectForKey(payment, "amount");
  // A payment without "checkNumber" shows its "id" in that place: an answer with only "id" 77 as a
  // string is stored with check number 77. The identifier is still taken from "uuid".
  auto checkNumber = KVJSON::stringForKey(payment, "checkNumber");
  if (!checkNumber) checkNumber = KVJSON::stringForKey(payment, "id");
  store::Dictionary values{
      {KVMerchantPaymentAttributes::identifier(), NullIfNil(KVJSON::stringForKey(payment, "uuid"))},
      {KVMerchantPaymentAttributes::checkNumber(), NullIfNil(checkNumber)},
      {KVMerchantPaymentAttributes::isEFTPayment(), store::Value(KVJSON::boolForKey(payment, "eftPayment", false))},
      {KVMerchantPaymentAttributes::amount(), NullIfNil(KVJSON::numberForKey(amount, "amount"))},
      {KVMerchantPaymentAttributes::currency(), NullIfNil(KVJSON::stringForKey(amount, "currencyCode"))},
      {KVMerchantPaymentAttributes::checkDate(), NullIfNil(KVJSON::utcDateForKey(payment, "checkDate", KVJSON::kDateFormatZ))},
      {KVMerchantPaymentAttributes::status(), NullIfNil(KVJSON::stringForKey(payment, "status"))},
      {KVMerchantPaymentAttributes::statementId(), NullIfNil(KVJSON::stringForKey(payment, "statementUuid"))},
  };
  // Drops the entries that NullIfNil left null, so the dictionary carries just the fields the
  // answer filled.
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

void KVPaymentAPIClient::kv_removeDetailsForPayment(const std::shared_ptr<KVMerchantPayment>&) {
  // The store keeps the statement of one payment at a time.
  KVItemPayment::deleteAll();
  // Deletion goes from the leaves up: items refer to options, and options refer to deals.
  KVOptionPayment::deleteAll();
  KVDealPayment::deleteAll();
  KVManagedObject::persistContext();
}

void KVPaymentAPIClient::kv_payment(const std::shared_ptr<KVMerchantPayment>& payment, const Json& detail) {
  // The order follows the references: the option needs the deal, and the items need the option.
  // Without a deal there is no option either, yet the items are still stored, tied to the payment
  // alone.
  const auto dealPayment = kv_dealPaymentForPayment(payment, detail);
  KVManagedObject::persistContext();
  const auto optionPayment = kv_optionPaymentForDealPayment(dealPayment, detail);
  KVManagedObject::persistContext();
  const Json& details = KVClientSupport::objectForKey(detail, "details");
  // Credits and invoices become the same kind of item; only the flag tells them apart, false for a
  // credit and true for an invoice.
  for (const auto& credit : KVClientSupport::arrayForKey(details, "credits")) {
    kv_itemPaymentForPayment(payment, optionPayment, false, credit);
    KVManagedObject::persistContext();
  }
  for (const auto& invoice : KVClientSupport::arrayForKey(details, "invoices")) {
    kv_itemPaymentForPayment(payment, optionPayment, true, invoice);
    KVManagedObject::persistContext();
  }
}

std::shared_ptr<KVDealPayment> KVPaymentAPIClient::kv_dealPaymentForPayment(
    const std::shared_ptr<KVMerchantPayment>& payment, const Json& response) {
  const auto dealUuid = KVJSON::stringForKey(response, "dealUuid");
  // Both parts are needed: the deal identifier for the key, and the payment for the key and the
  // link.
  if (!dealUuid || !payment) return nullptr;
  // Several entries of one deal share its deal payment.
  const std::string localIdentifier = payment->statementId().value_or("") + *dealUuid;
  // Statement S1 and deal D1 give the key S1D1. A second entry with that key gets the existing
  // object back before any setter runs, so the title and launch date stay those of the first
  // entry.
  if (auto existing = KVDealPayment::fetchWithIdentifier(localIdentifier)) return existing;
  auto dealPayment = KVDealPayment::createEntity();
  dealPayment->setLocalIdentifier(localIdentifier);
  dealPayment->setTitle(KVJSON::stringForKey(response, "dealTitle"));
  // The launch date is read with another format than a payment's "checkDate"; the two are not
  // interchangeable.
  dealPayment->setLaunchDate(KVJSON::utcDateForKey(response, "launchDate", KVJSON::kDateFormatMilliseconds));
  dealPayment->setPayment(payment);
  return dealPayment;
}

std::shared_ptr<KVOptionPayment> KVPaymentAPIClient::kv_optionPaymentForDealPayment(
    const std::shared_ptr<KVDealPayment>& dealPayment, const Json& response) {
  const auto productId = KVJSON::stringForKey(response, "inventoryProductId");
  // Without the product's identifier the option cannot be told apart: its items go without one.
  if (!dealPayment || !productId) return nullptr;
  // Extends the deal's key: S1D1 with product P1 gives S1D1P1, so the same product under another
  // deal stays a separate option.
  const std::string localIdentifier = dealPayment->localIdentifier().value_or("") + *productId;
  // As with deals, the first entry's title is kept when a later one names the same option.
  if (auto existing = KVOptionPayment::fetchWithIdentifier(localIdentifier)) return existing;
  auto optionPayment = KVOptionPayment::createEntity();
  optionPayment->setLocalIdentifier(localIdentifier);
  optionPayment->setTitle(KVJSON::stringForKey(response, "title"));
  optionPayment->setDealPayment(dealPayment);
  return optionPayment;
}

std::shared_ptr<KVItemPayment> KVPaymentAPIClient::kv_itemPaymentForPayment(
    const std::shared_ptr<KVMerchantPayment>& payment, const std::shared_ptr<KVOptionPayment>& optionPayment,
    bool isInvoice, const Json& response) {
  const Json& amount = KVClientSupport::objectForKey(response, "moneyAmount");
  const Json& averageTaken = KVClientSupport::objectForKey(response, "moneyAverageMerchantTake");
  // Items have no identifier to look up, so each call adds one. Mapping the same summary twice
  // without the deletion in between would double them.
  auto item = KVItemPayment::createEntity();
  item->setIsInvoice(isInvoice);
  item->setPayment(payment);
  // May be null, when the entry named no deal or no product.
  item->setOptionPayment(optionPayment);
  item->setReasonCode(KVJSON::stringForKey(response, "reasonCode"));
  // A missing amount stays absent, while the average, unit count, percentage and payment number
  // below fall back to 0.
  item->setAmount(integerOf(KVJSON::numberForKey(amount, "amount")));
  // Statement items name their currency "amountCurrency", unlike the "currencyCode" of the payment
  // list. Only the average's currency has a fallback, USD.
  item->setCurrency(KVJSON::stringForKey(amount, "amountCurrency"));
  item->setAmountAverageTaken(KVJSON::longLongForKey(averageTaken, "amount", 0));
  item->setCurrencyAverageTaken(KVJSON::stringForKey(averageTaken, "amountCurrency", std::string("USD")));
  item->setUnitCount(KVJSON::longLongForKey(response, "unitCountAtCalculation", 0));
  item->setPaymentPercentage(KVJSON::floatForKey(response, "paymentPercentage", 0));
  item->setPaymentNumber(KVJSON::longLongForKey(response, "paymentNumber", 0));
  return item;
}
