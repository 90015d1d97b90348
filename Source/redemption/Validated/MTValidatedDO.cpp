/*
 * Builds the voucher value of the validated screen from nine plain fields. The formatted texts
 * stay unset here and read as empty optionals until their setters are called.
 */
#include "Source/redemption/Validated/MTValidatedDO.h"

#include <utility>

MTValidatedDO MTValidatedDO::validatedVoucherWithId(std::string identifier, std::optional<std::string> title,
                                                    std::optional<std::string> fineprint,
                                                    std::optional<std::string> mainCode, long status,
                                                    std::optional<std::string> currency, std::int64_t amount,
                                                    std::optional<foundation::Date> expirationDate,
                                                    std::optional<foundation::Date> usageDate) {
  // The strings and dates come in by value and are moved on, so a caller that hands over
  // temporaries pays for no copy. Status and amount are stored as given.
  MTValidatedDO voucher;
  voucher.identifier_ = std::move(identifier);
  voucher.title_ = std::move(title);
  voucher.finePrint_ = std::move(fineprint);
  voucher.mainCode_ = std::move(mainCode);
  voucher.status_ = status;
  voucher.currency_ = std::move(currency);
  voucher.amount_ = amount;
  voucher.expirationDate_ = std::move(expirationDate);
  voucher.usageDate_ = std::move(usageDate);
  return voucher;
}
