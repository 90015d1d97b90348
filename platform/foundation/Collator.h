#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/Locale.h"

namespace foundation {

// Locale-aware string comparison (ICU collation). Results are -1, 0 or 1.
class Collator {
 public:
  enum class Strength {
    Primary,    // ignores case and accents: "é" == "E"
    Secondary,  // ignores case only
    Tertiary,   // full comparison
  };

  explicit Collator(Locale locale = Locale::root(), Strength strength = Strength::Tertiary);
  ~Collator();
  Collator(Collator&&) noexcept;
  Collator& operator=(Collator&&) noexcept;

  int compare(std::string_view a, std::string_view b) const;

  // Case- and diacritic-insensitive comparison in the current locale.
  static int compareCaseDiacriticInsensitive(std::string_view a, std::string_view b);
  // Bytewise order when both strings are ASCII, root-locale collation otherwise.
  static int compareLocalized(std::string_view a, std::string_view b);
  // Whether `text` contains `part`, ignoring case (full case folding).
  static bool containsCaseInsensitive(std::string_view text, std::string_view part);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
