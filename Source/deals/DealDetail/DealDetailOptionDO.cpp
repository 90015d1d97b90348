/*
 * Holds one option's raw figures and turns them into display texts. The constructor only stores
 * values; the three texts stay at "--" until formatTexts or a setter runs, so that has to happen
 * before a cell reads them.
 */
#include "Source/deals/DealDetail/DealDetailOptionDO.h"

#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"

// The parameters put the bill before the earnings, while the initializers follow the order in
// which the fields are declared.
DealDetailOptionDO::DealDetailOptionDO(std::string title, long long cap, long long sold, long long unredeemed,
                                       long long redeemed, OptionExpirationType expirationType,
                                       std::optional<long long> expirationDays,
                                       std::optional<foundation::Date> expirationDate, std::string fineprint,
                                       long long billAmount, long long earningsAmount, std::string currency)
    : title_(std::move(title)),
      cap_(cap),
      sold_(sold),
      fineprint_(std::move(fineprint)),
      expirationType_(expirationType),
      expirationDays_(expirationDays),
      expirationDate_(expirationDate),
      unredeemed_(unredeemed),
      redeemed_(redeemed),
      earningsAmount_(earningsAmount),
      billAmount_(billAmount),
      currency_(std::move(currency)) {}

void DealDetailOptionDO::formatTexts() {
  switch (expirationType_) {
    case OptionExpirationType::relative:
      // A relative option without a day count keeps the text it already has, "--" at first; with
      // 90 days, "90" is put into the localized pattern. A fixed option without a date is treated
      // the same way.
      if (expirationDays_) {
        formattedExpirationInfo_ = KVFormat::format(KVLocalizedString("dealoption_expiration_days_after"),
                                                    {std::to_string(*expirationDays_)});
      }
      break;
    case OptionExpirationType::staggered:
      formattedExpirationInfo_ = KVLocalizedString("dealoption_expiration_staggered");
      break;
    case OptionExpirationType::unknown:
      formattedExpirationInfo_ = "N/A";
      break;
    case OptionExpirationType::fixed:
      if (expirationDate_) formattedExpirationInfo_ = NSDateAddon::localeDateString(*expirationDate_);
      break;
  }
  // The amounts are passed on without scaling here. A double holds whole numbers exactly up to
  // 2^53, so the cast loses nothing below that.
  formattedEarningsAmount_ = KVCurrencyAmount::formattedCurrency(currency_, static_cast<double>(earningsAmount_));
  formattedBillAmount_ = KVCurrencyAmount::formattedCurrency(currency_, static_cast<double>(billAmount_));
}
