/*
 * Checks the rules by which deals and vouchers turn stored status strings, flags and dates into a
 * single state, an error or a price. Most tests are tables: a row's dictionary is persisted as an
 * object, its getters are compared with the expected results, and the dictionary's description
 * labels a failure. Where a row satisfies several rules, it pins down which one comes first, so
 * reordering the checks in the model shows up here. Vouchers also read from a linked option, which
 * is why some tests attach one before or between the checks. The last test covers the vouchers
 * made from demo codes.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Date.h"

using store::Dictionary;
using store::Value;

using DealTest = ModelTest;
using VoucherTest = ModelTest;

TEST_F(DealTest, ComposedStatusTakesTheFirstRuleThatHolds) {
  struct Case { Dictionary values; DealStatus expected; };
  // Rows with two keys show which rule wins: an open merchantDealStatus beats a closed status,
  // extendedAccess beats closed, and earlyAccess beats scheduled. A closed deal becomes Paused
  // only if canBeUnpaused is true. Whatever matches no rule ends as Closed, including "Open" with
  // a capital letter and an empty dictionary.
  const Case cases[] = {
      {{{"merchantDealStatus", "open"}, {"status", "closed"}}, DealStatus::Live},
      {{{"status", "open"}}, DealStatus::Live},
      {{{"status", "closed"}, {"extendedAccess", true}}, DealStatus::Live},
      {{{"status", "scheduled"}, {"earlyAccess", true}}, DealStatus::Live},
      {{{"status", "launched"}}, DealStatus::Live},
      {{{"status", "scheduled"}}, DealStatus::Scheduled},
      {{{"status", "closed"}, {"canBeUnpaused", true}}, DealStatus::Paused},
      {{{"status", "closed"}, {"canBeUnpaused", false}}, DealStatus::Closed},
      {{{"status", "Open"}}, DealStatus::Closed},
      {{{"status", "something else"}}, DealStatus::Closed},
      {{}, DealStatus::Closed},
  };
  for (const auto& c : cases) {
    auto deal = KVDeal::persistManagedObjectWithDictionary(Value(c.values), false);
    EXPECT_EQ(deal->composedDealStatus(), c.expected) << Value(c.values).description();
  }
}

TEST_F(DealTest, UnitsSoldCountsEmptyAsZero) {
  // unitsUnredeemed is missing at first and counts as zero: 3 + 0 = 3, then 3 + 4 = 7 after the
  // setter.
  auto deal = KVDeal::persistManagedObjectWithDictionary(Dictionary{{"unitsRedeemed", 3}}, false);
  EXPECT_EQ(deal->unitsSoldValue(), 3);
  deal->setUnitsUnredeemedValue(4);
  EXPECT_EQ(deal->unitsSold(), 7);
}

namespace {

// Takes the dictionary by value: the const table rows are copied, so the tests can still print
// c.values after the voucher has been made.
std::shared_ptr<KVVoucher> voucherWith(Dictionary values) {
  return KVVoucher::persistManagedObjectWithDictionary(Value(std::move(values)), false);
}

}  // namespace

TEST_F(VoucherTest, StatusTestsIgnoreLetterCase) {
  struct Case {
    Dictionary values;
    bool redeemable, redeemed, unredeemed, notExist, duplicated, paymentError, validAfterValidation,
        validAfterRedemption;
  };
  // The redeemable flag alone makes isRedeemable true but not isUnRedeemed, which needs the
  // status. In the same way unfulfilled counts as a payment error without any status. The two
  // validity checks differ: ALREADY_REDEEMED passes after validation only, SUCCESSFULLY_REDEEMED
  // after redemption only, and "Redeemed" passes both. SUCCESSFULLY_REDEEMED is not reported by
  // isRedeemed either.
  const Case cases[] = {
      {{{"status", "REDEEMABLE"}}, true, false, true, false, false, false, true, false},
      {{{"status", "redeemable"}}, true, false, true, false, false, false, true, false},
      {{{"status", "Redeemed"}}, false, true, false, false, false, false, true, true},
      {{{"status", "ALREADY_REDEEMED"}}, false, true, false, false, false, false, true, false},
      {{{"status", "SUCCESSFULLY_REDEEMED"}}, false, false, false, false, false, false, false, true},
      {{{"status", "CODE_DOES_NOT_EXIST"}}, false, false, false, true, false, false, false, false},
      {{{"status", "duplicate_code"}}, false, false, false, false, true, false, false, false},
      {{{"status", "WAITING_FOR_PAYMENT"}}, false, false, false, false, false, true, true, false},
      {{{"status", "PAYMENT_REFUNDED"}}, false, false, false, false, false, true, true, false},
      {{{"unfulfilled", true}}, false, false, false, false, false, true, true, false},
      {{{"status", "SUSPENDED"}}, false, false, false, false, false, false, false, false},
      {{{"redeemable", true}}, true, false, false, false, false, false, false, false},
      {{}, false, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto v = voucherWith(c.values);
    const std::string name = Value(c.values).description();
    EXPECT_EQ(v->isRedeemable(), c.redeemable) << name;
    EXPECT_EQ(v->isRedeemed(), c.redeemed) << name;
    EXPECT_EQ(v->isUnRedeemed(), c.unredeemed) << name;
    EXPECT_EQ(v->isNotExist(), c.notExist) << name;
    EXPECT_EQ(v->isDuplicated(), c.duplicated) << name;
    EXPECT_EQ(v->isPaymentError(), c.paymentError) << name;
    EXPECT_EQ(v->isValidStatusAfterValidation(), c.validAfterValidation) << name;
    EXPECT_EQ(v->isValidStatusAfterRedemption(), c.validAfterRedemption) << name;
  }
}

TEST_F(VoucherTest, ExpiryUsesTheOptionsDateForUSVouchersOnly) {
  // Taken once so that all offsets share one base: the option expired one second ago, and the
  // voucher dates lie ten seconds before or after now.
  const foundation::Date now = foundation::Date::now();
  auto option = KVOption::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "o"}, {"expirationDate", now.addingTimeInterval(-1)}}, false);
  struct Case { Dictionary values; bool withOption; bool expired; bool expiredButRedeemable; };
  // The EXPIRED status is enough for either type, but dates count for type 0 only: with the same
  // date ten seconds ago, type 1 is not expired and type 0 is. A voucher's own date goes before
  // the option's, so +10 keeps it unexpired although the option has run out. The option's date is
  // used when the voucher has none, and with neither date the voucher does not expire.
  const Case cases[] = {
      {{{"status", "EXPIRED"}, {"voucherType", 1}}, false, true, false},
      {{{"voucherType", 1}, {"expirationDate", now.addingTimeInterval(-10)}}, false, false, false},
      {{{"voucherType", 0}, {"expirationDate", now.addingTimeInterval(-10)}}, false, true, false},
      {{{"voucherType", 0}, {"expirationDate", now.addingTimeInterval(10)}}, true, false, false},
      {{{"voucherType", 0}, {"redeemable", true}}, true, true, true},
      {{{"voucherType", 0}}, false, false, false},
      {{{"voucherType", 1}, {"redeemable", true}}, true, false, false},
  };
  for (const auto& c : cases) {
    auto v = voucherWith(c.values);
    if (c.withOption) v->setOption(option);
    EXPECT_EQ(v->isExpired(), c.expired) << Value(c.values).description();
    EXPECT_EQ(v->isExpiredButRedeemable(), c.expiredButRedeemable) << Value(c.values).description();
  }
}

TEST_F(VoucherTest, ErrorCodeAndMessageFollowTheFirstMatchingRow) {
  struct Case { Dictionary values; int code; const char* key; };
  // Codes 3 to 6 share this text, so only the code tells the payment problems apart.
  const char* payment = "general_error_general_error_voucher_payment";
  // Order matters where status and flag are both set. WAITING_FOR_PAYMENT with unfulfilled gives
  // 5, although the flag alone gives 6, and a redeemed voucher stays at 0 even when it is also
  // refunded. Code 0 is ambiguous by itself: "redeemed" has a message, while REDEEMABLE has the
  // same code and none.
  const Case cases[] = {
      {{{"status", "redeemed"}}, 0, "general_error_general_error_already_redeemed"},
      {{{"status", "CODE_DOES_NOT_EXIST"}}, 1, "general_error_general_error_code_does_not_exist"},
      {{{"status", "DUPLICATE_CODE"}}, 2, "general_error_general_error_duplicated_code"},
      {{{"status", "PAYMENT_REFUSED"}}, 3, payment},
      {{{"status", "PAYMENT_EXPIRED"}}, 4, payment},
      {{{"status", "WAITING_FOR_PAYMENT"}, {"unfulfilled", true}}, 5, payment},
      {{{"status", "PAYMENT_REFUNDED"}}, 6, payment},
      {{{"unfulfilled", true}}, 6, payment},
      {{{"status", "SUSPENDED"}}, 7, "general_error_general_error_voucher_suspended"},
      {{{"status", "expired"}}, 8, "general_error_general_error_voucher_expired"},
      // Refunded and cancelled are named by their status or their flag; a refunded payment
      // (EMEA) stays a payment problem.
      {{{"status", "refunded"}}, 9, "general_error_general_error_voucher_refunded"},
      {{{"refunded", true}}, 9, "general_error_general_error_voucher_refunded"},
      {{{"status", "PAYMENT_REFUNDED"}, {"refunded", true}}, 6, payment},
      {{{"status", "cancelled"}}, 10, "general_error_general_error_voucher_cancelled"},
      {{{"paymentCancelled", true}}, 10, "general_error_general_error_voucher_cancelled"},
      {{{"status", "redeemed"}, {"refunded", true}}, 0, "general_error_general_error_already_redeemed"},
      {{{"status", "REDEEMABLE"}}, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto v = voucherWith(c.values);
    EXPECT_EQ(v->errorCode(), c.code) << Value(c.values).description();
    if (c.key) {
      EXPECT_EQ(v->errorMessage(), KVLocalizedString(c.key));
      EXPECT_NE(v->errorMessage(), c.key);  // the key has a text
    } else {
      EXPECT_EQ(v->errorMessage(), std::nullopt);
    }
  }
  // This error is built without a voucher and must agree with the CODE_DOES_NOT_EXIST row above in
  // both code and text.
  const KVError error = KVVoucher::doesNotExistsError();
  EXPECT_EQ(error.code(), 1);
  EXPECT_EQ(error.title(), KVLocalizedString("general_error_general_error_code_does_not_exist"));
}

TEST_F(VoucherTest, ListStatusComesFromTheFlagsInOrder) {
  struct Case { Dictionary values; VoucherStatus expected; };
  // No row has a status: the flags alone decide, in the order redeemedVoucher, refunded,
  // unfulfilled or paymentCancelled, retainsValue, redeemable. For example, refunded together with
  // unfulfilled gives Refunded, not Cancelled. A redeemable flag that is present but false gives
  // None.
  const Case cases[] = {
      {{{"redeemedVoucher", true}, {"refunded", true}}, VoucherStatus::Redeemed},
      {{{"refunded", true}, {"unfulfilled", true}}, VoucherStatus::Refunded},
      {{{"unfulfilled", true}}, VoucherStatus::Cancelled},
      {{{"paymentCancelled", true}, {"retainsValue", true}}, VoucherStatus::Cancelled},
      {{{"retainsValue", true}, {"redeemable", true}}, VoucherStatus::ExpiredValueRetained},
      {{{"redeemable", true}}, VoucherStatus::Redeemable},
      {{{"redeemable", false}}, VoucherStatus::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(voucherWith(c.values)->voucherStatus(), c.expected) << Value(c.values).description();
  }
}

TEST_F(VoucherTest, PriceWorthAndCurrencyComeFromTheOption) {
  auto option = KVOption::persistManagedObjectWithDictionary(
      Dictionary{{"identifier", "o"}, {"priceAmount", 2500}, {"valueAmount", 5000}, {"currencyCode", "EUR"}}, false);
  // The voucher's date passed five seconds ago and it retains its value, which is the state in
  // which its worth drops below the option's full value.
  auto v = voucherWith({{"voucherType", 0}, {"expirationDate", foundation::Date::now().addingTimeInterval(-5)},
                        {"retainsValue", true}});
  // Without an option there is nothing to read from: both amounts are zero and the currency is
  // empty, not a default.
  EXPECT_EQ(v->currentPrice(), 0);
  EXPECT_EQ(v->currentDiscount(), 0);
  EXPECT_EQ(v->currency(), std::nullopt);
  v->setOption(option);
  EXPECT_EQ(v->currentPrice(), 2500);
  EXPECT_EQ(v->currentDiscount(), 2500);
  // With the flag cleared the discount goes from 2500 to 5000, the option's full valueAmount, even
  // though the date is still past.
  v->setRetainsValueValue(false);
  EXPECT_EQ(v->currentDiscount(), 5000);
  EXPECT_EQ(v->currency(), "EUR");
  // A currency set on the voucher itself takes precedence over the option's EUR.
  v->setCurrency("USD");
  EXPECT_EQ(v->currency(), "USD");
}

TEST_F(VoucherTest, DemoCodesMakeLocalVouchers) {
  const auto& codes = KVVoucher::demoCodes();
  for (const auto& code : codes) EXPECT_EQ(code.size(), 12u);
  struct Case {
    int demo; int type; const char* status; bool redeemable; bool retainsValue; int expiry;  // seconds from now, 0: none
  };
  // The type matters for demos 5 and 6: type 0 gives a REDEEMABLE voucher whose date has already
  // passed, type 1 a plain EXPIRED one. With type 0 the two differ only in retainsValue. An expiry
  // of 6000 lies 100 minutes ahead, -6000 as far back.
  const Case cases[] = {
      {1, 0, "REDEEMABLE", false, false, 6000},   {1, 1, "REDEEMABLE", false, false, 6000},
      {2, 0, "ALREADY_REDEEMED", false, false, -6000},
      {3, 0, "EXPIRED", false, false, -6000},     {3, 1, "EXPIRED", false, false, -6000},
      {4, 0, "PAYMENT_REFUNDED", false, false, 0},
      {5, 0, "REDEEMABLE", true, true, -6000},    {5, 1, "EXPIRED", false, false, -6000},
      {6, 0, "REDEEMABLE", true, false, -6000},   {6, 1, "EXPIRED", false, false, -6000},
  };
  // Read once before the loop, while each look-up computes its own dates. The near-exact
  // comparison with now + expiry therefore relies on the manual clock that ModelTest installs;
  // with a running clock the values would drift apart.
  const double now = foundation::Date::now().timeIntervalSinceReferenceDate();
  for (const auto& c : cases) {
    // Demo numbers in the table start at 1, the list of codes at 0.
    const std::string& code = codes[c.demo - 1];
    auto v = KVVoucher::voucherWithDemoCode(code, c.type);
    // The look-up can return null, so the test must stop here before the pointer is used.
    ASSERT_TRUE(v) << c.demo;
    const std::string label = std::to_string(c.demo) + "/" + std::to_string(c.type);
    EXPECT_EQ(v->status(), c.status) << label;
    EXPECT_EQ(v->redeemableValue(), c.redeemable) << label;
    EXPECT_EQ(v->retainsValueValue(), c.retainsValue) << label;
    EXPECT_TRUE(v->demoVoucherValue()) << label;
    EXPECT_EQ(v->identifier(), code);
    EXPECT_EQ(v->mainCode(), code);
    EXPECT_EQ(v->voucherTypeValue(), c.type);
    if (c.expiry == 0) {
      EXPECT_EQ(v->expirationDate(), std::nullopt) << label;
    } else {
      EXPECT_DOUBLE_EQ(v->expirationDate()->timeIntervalSinceReferenceDate(), now + c.expiry) << label;
    }
    ASSERT_TRUE(v->option());
    EXPECT_EQ(v->option()->identifier(), "demoOption");
    EXPECT_EQ(v->option()->priceAmountValue(), 2500);
    EXPECT_EQ(v->option()->valueAmountValue(), 5000);
    EXPECT_EQ(v->option()->currencyCode(), "USD");
    ASSERT_TRUE(v->option()->deal());
    EXPECT_EQ(v->option()->deal()->permanentLink(), "demoDeal");
    // A look-up must leave no pending changes in the shared context, although it creates a
    // voucher, an option and a deal.
    EXPECT_FALSE(KVManagedObject::currentContext()->hasChanges()) << label;
  }
  auto redeemed = KVVoucher::voucherWithDemoCode(codes[1], 0);
  EXPECT_EQ(redeemed->amountSpentValue(), 6295);
  EXPECT_TRUE(redeemed->usageDate());
  EXPECT_TRUE(redeemed->isRedeemed());
  // The demo voucher of a code is one object, rebuilt on each look-up; one demo option; a new
  // demo deal each time.
  EXPECT_EQ(KVVoucher::voucherWithDemoCode(codes[0], 0), KVVoucher::voucherWithDemoCode(codes[0], 0));
  EXPECT_EQ(KVOption::findAll().size(), 1u);
  EXPECT_GT(KVDeal::findAll().size(), 1u);
  // Not a demo code: nothing happens.
  const std::size_t vouchers = KVVoucher::findAll().size();
  std::string nearly = codes[0];
  // Changes just the last character, for example '4' to '5', with '9' going to '8' instead of past
  // the digits. The length stays at 12, so the code has to be turned down for its content.
  nearly.back() = nearly.back() == '9' ? '8' : static_cast<char>(nearly.back() + 1);
  EXPECT_EQ(KVVoucher::voucherWithDemoCode(nearly, 0), nullptr);
  EXPECT_EQ(KVVoucher::voucherWithDemoCode(std::nullopt, 0), nullptr);
  EXPECT_EQ(KVVoucher::findAll().size(), vouchers);
}
