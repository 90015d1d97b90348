/*
 * Orders and searches UTF-8 text with ICU. An instance wraps one ICU collator and falls back to
 * plain byte order when ICU cannot provide one or a comparison fails. The static comparisons go
 * through shared instances kept per locale and strength, while the substring search uses case
 * folding and no collator.
 */
#include "platform/foundation/Collator.h"

#include <map>
#include <mutex>

#include <unicode/coll.h>

#include "platform/foundation/detail/Icu.h"

namespace foundation {

struct Collator::Impl {
  std::unique_ptr<icu::Collator> collator;
};

namespace {

icu::Collator::ECollationStrength icuStrength(Collator::Strength strength) {
  switch (strength) {
    case Collator::Strength::Primary: return icu::Collator::PRIMARY;
    case Collator::Strength::Secondary: return icu::Collator::SECONDARY;
    case Collator::Strength::Tertiary: return icu::Collator::TERTIARY;
  }
  return icu::Collator::TERTIARY;
}

// std::string_view::compare may return any magnitude; this brings it to -1, 0 or 1, the values ICU
// gives.
int sign(int v) { return (v > 0) - (v < 0); }

// Collators are costly to open; comparing through a shared one is thread-safe.
const Collator& cached(const Locale& locale, Collator::Strength strength) {
  // The mutex guards the map, not the comparisons. Returned references stay valid because entries
  // are never removed and the map holds pointers.
  static std::mutex mutex;
  static std::map<std::pair<std::string, int>, std::unique_ptr<Collator>> collators;
  std::lock_guard lock(mutex);
  auto& slot = collators[{locale.identifier(), static_cast<int>(strength)}];
  if (!slot) slot = std::make_unique<Collator>(locale, strength);
  return *slot;
}

bool isAscii(std::string_view s) {
  for (char c : s) {
    // char may be signed, in which case bytes from 0x80 up would be negative and pass without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Collator::Collator(Locale locale, Strength strength) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->collator.reset(icu::Collator::createInstance(detail::toIcu(locale), status));
  if (U_FAILURE(status) || !impl_->collator) {
    status = U_ZERO_ERROR;
    impl_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  // Set before the instance can be shared, since changing the strength during a comparison would
  // not be thread-safe.
  if (impl_->collator) impl_->collator->setStrength(icuStrength(strength));
}

Collator::~Collator() = default;
Collator::Collator(Collator&&) noexcept = default;
Collator& Collator::operator=(Collator&&) noexcept = default;

int Collator::compare(std::string_view a, std::string_view b) const {
  if (!impl_->collator) return sign(a.compare(b));
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = impl_->collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return sign(a.compare(b));
  return static_cast<int>(r);
}

int Collator::compareCaseDiacriticInsensitive(std::string_view a, std::string_view b) {
  // Primary strength compares base letters only, so "resume" equals "Résumé".
  return cached(Locale::current(), Strength::Primary).compare(a, b);
}

int Collator::compareLocalized(std::string_view a, std::string_view b) {
  // Two ASCII texts go by byte value, so "B" (66) comes before "a" (97); the root collator would
  // put "a" first.
  if (isAscii(a) && isAscii(b)) return sign(a.compare(b));
  return cached(Locale::root(), Strength::Tertiary).compare(a, b);
}

bool Collator::containsCaseInsensitive(std::string_view text, std::string_view part) {
  // An empty part counts as not found.
  if (part.empty()) return false;
  icu::UnicodeString haystack = detail::toIcu(text);
  icu::UnicodeString needle = detail::toIcu(part);
  // Folding changes case but keeps accents, so "É" matches "é" but not "e".
  haystack.foldCase();
  needle.foldCase();
  return haystack.indexOf(needle) >= 0;
}

}  // namespace foundation
