/*
 * Turns a stored payment into an entry, either a row of the list or a full statement. Both
 * builders feed one constructor and differ in their fallbacks for missing values and in the status
 * they take. In both, a payment that should not be displayed gets an amount of 0.
 */
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"

#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/payments/Summary/PaymentSummaryDisplayText.h"

// Missing texts become empty, and missing lists become empty lists, but a missing check date stays
// absent. The date and check number texts start from the raw values, while the two amount texts
// keep their "--" until a setter is called. The last initializer reads the member checkNum_, so
// that field must stay declared before formattedCheckNum_.
MTPaymentHistoryEntryDO::MTPaymentHistoryEntryDO(const std::optional<std::string>& identifier, std::int64_t amount,
                                                 const std::optional<std::string>& currency,
                                                 std::optional<foundation::Date> checkDate,
                                                 const std::optional<std::string>& checkNum,
                                                 const std::optional<std::string>& status, bool isValid,
                                                 bool isEFTPayment, std::int64_t dealsSubtotalAmount,
                                                 std::optional<Deals> dealPayments, std::optional<Items> otherPayments)
    : identifier_(identifier.value_or("")),
      amount_(amount),
      currency_(currency.value_or("")),
      checkDate_(checkDate),
      checkNum_(checkNum.value_or("")),
      status_(status.value_or("")),
      isValid_(isValid),
      isEFTPayment_(isEFTPayment),
      dealsSubtotalAmount_(dealsSubtotalAmount),
      dealPayments_(std::move(dealPayments).value_or(Deals{})),
      otherPayments_(std::move(otherPayments).value_or(Items{})),
      formattedCheckDate_(PaymentSummaryRawDateText(checkDate)),
      formattedCheckNum_(checkNum_) {}

// A displayed payment of 12345 cents keeps 12345; one without an amount, or not to be displayed,
// gets 0. A row carries no breakdown, so its subtotal is 0 and both lists end up empty.
std::shared_ptr<MTPaymentHistoryEntryDO> MTPaymentHistoryEntryDO::listEntryForPayment(const KVMerchantPayment& payment) {
  // The stored amount is a whole number of cents already: truncation changes nothing.
  const std::int64_t amount = payment.shouldBeDisplayed() ? payment.amount().value_or(0) : 0;
  return std::make_shared<MTPaymentHistoryEntryDO>(payment.identifier(), amount, payment.currency(),
                                                   payment.checkDate(), payment.checkNumber(),
                                                   payment.formatedStatus(), payment.isValid(),
                                                   payment.isEFTPaymentValue(), 0, std::nullopt, std::nullopt);
}

std::shared_ptr<MTPaymentHistoryEntryDO> MTPaymentHistoryEntryDO::statementEntryForPayment(
    const KVMerchantPayment& payment, std::int64_t dealsSubtotalAmount, std::optional<Deals> dealPayments,
    std::optional<Items> otherPayments) {
  const std::int64_t amount = payment.shouldBeDisplayed() ? payment.amountValue() : 0;
  // The fallbacks are applied before the constructor could turn missing values into empty texts: a
  // missing check number gives "--" as both raw and display text, where a row would have "". A
  // value that is present but empty stays empty.
  return std::make_shared<MTPaymentHistoryEntryDO>(
      payment.identifier(), amount, payment.currency().value_or("USD"), payment.checkDate(),
      payment.checkNumber().value_or("--"), payment.status().value_or("--"), payment.isValid(),
      payment.isEFTPaymentValue(), dealsSubtotalAmount, std::move(dealPayments), std::move(otherPayments));
}
