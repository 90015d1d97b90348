/*
 * Checks the objects that carry a payment's amounts and texts to the screens, first built by hand
 * and then built from stored payments. The hand-built ones show which texts exist before a
 * presenter formats them and how setters treat absent values. The builder test logs in, loads the
 * demo payments, fetches each one by identifier and turns it into a list row and a statement
 * entry, expecting the two to differ in their status text. Payments made on the spot then show
 * what each builder falls back to when fields are missing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/Summary/MTPaymentSummaryItemDO.h"
#include "Source/payments/Summary/PaymentSummaryDealDO.h"
#include "Source/payments/Summary/PaymentSummaryOptionDO.h"
#include "platform/foundation/Date.h"
#include "tests/Source/payments/PaymentsTestSupport.h"

namespace {

using namespace payments_test;

const foundation::Date kLaunch = foundation::Date::fromTimeIntervalSince1970(1756735200);  // 2025-09-01 14:00 UTC

TEST(PaymentDisplayObjectsTest, StartWithTheirPlaceholderTexts) {
  // Construction formats no amount: 100 is given, yet the text reads "--". An absent currency or
  // check number becomes an empty string instead, so the two kinds of fallback must not be mixed
  // up.
  MTPaymentHistoryEntryDO undated("p", 100, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, false, 0,
                                  std::nullopt, std::nullopt);
  EXPECT_EQ(undated.formattedCheckDate(), "--");
  EXPECT_EQ(undated.formattedAmount(), "--");
  EXPECT_EQ(undated.formattedDealsSubtotalAmount(), "--");
  EXPECT_EQ(undated.currency(), "");
  EXPECT_EQ(undated.formattedCheckNum(), "");
  EXPECT_TRUE(undated.dealPayments().empty());
  EXPECT_TRUE(undated.otherPayments().empty());
  EXPECT_FALSE(undated.cellReuseIdentifier());

  // A date that is present gets a plain UTC text at once, without a presenter.
  MTPaymentHistoryEntryDO dated("p", 100, "USD", kLaunch, "123", "cleared", true, true, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(dated.formattedCheckDate(), "2025-09-01 14:00:00 +0000");
  EXPECT_EQ(dated.formattedCheckNum(), "123");
  // Absent texts given to the setters: empty, except the reuse identifier, which goes absent.
  dated.setCellReuseIdentifier(std::string("ruid_paymentCell"));
  // The identifier is set just before, so its absence afterwards can only come from this setter
  // and not from the initial state.
  dated.setCellReuseIdentifier(std::nullopt);
  EXPECT_FALSE(dated.cellReuseIdentifier());
  // The "--" belongs to construction alone: clearing a text later leaves it empty and does not
  // bring the placeholder back.
  dated.setFormattedAmount(std::nullopt);
  dated.setFormattedCheckDate(std::nullopt);
  EXPECT_EQ(dated.formattedAmount(), "");
  EXPECT_EQ(dated.formattedCheckDate(), "");

  PaymentSummaryDealDO deal("Deal", -5, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(deal.formattedDate(), "--");
  EXPECT_EQ(deal.formattedAmount(), "--");
  EXPECT_TRUE(deal.optionPayments().empty());
  EXPECT_EQ(PaymentSummaryDealDO("Deal", 0, "USD", kLaunch, std::nullopt).formattedDate(), "2025-09-01 14:00:00 +0000");
  EXPECT_TRUE(PaymentSummaryOptionDO("Option", 0, "USD", std::nullopt).itemPayments().empty());

  // A credit keeps its amount as sent; its reason text is its code until a presenter writes one.
  MTPaymentSummaryItemDO credit("customer_refund", false, 1250, "USD", 0, std::nullopt, 0.f, 1, 1);
  EXPECT_EQ(credit.amount(), 1250);
  EXPECT_EQ(credit.formattedReason(), "customer_refund");
  // The detail has no fallback and stays absent, unlike the reason, which falls back to its code,
  // and the amount text, which starts as "--".
  EXPECT_FALSE(credit.formattedDetail());
  EXPECT_FALSE(credit.currencyAverageTaken());
  EXPECT_EQ(credit.formattedAmount(), "--");
}

class PaymentEntryBuildersTest : public PaymentsSandboxTest {};

// Both builders over the demo payments as the client stored them, and over a payment the list
// does not show.
TEST_F(PaymentEntryBuildersTest, ListAndStatementBuildersDiffer) {
  logInOwner();
  const auto payments = loadPayments();
  // Stops here if the demo data changed, because the lookups below need these payments in the
  // store.
  ASSERT_EQ(payments.size(), 9u);

  struct Case {
    std::string identifier;
    std::int64_t amount;
    std::string listStatus;
    std::string statementStatus;
    bool valid;
    bool eft;
  };
  // The voided payment is the only invalid one, yet it keeps its 15000: being invalid does not
  // zero an amount.
  const Case cases[] = {
      {kCleared, 184250, "Processed", "cleared", true, true},
      {kNotStarted, 96400, "Processing", "not_started", true, true},
      {kVoided, 15000, "Voided", "voided", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    auto payment = KVMerchantPayment::fetchWithIdentifier(c.identifier);
    ASSERT_TRUE(payment);
    const auto row = MTPaymentHistoryEntryDO::listEntryForPayment(*payment);
    const auto statement = MTPaymentHistoryEntryDO::statementEntryForPayment(*payment, 0, std::nullopt, std::nullopt);
    // The fields both builders must agree on are checked in one loop; the status is left out and
    // compared separately below.
    for (const auto& entry : {row, statement}) {
      EXPECT_EQ(entry->identifier(), c.identifier);
      EXPECT_EQ(entry->amount(), c.amount);
      EXPECT_EQ(entry->currency(), "USD");
      EXPECT_EQ(entry->checkDate(), payment->checkDate());
      EXPECT_EQ(entry->isValid(), c.valid);
      EXPECT_EQ(entry->isEFTPayment(), c.eft);
      EXPECT_EQ(entry->dealsSubtotalAmount(), 0);
      EXPECT_TRUE(entry->dealPayments().empty());
    }
    // The row carries a display text and the statement the raw code, so "not_started" reads
    // "Processing" in the list only.
    EXPECT_EQ(row->status(), c.listStatus);
    EXPECT_EQ(statement->status(), c.statementStatus);
  }

  // A payment of a status no list shows, without currency, check number or status text.
  auto hidden = KVMerchantPayment::createEntity();
  hidden->setIdentifier(std::string("hidden"));
  hidden->setAmount(5000);
  hidden->setStatus(std::string("on_hold"));
  auto bare = KVMerchantPayment::createEntity();
  bare->setIdentifier(std::string("bare"));
  bare->setAmount(700);
  const auto hiddenRow = MTPaymentHistoryEntryDO::listEntryForPayment(*hidden);
  const auto hiddenStatement = MTPaymentHistoryEntryDO::statementEntryForPayment(*hidden, 0, std::nullopt, std::nullopt);
  // Both builders drop the 5000 to 0 for the "on_hold" status, so the payment adds nothing to a
  // sum over entries.
  EXPECT_EQ(hiddenRow->amount(), 0);
  EXPECT_EQ(hiddenStatement->amount(), 0);
  // The fallbacks differ by builder: the row leaves a missing currency and check number empty,
  // while the statement puts "USD" and "--".
  EXPECT_EQ(hiddenRow->currency(), "");
  EXPECT_EQ(hiddenStatement->currency(), "USD");
  EXPECT_EQ(hiddenRow->checkNum(), "");
  EXPECT_EQ(hiddenStatement->checkNum(), "--");
  EXPECT_EQ(hiddenStatement->status(), "on_hold");
  // An unknown status passes through the statement builder unchanged, as "on_hold" did; only a
  // missing one becomes "--".
  EXPECT_EQ(MTPaymentHistoryEntryDO::statementEntryForPayment(*bare, 0, std::nullopt, std::nullopt)->status(), "--");
}

}  // namespace
