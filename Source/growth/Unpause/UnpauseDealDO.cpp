/*
 * Turns a stored deal into a display object and builds the texts shown for it. Construction only
 * stores raw values; the formatted texts stay unset until format() runs, so it has to run before
 * they are read.
 */
#include "Source/growth/Unpause/UnpauseDealDO.h"

#include "Source/backend/model/KVDeal.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/NSDateAddon.h"

UnpauseDealDO::UnpauseDealDO(std::string dealUUID, std::string title, std::optional<std::string> location,
                             std::optional<foundation::Date> date, std::int64_t vouchersSold,
                             std::int64_t vouchersUnredeemed, std::optional<std::int64_t> totalEarned,
                             std::optional<std::string> currency, std::optional<std::int64_t> recommends)
    : dealUUID_(std::move(dealUUID)),
      title_(std::move(title)),
      location_(std::move(location)),
      date_(date),
      vouchersSold_(vouchersSold),
      vouchersUnredeemed_(vouchersUnredeemed),
      totalEarned_(totalEarned),
      currency_(std::move(currency)),
      recommends_(recommends) {}

std::shared_ptr<UnpauseDealDO> UnpauseDealDO::fromDeal(const KVDeal& deal, std::optional<std::int64_t> recommends) {
  const auto title = deal.title();
  // A missing or empty title becomes "--", so the card and the confirmation have something to
  // show.
  return std::make_shared<UnpauseDealDO>(deal.identifier().value_or(""),
                                         title && !title->empty() ? *title : std::string("--"), deal.division(),
                                         deal.startDate(), deal.unitsSoldValue(), deal.unitsUnredeemedValue(),
                                         deal.totalAmountBill(), deal.currencyBill(), recommends);
}

void UnpauseDealDO::format() {
  std::string locationAndDate;
  if (location_) locationAndDate = *location_;
  if (date_) {
    // The separator goes in only when a place stands before the date; a date alone starts the
    // text.
    if (location_) locationAndDate += "  \u2022  ";
    locationAndDate += NSDateAddon::localeDateString(*date_);
  }
  // With neither place nor date this holds an empty string, which is not the same as the unset
  // state before format().
  formattedLocationAndDate_ = locationAndDate;

  std::string message = title_;
  // Title "Spa" with place "Berlin" and no date gives "Spa", a blank line and "Berlin"; with
  // neither part the title stands alone.
  if (!locationAndDate.empty()) message += "\n\n" + locationAndDate;
  formattedUnpauseConfirmationMessage_ = message;

  // An amount without its currency, or a currency without an amount, is shown as "-".
  if (currency_ && totalEarned_) {
    formattedTotalEarned_ = KVCurrencyAmount::formattedCurrency(*currency_, static_cast<double>(*totalEarned_));
  } else {
    formattedTotalEarned_ = std::string("-");
  }
  // Unknown, zero and negative counts give "-"; a count of 1 gives "1".
  formattedRecommends_ = recommends_ && *recommends_ >= 1 ? std::to_string(*recommends_) : std::string("-");
}
