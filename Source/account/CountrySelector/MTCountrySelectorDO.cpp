#include "Source/account/CountrySelector/MTCountrySelectorDO.h"

#include "platform/foundation/Collator.h"

MTCountrySelectorDO::MTCountrySelectorDO(std::string identifier, std::optional<std::string> name,
                                         std::optional<std::string> supportEmail)
    : identifier_(std::move(identifier)), name_(std::move(name)), supportEmail_(std::move(supportEmail)) {}

std::weak_ordering MTCountrySelectorDO::compare(const MTCountrySelectorDO* other) const {
  if (other == this) return std::weak_ordering::equivalent;
  if (!other) return std::weak_ordering::less;
  // Accents are folded into their base letters whatever the user's language ("Österreich" sits
  // among the O's also for a Swedish reader), so the root locale at primary strength.
  static const foundation::Collator collator(foundation::Locale::root(), foundation::Collator::Strength::Primary);
  const int order = collator.compare(formattedName_, other->formattedName_);
  if (order < 0) return std::weak_ordering::less;
  if (order > 0) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}
