/*
 * Exercises the payment client: a page of payments, the last payment shown on the dashboard, and
 * the statement summary behind a payment's details. The helpers wait for the completion and return
 * its values in an Outcome. The list calls share one path and differ in their paging, while the
 * details call builds its path from the payment's statement id. A summary fills the store with a
 * tree of deal, option and item payments, and the next summary replaces that tree, so the tests
 * count objects over the whole store.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAPaymentAPIClient.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/KVUSPaymentAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVDealPayment.h"
#include "Source/backend/model/KVItemPayment.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVOptionPayment.h"
#include "Source/shell/KVError.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Json;
using Payments = KVPaymentAPIClient::Payments;

// The payments page and the dashboard's last payment both read from this path.
const std::string kPaymentsPath = std::string("v2/merchants/") + kUSMerchantUUID + "/payments";
constexpr const char* kClearedStatement = "9a1b2c3d-0000-4e5f-8a9b-0000000026a1";
constexpr const char* kSentStatement = "9a1b2c3d-0000-4e5f-8a9b-0000000025c2";

// The path is keyed by the statement, so a payment needs a statement id before its details can be
// fetched.
std::string statementPath(const std::string& statement) {
  return std::string("v2/merchants/") + kUSMerchantUUID + "/accounts_payable/statements/" + statement + "/summary";
}

class PaymentClientTest : public ClientFamilyTest {
 protected:
  Outcome<Payments> paymentsPage(int page, int pageSize) {
    Outcome<Payments> outcome;
    KVAPI::paymentClient()->getPaymentsPage(page, pageSize, [&](const auto& payments, const auto& error) {
      ++outcome.calls;
      // On failure the list stays empty, as it does for a page without payments; the error tells
      // them apart.
      if (payments) outcome.result = *payments;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  // The client writes into the info object passed in. On success the result is that same object,
  // on failure it is null and the object keeps its values.
  Outcome<std::shared_ptr<KVDashboardInfo>> lastPayment(const std::shared_ptr<KVDashboardInfo>& info) {
    Outcome<std::shared_ptr<KVDashboardInfo>> outcome;
    KVAPI::paymentClient()->getLastPaymentForDashboard(info, [&](const auto& filled, const auto& error) {
      ++outcome.calls;
      outcome.result = filled;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  Outcome<std::shared_ptr<KVMerchantPayment>> details(const std::shared_ptr<KVMerchantPayment>& payment) {
    Outcome<std::shared_ptr<KVMerchantPayment>> outcome;
    KVAPI::paymentClient()->getPaymentDetailsForPayment(payment, [&](const auto& detailed, const auto& error) {
      ++outcome.calls;
      outcome.result = detailed;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  // Makes a payment with just what the details call needs, so a test can ask for a statement
  // without loading a page of payments first. The statement id is set apart from the identifier,
  // which gets a prefix so that the two can't be mixed up unnoticed.
  static std::shared_ptr<KVMerchantPayment> paymentWithStatement(const std::string& statement) {
    auto payment = KVMerchantPayment::createEntity();
    payment->setIdentifier("payment-" + statement);
    payment->setStatementId(statement);
    return payment;
  }
};

TEST_F(PaymentClientTest, LastPaymentFillsTheDashboard) {
  logInUS();
  auto info = KVDashboardInfo::createEntity();
  const auto outcome = lastPayment(info);
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, info);
  const auto request = onlyRequest("GET", kPaymentsPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"page", "per_page", "subversion"}));
  EXPECT_EQ(request.queryValue("page"), "1");
  // One payment from page 1 is enough: the first payment of the answer is taken as the last one
  // made.
  EXPECT_EQ(request.queryValue("per_page"), "1");
  EXPECT_EQ(request.queryValue("subversion"), "1");
  EXPECT_EQ(info->paymentAmount(), 96400);
  EXPECT_EQ(info->paymentCurrency(), "USD");
  EXPECT_TRUE(info->paymentDate());
  // Where it stands, so that the dashboard says "paid" only of a payment that is.
  EXPECT_EQ(info->paymentStatus(), "not_started");

  // Without payments the payment is cleared and there is no error.
  answerOnce("GET", kPaymentsPath, {{"payments", Json::array()}});
  // The same info object is used again on purpose: it still holds the 96400 from the first call,
  // so the checks below show that old values are cleared and not just left unset.
  EXPECT_FALSE(lastPayment(info).error);
  EXPECT_FALSE(info->paymentAmount());
  EXPECT_FALSE(info->paymentCurrency());
  EXPECT_FALSE(info->paymentDate());
  EXPECT_FALSE(info->paymentStatus());
}

TEST_F(PaymentClientTest, LastPaymentWithoutAnAnswerIs1000AndKeepsTheDashboard) {
  logInUS();
  auto info = KVDashboardInfo::createEntity();
  // Fills the dashboard first, so that there is something for the failed calls to keep.
  ASSERT_FALSE(lastPayment(info).error);
  const auto date = info->paymentDate();
  ASSERT_TRUE(date);
  for (const bool withoutBody : {true, false}) {
    SCOPED_TRACE(withoutBody ? "no body" : "an array");
    if (withoutBody) {
      answerOnceWithoutBody("GET", kPaymentsPath);
    } else {
      // The array wraps an object that would be valid by itself, so it is the outer shape alone
      // that makes the answer unusable.
      answerOnce("GET", kPaymentsPath, Json::array({{{"payments", Json::array()}}}));
    }
    const auto outcome = lastPayment(info);
    ASSERT_TRUE(outcome.error);
    // Both answers count as no answer at all. That differs from an empty list of payments, which
    // is a valid answer and clears the dashboard.
    EXPECT_EQ(outcome.error->code(), 1000);
    EXPECT_EQ(outcome.error->domain(), KVError::errorDomain());
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(info->paymentAmount(), 96400);
    EXPECT_EQ(info->paymentCurrency(), "USD");
    EXPECT_EQ(info->paymentDate(), date);
  }
}

TEST_F(PaymentClientTest, PaymentsPageInAnswerOrder) {
  logInUS();
  const auto outcome = paymentsPage(2, 3);
  ASSERT_FALSE(outcome.error);
  const auto request = onlyRequest("GET", kPaymentsPath);
  EXPECT_EQ(request.queryValue("page"), "2");
  EXPECT_EQ(request.queryValue("per_page"), "3");
  EXPECT_EQ(request.queryValue("subversion"), "1");
  ASSERT_EQ(outcome.result.size(), 3u);
  EXPECT_EQ(outcome.result[0]->checkNumber(), "100238");
  EXPECT_EQ(outcome.result[0]->status(), "sent_to_bank");
  EXPECT_EQ(outcome.result[0]->statementId(), kSentStatement);
  EXPECT_TRUE(outcome.result[0]->shouldHaveDetails());
  // No check number: the payment's id stands in.
  EXPECT_EQ(outcome.result[1]->checkNumber(), "880105");
  // A payment whose number was taken from its id isn't marked as an EFT payment.
  EXPECT_FALSE(outcome.result[1]->isEFTPaymentValue());
  EXPECT_EQ(outcome.result[1]->amount(), 77310);
  EXPECT_EQ(outcome.result[1]->currency(), "USD");
  EXPECT_EQ(outcome.result[2]->status(), "voided");
  EXPECT_TRUE(outcome.result[2]->isInvalid());
  // Each payment of the page is stored once, the voided one included.
  EXPECT_EQ(KVMerchantPayment::findAll().size(), 3u);
}

TEST_F(PaymentClientTest, PaymentsWithoutUuidAreSkippedAndAnEmptyPageIsNoError) {
  logInUS();
  // Three cases in one answer: a uuid with an id but no check number, an entry without a uuid, and
  // a uuid with a check number. The middle one is skipped even though it has an id and a check
  // number, since the uuid is what identifies a payment.
  answerOnce("GET", kPaymentsPath,
             {{"payments", Json::array({{{"uuid", "p-1"}, {"id", 1}},
                                        {{"id", 2}, {"checkNumber", "no uuid"}},
                                        {{"uuid", "p-3"}, {"checkNumber", "333"}}})}});
  auto outcome = paymentsPage(1, 25);
  ASSERT_EQ(outcome.result.size(), 2u);
  // The numeric id 1 becomes the text "1" when it stands in for the check number.
  EXPECT_EQ(outcome.result[0]->checkNumber(), "1");
  EXPECT_FALSE(outcome.result[0]->isEFTPaymentValue());
  EXPECT_EQ(outcome.result[1]->identifier(), "p-3");
  // Fatal, because the next line reads the last entry of the log and needs one to be there.
  ASSERT_EQ(remoteLogCount(17000), 1u);
  EXPECT_EQ(remoteLog_->entries().back().file, "156");

  answerOnce("GET", kPaymentsPath, {{"payments", Json::array()}});
  outcome = paymentsPage(1, 25);
  // An empty page must still run the completion, and just once; otherwise a caller would wait for
  // it without end.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.result.empty());

  answerOnceWithoutBody("GET", kPaymentsPath);
  outcome = paymentsPage(1, 25);
  EXPECT_EQ(outcome.code(), 1000);
}

TEST_F(PaymentClientTest, StatementSummaryBuildsDealOptionAndItemPayments) {
  logInUS();
  auto payment = paymentWithStatement(kClearedStatement);
  const auto outcome = details(payment);
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, payment);
  // The statement is named in the path, so the request carries no query at all.
  EXPECT_TRUE(queryKeys(onlyRequest("GET", statementPath(kClearedStatement))).empty());

  // Two entries of the pastry box share one deal payment with two option payments.
  ASSERT_EQ(KVDealPayment::findAll().size(), 2u);
  // A deal payment's local identifier is the statement id followed directly by the deal's id. The
  // same deal in two statements thus gives two separate objects.
  const auto pastry = KVDealPayment::fetchWithIdentifier(std::string(kClearedStatement) + "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  ASSERT_TRUE(pastry);
  EXPECT_EQ(pastry->title(), "Pastry Box for Two at Blue Door Bakery");
  EXPECT_EQ(pastry->launchDate()->description(), "2025-09-01 14:00:00 +0000");
  EXPECT_EQ(pastry->payment(), payment);
  EXPECT_EQ(pastry->optionPayments().size(), 2u);
  // The option payment's key extends its deal payment's key by the option id, here 401011, so it
  // is unique per statement, deal and option.
  const auto box = KVOptionPayment::fetchWithIdentifier(*pastry->localIdentifier() + "401011");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title(), "Pastry box for two");
  EXPECT_EQ(box->dealPayment(), pastry);
  ASSERT_EQ(box->itemPayments().size(), 3u);
  int invoices = 0;
  // Counts the invoices among the three items of this option: one is an invoice, the other two are
  // not.
  for (const auto& item : box->itemPayments()) invoices += item->isInvoiceValue() ? 1 : 0;
  EXPECT_EQ(invoices, 1);

  ASSERT_EQ(KVItemPayment::findAll().size(), 7u);
  // Every item hangs on the payment directly, whether or not it also belongs to an option.
  EXPECT_EQ(payment->itemPayments().size(), 7u);
  // The holdback invoice has no average take: 0 in "USD".
  std::shared_ptr<KVItemPayment> holdback;
  std::shared_ptr<KVItemPayment> adjustment;
  // The two items are picked by reason code, so the test doesn't depend on the order in which the
  // store lists them.
  for (const auto& item : KVItemPayment::findAll()) {
    if (item->reasonCode() == "net_event_percentage_holdback") holdback = item;
    if (item->reasonCode() == "international_redemption_breakage") adjustment = item;
  }
  ASSERT_TRUE(holdback);
  EXPECT_TRUE(holdback->isInvoiceValue());
  // The holdback lowers the payment, so its amount is negative.
  EXPECT_EQ(holdback->amount(), -3850);
  EXPECT_EQ(holdback->amountAverageTaken(), 0);
  EXPECT_EQ(holdback->currencyAverageTaken(), "USD");
  // The percentage is kept as a fraction: 0.05 stands for 5 percent.
  EXPECT_FLOAT_EQ(holdback->paymentPercentageValue(), 0.05f);
  // An entry without a deal makes items of the payment only.
  ASSERT_TRUE(adjustment);
  EXPECT_FALSE(adjustment->optionPayment());
  EXPECT_EQ(adjustment->payment(), payment);
  // Unit count and payment number read as 0 for such an entry.
  EXPECT_EQ(adjustment->unitCount(), 0);
  EXPECT_EQ(adjustment->paymentNumber(), 0);
  EXPECT_FALSE(adjustment->isInvoiceValue());
}

TEST_F(PaymentClientTest, AnotherSummaryRemovesTheStatementObjectsOfTheFirst) {
  logInUS();
  // The first summary is there to fill the store; its seven items are what the second one has to
  // remove.
  details(paymentWithStatement(kClearedStatement));
  ASSERT_EQ(KVItemPayment::findAll().size(), 7u);
  const auto second = details(paymentWithStatement(kSentStatement));
  ASSERT_FALSE(second.error);
  EXPECT_EQ(KVDealPayment::findAll().size(), 2u);
  EXPECT_EQ(KVOptionPayment::findAll().size(), 2u);
  // Two items, not 7 + 2 = 9: the first statement's objects were removed before or while the
  // second's were stored.
  EXPECT_EQ(KVItemPayment::findAll().size(), 2u);
  for (const auto& dealPayment : KVDealPayment::findAll()) {
    // The local identifier begins with the statement id, so this prefix check shows that the deal
    // payments left belong to the second statement.
    EXPECT_EQ(dealPayment->localIdentifier()->rfind(kSentStatement, 0), 0u);
  }
  // An answer without a body leaves them.
  answerOnceWithoutBody("GET", statementPath(kClearedStatement));
  // The old objects may be removed only once a usable answer is there; a failed call must not
  // empty the details already stored.
  EXPECT_EQ(details(paymentWithStatement(kClearedStatement)).code(), 1000);
  EXPECT_EQ(KVItemPayment::findAll().size(), 2u);
}

TEST_F(PaymentClientTest, EmeaPathsCarryTheCountry) {
  logInEMEA();
  const auto outcome = paymentsPage(1, 25);
  ASSERT_FALSE(outcome.error);
  onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantUUID + "/payments");
  ASSERT_EQ(outcome.result.size(), 3u);
  EXPECT_EQ(outcome.result[0]->currency(), "EUR");
  // The payment comes from the page just loaded, which shows that the list supplies the statement
  // id that the details path is built from.
  const auto detailed = details(outcome.result[0]);
  ASSERT_FALSE(detailed.error);
  onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantUUID +
                         "/accounts_payable/statements/9a1b2c3d-0000-4e5f-8a9b-0000000026e5/summary");
  EXPECT_EQ(KVItemPayment::findAll().size(), 2u);
}

TEST_F(PaymentClientTest, ClientOfEachPlatform) {
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSPaymentAPIClient>(KVPaymentAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAPaymentAPIClient>(KVPaymentAPIClient::APIClientForPlatform(1)));
  // Platform 0 is the US and 1 is EMEA; a number outside these, here -1, gives null.
  EXPECT_FALSE(KVPaymentAPIClient::APIClientForPlatform(-1));
}

}  // namespace
