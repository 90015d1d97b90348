#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace foundation {

// A random (version 4) UUID.
class Uuid {
 public:
  // A fresh random UUID.
  Uuid();
  static Uuid random() { return Uuid(); }
  // Parses "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" (either case); nothing otherwise.
  static std::optional<Uuid> parse(const std::string& text);

  // Canonical upper-case 36-character text.
  std::string string() const;
  // Lower-case 36-character text.
  std::string lowercaseString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  // One identifier per installation (canonical upper-case), made on first use and kept in the
  // standard user defaults under "foundation.vendorIdentifier". Kept in memory between calls
  // while the defaults do not change.
  static std::string vendorIdentifier();

  bool operator==(const Uuid&) const = default;

 private:
  struct Zero {};
  explicit Uuid(Zero) {}

  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace foundation
