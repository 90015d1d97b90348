/*
 * Checks a merchant payment's statement from the request to the displayed text. One fixture logs
 * in, lets the interactor look payments up in the store and fetch statements from the sandbox back
 * end, and records what it answers. The other builds payments, deals, options and items straight
 * in the store and calls the computation that sums and orders them, with no request. The remaining
 * tests need neither: they check error codes and texts, and the presenter's static formatting. A
 * details request needs its payment in the store beforehand, so those tests load the payments or
 * create one first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVDealPayment.h"
#include "Source/backend/model/KVItemPayment.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVOptionPayment.h"
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"
#include "Source/payments/Summary/PaymentSummaryError.h"
#include "Source/payments/Summary/PaymentSummaryInteractor.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXSplunk.h"
#include "tests/Source/payments/PaymentsTestSupport.h"

namespace {

using namespace payments_test;

// What the interactor answered, in order.
class RecordingSummaryOutput : public PaymentSummaryInteractorOutputProtocol {
 public:
  void didReceivePayment(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override { payments.push_back(payment); }
  void didFailRequestPayment(const MTAbstractError& error) override { paymentErrors.push_back(error.code()); }
  void didReceivePaymentDetails(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) override {
    // Null is recorded too, so a test checks the pointer before it reads the entry.
    details.push_back(payment);
  }
  void didFailRequestPaymentDetails(const MTAbstractError& error) override {
    detailErrors.push_back(error.code());
    // A missing reason is stored as empty text, which keeps the three detail failure vectors the
    // same length: index i in each belongs to the same failure.
    detailReasons.push_back(error.localizedFailureReason().value_or(""));
    detailUnderlying.push_back(error.underlyingError() != nullptr);
  }
  // Counts one per callback. A failed details request also fills detailReasons and
  // detailUnderlying, and adding those would count that single answer three times.
  std::size_t answers() const { return payments.size() + paymentErrors.size() + details.size() + detailErrors.size(); }

  std::vector<std::shared_ptr<MTPaymentHistoryEntryDO>> payments;
  std::vector<long> paymentErrors;
  std::vector<std::shared_ptr<MTPaymentHistoryEntryDO>> details;
  std::vector<long> detailErrors;
  std::vector<std::string> detailReasons;
  std::vector<bool> detailUnderlying;
};

// Runs the interactor with its real data manager against the sandbox, with the recorder standing
// where the presenter would be.
class PaymentStatementTest : public PaymentsSandboxTest {
 protected:
  void SetUp() override {
    PaymentsSandboxTest::SetUp();
    output_ = std::make_shared<RecordingSummaryOutput>();
    interactor_ = std::make_shared<PaymentSummaryInteractor>();
    interactor_->setPresenter(output_);
    interactor_->setDataManager(std::make_shared<PaymentSummaryDataManager>());
  }
  // Sends one details request and checks that exactly one answer comes. The ASSERT inside returns
  // from this helper alone, so after a timeout the calling test goes on: callers check for
  // themselves that an answer is there before reading front() or back().
  void requestDetails(const std::optional<std::string>& paymentId) {
    // The recorder keeps the answers of earlier requests, so the check compares with the count
    // before this one and not with zero.
    const auto before = output_->answers();
    interactor_->requestPaymentDetails(paymentId);
    ASSERT_TRUE(waitFor([&] { return output_->answers() > before; }));
    // The wait ends at the first answer. Draining the main loop lets a second one already queued
    // arrive, so that the exact count below can catch it.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(output_->answers(), before + 1) << "one answer per request";
  }

  std::shared_ptr<RecordingSummaryOutput> output_;
  std::shared_ptr<PaymentSummaryInteractor> interactor_;
};

// Takes the titles in display order, so one comparison checks both which deals are there and how
// they are sorted.
std::vector<std::string> titles(const MTPaymentHistoryEntryDO::Deals& deals) {
  std::vector<std::string> found;
  for (const auto& deal : deals) found.push_back(deal->title());
  return found;
}

TEST_F(PaymentStatementTest, DemoStatementIsSummedByOptionAndDealAndOrdered) {
  logInOwner();
  // Stores the payments first: a details request for an identifier that is not in the store ends
  // as not found, without asking the back end.
  loadPayments();
  requestDetails(std::string(kCleared));
  ASSERT_EQ(output_->details.size(), 1u);
  EXPECT_EQ(requestCount(statementPath(kClearedStatement)), 1u);
  const auto entry = output_->details.front();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->identifier(), kCleared);
  EXPECT_EQ(entry->status(), "cleared");
  EXPECT_EQ(entry->amount(), 184250);

  // The later launch first; options by title; invoices first, then the larger amount.
  ASSERT_EQ(titles(entry->dealPayments()),
            (std::vector<std::string>{"Pastry Box for Two at Blue Door Bakery", "Weekend Brunch for Two"}));
  const auto& pastry = *entry->dealPayments()[0];
  ASSERT_EQ(pastry.optionPayments().size(), 2u);
  EXPECT_EQ(pastry.optionPayments()[0]->title(), "Pastry box for four");
  EXPECT_EQ(pastry.optionPayments()[1]->title(), "Pastry box for two");
  const auto& boxForTwo = *pastry.optionPayments()[1];
  // One invoice and two credits: the invoice leads whatever its size, then the credit of 2280
  // comes before the one of 1140.
  ASSERT_EQ(boxForTwo.itemPayments().size(), 3u);
  EXPECT_EQ(boxForTwo.itemPayments()[0]->reasonCode(), "event_based");
  EXPECT_EQ(boxForTwo.itemPayments()[1]->reasonCode(), "customer_refund");
  EXPECT_EQ(boxForTwo.itemPayments()[2]->reasonCode(), "chargeback");
  EXPECT_EQ(boxForTwo.itemPayments()[1]->amount(), 2280);  // a credit keeps its sign

  // Invoices count positive, credits negative; the payment of no option counts in no deal.
  EXPECT_EQ(boxForTwo.amount(), 64980 - 2280 - 1140);
  EXPECT_EQ(pastry.optionPayments()[0]->amount(), 52920);
  EXPECT_EQ(pastry.amount(), 61560 + 52920);
  EXPECT_EQ(entry->dealPayments()[1]->amount(), 76090 - 3850);
  // The two deals give 114480 + 72240 = 186720. The item outside every deal is not in this figure.
  EXPECT_EQ(entry->dealsSubtotalAmount(), 114480 + 72240);
  ASSERT_EQ(entry->otherPayments().size(), 1u);
  EXPECT_EQ(entry->otherPayments()[0]->reasonCode(), "international_redemption_breakage");
  // Deals subtotal and the payment of no deal make the payment's amount.
  EXPECT_EQ(entry->dealsSubtotalAmount() - entry->otherPayments()[0]->amount(), entry->amount());
  EXPECT_EQ(pastry.currency(), "USD");
  ASSERT_TRUE(pastry.date());
  EXPECT_EQ(pastry.date()->description(), "2025-09-01 14:00:00 +0000");

  // The sums stay written in the store.
  EXPECT_EQ(KVMerchantPayment::fetchWithIdentifier(std::string(kCleared))->dealsSubtotalAmountValue(), 186720);
  for (const auto& deal : KVDealPayment::findAll()) EXPECT_EQ(deal->currencyCode(), "USD");
}

// Every case must fail with its own code, and the two reasons checked afterwards are found by the
// case's position in the table.
TEST_F(PaymentStatementTest, FailuresAnswerTheirErrorOnce) {
  logInOwner();
  loadPayments();
  struct Case {
    const char* name;
    std::optional<std::string> paymentId;
    bool scriptFailure;
    long code;
    bool sendsRequest;
  };
  const std::string notStartedReason =
      KVFormat::format(KVLocalizedString("payments_summary_error_status"), {std::string("Processing")});
  // The order matters: each case adds one entry to the recorder, so detailReasons[2] and [3] below
  // are the third and fourth rows. A row put in before them shifts those indexes.
  const Case cases[] = {
      {"no identifier", std::nullopt, false, PaymentSummaryError::paymentNotFoundError, false},
      {"not stored", std::string("5e0f7a21-0000-0000-0000-000000000000"), false,
       PaymentSummaryError::paymentNotFoundError, false},
      {"no statement yet", std::string(kNotStarted), false, PaymentSummaryError::noDetailsError, false},
      {"statement fetch fails", std::string(kCleared), true, PaymentSummaryError::detailError, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the login, the payments list and the earlier cases, so that the count
    // below is this case's alone.
    sandbox().clearRequests();
    if (c.scriptFailure) sandbox().script("GET", statementPath(kClearedStatement), sandbox::Fault::withStatus(503));
    requestDetails(c.paymentId);
    // Guards the back() calls below, which are undefined on an empty vector, in case the helper
    // gave up waiting.
    ASSERT_FALSE(output_->detailErrors.empty());
    EXPECT_EQ(output_->detailErrors.back(), c.code);
    EXPECT_FALSE(output_->detailUnderlying.back()) << "the cause is not carried";
    // Counts requests to any path. The first three cases are decided from the store, so nothing at
    // all may go out; the failing fetch is sent once and not repeated after the 503.
    EXPECT_EQ(sandbox().requests().size(), c.sendsRequest ? 1u : 0u);
  }
  EXPECT_EQ(output_->detailReasons[2], notStartedReason);
  EXPECT_EQ(output_->detailReasons[3], KVLocalizedString("payments_summary_error_temporary"));
  EXPECT_TRUE(output_->details.empty());

  // The payment alone: found or not found, never a request.
  sandbox().clearRequests();
  // Read back with no wait in between: this call answers from the store before it returns, unlike
  // the details request.
  interactor_->requestPayment(std::string(kVoided));
  interactor_->requestPayment(std::string("unknown"));
  ASSERT_EQ(output_->payments.size(), 1u);
  EXPECT_EQ(output_->payments[0]->status(), "voided");
  EXPECT_EQ(output_->payments[0]->amount(), 15000);
  EXPECT_EQ(output_->paymentErrors, std::vector<long>{PaymentSummaryError::paymentNotFoundError});
  EXPECT_TRUE(sandbox().requests().empty());
}

TEST(PaymentSummaryErrorTest, CodesAndTexts) {
  // The error passed in is dropped: the result has its own code 302 and no underlying error.
  const auto detail = PaymentSummaryError::paymentDetailErrorWithError(
      std::make_shared<const foundation::DomainError>("transport", -1001));
  EXPECT_EQ(detail.code(), 302);
  EXPECT_FALSE(detail.underlyingError());
  const auto noStatus = PaymentSummaryError::noDetailsErrorForStatus(std::nullopt);
  EXPECT_EQ(noStatus.code(), 303);
  // With no status, the pattern is filled with an empty text, and the reason is still present.
  EXPECT_EQ(noStatus.localizedFailureReason(),
            KVFormat::format(KVLocalizedString("payments_summary_error_status"), {std::string()}));
  const auto notFound = PaymentSummaryError::paymentNotFound();
  EXPECT_EQ(notFound.code(), 304);
  EXPECT_EQ(notFound.localizedFailureReason(), KVLocalizedString("general_error_general_error_invalid_parameter"));
  // Loops over pointers so that the three errors are not copied into the list.
  for (const auto* error : {&detail, &noStatus, &notFound}) {
    EXPECT_EQ(error->localizedDescription(), KVLocalizedString("general_error_general_error"));
    EXPECT_FALSE(error->localizedRecoveryOptions());
    EXPECT_FALSE(error->recoveryAttempter());
    EXPECT_TRUE(PaymentSummaryError::isPaymentSummaryError(*error));
  }
  // The same number as notFound, 304, on a plain MTAbstractError: the code by itself does not make
  // an error one of this kind.
  EXPECT_FALSE(PaymentSummaryError::isPaymentSummaryError(MTAbstractError::errorWithCode(304)));
}

// --- the computation over statements built in the store

class StatementComputationTest : public PaymentsSandboxTest {
 protected:
  // The amount stays 0 because the computation under test takes its sums from the items. The
  // statement id "s-1" turns up again in the expected log message.
  std::shared_ptr<KVMerchantPayment> payment() {
    auto made = KVMerchantPayment::createEntity();
    made->setIdentifier(std::string("p-1"));
    made->setStatementId(std::string("s-1"));
    made->setStatus(std::string("cleared"));
    made->setAmount(0);
    return made;
  }
  // A missing launch leaves the deal undated, which is different from a launch of 0, the start of
  // 1970.
  std::shared_ptr<KVDealPayment> deal(const std::shared_ptr<KVMerchantPayment>& owner, std::optional<std::string> title,
                                      std::optional<double> launch) {
    auto made = KVDealPayment::createEntity();
    made->setPayment(owner);
    made->setTitle(std::move(title));
    if (launch) made->setLaunchDate(foundation::Date::fromTimeIntervalSince1970(*launch));
    return made;
  }
  // A null owner makes an option that belongs to no deal.
  std::shared_ptr<KVOptionPayment> option(const std::shared_ptr<KVDealPayment>& owner, std::string title) {
    auto made = KVOptionPayment::createEntity();
    made->setDealPayment(owner);
    made->setTitle(std::move(title));
    return made;
  }
  // Links the item to the payment as well as to the option, since an item may have no option and
  // is then reached through the payment alone. The amount is given without a sign; the invoice
  // flag says whether it adds or subtracts. Leaving out the currency means USD, so an item without
  // one needs an explicit nullopt.
  std::shared_ptr<KVItemPayment> item(const std::shared_ptr<KVMerchantPayment>& owner,
                                      const std::shared_ptr<KVOptionPayment>& option, bool invoice,
                                      std::int64_t amount, std::optional<std::string> currency = std::string("USD")) {
    auto made = KVItemPayment::createEntity();
    made->setPayment(owner);
    made->setOptionPayment(option);
    made->setIsInvoice(invoice);
    made->setAmount(amount);
    made->setCurrency(std::move(currency));
    made->setReasonCode(std::string("event_based"));
    return made;
  }
  PaymentSummaryInteractor interactor_;
};

TEST_F(StatementComputationTest, SumsSkipItemsOutsideADealAndFallBackToUSD) {
  auto p = payment();
  auto main = deal(p, std::string("Main"), 100);
  auto box = option(main, "Box");
  item(p, box, true, 2000);
  item(p, box, false, 500);
  auto empty = deal(p, std::string("Empty"), 50);
  // The item of this option has an option but no deal, so its 900 may show up neither in the
  // subtotal nor among the other payments.
  auto orphanOption = option(nullptr, "Orphan");
  item(p, orphanOption, true, 900);
  item(p, nullptr, false, 300);
  auto euro = deal(p, std::string("Euro"), 10);
  item(p, option(euro, "Breakfast"), true, 400, std::nullopt);

  const auto entry = interactor_.createPaymentWithDetailsDisplayObject(p);
  ASSERT_TRUE(entry);
  // Launches of 100, 50 and 10 seconds give this order, the latest first.
  ASSERT_EQ(titles(entry->dealPayments()), (std::vector<std::string>{"Main", "Empty", "Euro"}));
  EXPECT_EQ(entry->dealPayments()[0]->amount(), 1500);
  EXPECT_EQ(entry->dealPayments()[0]->optionPayments()[0]->amount(), 1500);
  // A deal without options: amount 0, no options.
  EXPECT_EQ(entry->dealPayments()[1]->amount(), 0);
  EXPECT_TRUE(entry->dealPayments()[1]->optionPayments().empty());
  // An item without a currency clears its option's and deal's: shown as USD.
  EXPECT_FALSE(euro->currencyCode());
  EXPECT_EQ(entry->dealPayments()[2]->currency(), "USD");
  EXPECT_EQ(entry->dealPayments()[2]->optionPayments()[0]->currency(), "USD");
  // The option of no deal changes its own amount but is part of nothing.
  EXPECT_EQ(orphanOption->amountValue(), 900);
  EXPECT_EQ(entry->dealsSubtotalAmount(), 1500 + 0 + 400);
  // Just the item with no option at all. Its 300 stays positive although it is a credit.
  ASSERT_EQ(entry->otherPayments().size(), 1u);
  EXPECT_EQ(entry->otherPayments()[0]->amount(), 300);
}

TEST_F(StatementComputationTest, OrdersAreTotal) {
  auto p = payment();
  // Same launch date: by title; undated deals after every dated one, by title; titles in one
  // order whether or not they are ASCII.
  for (const auto& [title, launch] : std::vector<std::pair<std::string, std::optional<double>>>{
           {"Zeta", 100}, {"alpha", 100}, {"Éclair", 100}, {"Brunch", 200}, {"zulu", std::nullopt},
           {"Apple", std::nullopt}, {"Älpler", std::nullopt}, {"Old", 50}}) {
    deal(p, title, launch);
  }
  // The absent title sorts as empty text, ahead of the other deals launched at 100, yet is
  // displayed as "--".
  deal(p, std::nullopt, 100);  // no title counts as the empty text
  const auto entry = interactor_.createPaymentWithDetailsDisplayObject(p);
  // Plain byte order would put "Zeta" before "alpha" and the accented titles last. Here case is
  // ignored and accented letters sort beside their base letters, so "Älpler" comes before "Apple"
  // because l precedes p.
  EXPECT_EQ(titles(entry->dealPayments()),
            (std::vector<std::string>{"Brunch", "--", "alpha", "Éclair", "Zeta", "Old", "Älpler", "Apple", "zulu"}));

  // Items: every invoice before every credit, each kind by the larger amount.
  auto only = option(deal(p, std::string("Items"), 1), "Items");
  // The largest amount is a credit and is added first, so neither sorting by amount alone nor
  // keeping the insertion order would pass.
  item(p, only, false, 9000);
  item(p, only, true, 10);
  item(p, only, false, 20);
  item(p, only, true, 700);
  // Computes the same payment a second time, now with the new deal in it.
  const auto again = interactor_.createPaymentWithDetailsDisplayObject(p);
  std::vector<std::pair<bool, std::int64_t>> order;
  for (const auto& d : again->dealPayments()) {
    // Also protects the index below: the other deals have no options, so optionPayments()[0] would
    // be out of range for them.
    if (d->title() != "Items") continue;
    for (const auto& i : d->optionPayments()[0]->itemPayments()) order.emplace_back(i->isInvoice(), i->amount());
  }
  EXPECT_EQ(order, (std::vector<std::pair<bool, std::int64_t>>{{true, 700}, {true, 10}, {false, 9000}, {false, 20}}));
}

// The log service's records, as the log producer hands them over.
class LogRecords : public KXFileManagerProtocol {
 public:
  void trackMetricsRecord(std::optional<foundation::Json>) override {}
  void trackLog(std::optional<foundation::Json> record) override {
    if (record) logs.push_back(*record);
  }
  void trackError(std::optional<foundation::Json>) override {}
  std::vector<foundation::Json> logs;
};

TEST_F(StatementComputationTest, AStatementWithoutDealsIsLogged) {
  auto records = std::make_shared<LogRecords>();
  // The log service is a shared instance, so it is pointed at the recorder just for the call under
  // test.
  KXSplunk::initWithFileManager(records, {}, {}, {});
  auto p = payment();
  item(p, nullptr, true, 1200);
  const auto entry = interactor_.createPaymentWithDetailsDisplayObject(p);
  // Cleared before the first ASSERT, which could otherwise leave the test early with the shared
  // instance still set for later tests.
  KXSplunk::clearSharedInstance();
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->dealPayments().empty());
  EXPECT_EQ(entry->otherPayments().size(), 1u);
  ASSERT_EQ(records->logs.size(), 1u);
  const auto& log = records->logs[0];
  EXPECT_EQ(log.value("event_name", std::string()), "log-mobile");
  EXPECT_EQ(log.value("log_message", std::string()), "Statement s-1 doesn't have deal related payments");
  EXPECT_EQ(log.value("log_level", std::string()), "Info");
  EXPECT_EQ(log.value("method", std::string()), "createPaymentWithDetailsDisplayObject");
  // Looks for a part of the file name, since the path in front of it can differ between builds.
  EXPECT_NE(log.value("file", std::string()).find("PaymentSummaryInteractor"), std::string::npos);

  // With deals, nothing is logged.
  KXSplunk::initWithFileManager(records, {}, {}, {});
  item(p, option(deal(p, std::string("Deal"), 1), "Option"), true, 100);
  interactor_.createPaymentWithDetailsDisplayObject(p);
  KXSplunk::clearSharedInstance();
  EXPECT_EQ(records->logs.size(), 1u);
}

TEST_F(PaymentStatementTest, AnotherMerchantsStatementIsRefused) {
  logInOwner();
  // A payment whose statement belongs to Harbour Grill: the back end does not give it out.
  auto foreign = KVMerchantPayment::createEntity();
  // Made by hand in the store so that the lookup succeeds and the statement is really requested;
  // without it the answer would be not found and no request would go out.
  foreign->setIdentifier(std::string("foreign"));
  foreign->setStatus(std::string("cleared"));
  foreign->setStatementId(std::string("9a1b2c3d-0000-4e5f-8a9b-0000000026d4"));
  requestDetails(std::string("foreign"));
  EXPECT_EQ(output_->detailErrors, std::vector<long>{PaymentSummaryError::detailError});
  // The request carries the logged-in merchant's path with the foreign statement id, and is sent
  // once: the refusal comes from the back end, not from a check beforehand.
  EXPECT_EQ(requestCount(statementPath("9a1b2c3d-0000-4e5f-8a9b-0000000026d4")), 1u);
  // No statement was fetched in this test, so any deal here would have come from the refused one.
  EXPECT_TRUE(KVDealPayment::findAll().empty());
}

// --- the presenter's texts

TEST(PaymentSummaryFormattingTest, ReasonAndDetailTextsByCodeAndKind) {
  const auto& texts = KVLocalizationManager::sharedInstance();
  // Some expected texts are looked up and others are written out, so a changed translation of the
  // latter has to be changed here too.
  auto text = [&](const std::string& key) { return texts.localizedStringForKey(key, ""); };
  struct Case {
    std::string code;
    bool invoice;
    std::string reason;
    std::optional<std::string> detail;
  };
  // 10 units, an average take of $11.40, 25 %, payment number 2.
  const std::string average = usd(1140, true);
  // The key is built from the code exactly as given, as payments_summary_, the code, then
  // _invoice_reason or _credit_reason. That is why "Event_based" with a capital finds no text and
  // gets no detail, though "event_based" gets both.
  const Case cases[] = {
      {"event_based", true, text("payments_summary_event_based_invoice_reason"), "10 vouchers × " + average},
      {"emea_redemption", true, "Redeemed vouchers", "10 vouchers × " + average},
      {"international_redemption_breakage", true, "Unredeemed vouchers", "10 unredeemed vouchers × " + average},
      {"g1_grid_payment1", true, "First payment for vouchers sold", "10 vouchers × " + average + ", 25% paid now"},
      {"g1_grid_payment_final", true, "Final payment for vouchers sold", "10 vouchers × " + average + ", last 25%"},
      {"net_event_percentage_holdback", true, "Holdback", "25% of the payout held back"},
      {"international_scheduled_payment", true, "Scheduled payment 2", "10 vouchers, 25% of their payout"},
      // Credits and other codes: the reason text alone; a missing key shows as itself.
      {"event_based", false, "payments_summary_event_based_credit_reason", std::nullopt},
      {"international_scheduled_payment", false, "payments_summary_international_scheduled_payment_credit_reason",
       std::nullopt},
      {"customer_refund", false, "Customer refund", std::nullopt},
      {"Event_based", true, "payments_summary_Event_based_invoice_reason", std::nullopt},
      {"late_fee", true, "payments_summary_late_fee_invoice_reason", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + (c.invoice ? " invoice" : " credit"));
    // Every row gets the same figures, so what differs between the details comes from the code and
    // the kind alone.
    MTPaymentSummaryItemDO item(c.code, c.invoice, 1250, "USD", 1140, std::string("USD"), 0.25f, 10, 2);
    MTPaymentSummaryPresenter::formatItem(item);
    EXPECT_EQ(item.formattedReason(), c.reason);
    EXPECT_EQ(item.formattedDetail(), c.detail);
    // The item keeps 1250 for both kinds, and the formatter adds the minus for a credit.
    EXPECT_EQ(item.formattedAmount(), c.invoice ? usd(1250) : usd(-1250));
  }
  // No average currency: a detail all the same.
  MTPaymentSummaryItemDO noCurrency("g1_grid_payment1", true, 100, "USD", 1140, std::nullopt, 0.5f, 3, 1);
  MTPaymentSummaryPresenter::formatItem(noCurrency);
  ASSERT_TRUE(noCurrency.formattedDetail());
  // Checks just the share, 0.5 shown as 50%, and leaves open how the average is written without a
  // currency.
  EXPECT_NE(noCurrency.formattedDetail()->find("50% paid now"), std::string::npos);
}

TEST(PaymentSummaryFormattingTest, EntryDealAndOptionTexts) {
  auto option = std::make_shared<PaymentSummaryOptionDO>("Box", -1500, "USD", std::nullopt);
  auto undated = std::make_shared<PaymentSummaryDealDO>("Deal", -1500, "USD", std::nullopt,
                                                        PaymentSummaryDealDO::Options{option});
  // The subtotal of 1200 deliberately differs from the deal's -1500: the formatter must show the
  // figure it is given and not add up the deals again.
  MTPaymentHistoryEntryDO entry("p", 98765, "USD", std::nullopt, "1", "cleared", true, false, 1200,
                                MTPaymentHistoryEntryDO::Deals{undated}, std::nullopt);
  // One call formats the entry and goes down to its deals and their options, whose texts are then
  // read through the pointers the test kept.
  MTPaymentSummaryPresenter::formatPayment(entry);
  // A missing check date gives empty text, while a missing deal date below gives "--".
  EXPECT_EQ(entry.formattedCheckDate(), "");
  EXPECT_EQ(entry.formattedAmount(), usd(98765));
  EXPECT_EQ(entry.formattedDealsSubtotalAmount(), usd(1200));
  EXPECT_EQ(undated->formattedDate(), "--");
  // Deal and option amounts already carry their sign, unlike an item's, so -1500 is formatted as
  // it is.
  EXPECT_EQ(undated->formattedAmount(), usd(-1500));
  EXPECT_EQ(option->formattedAmount(), usd(-1500));
}

}  // namespace
