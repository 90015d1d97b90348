#pragma once

#include <optional>
#include <string>

// One customer name of the name completion list.
class KVNamePair {
 public:
  static KVNamePair namePairWithFirst(std::optional<std::string> first, std::optional<std::string> last,
                                      std::optional<std::string> hashName);
  // First and last name with one blank between them; missing parts are left out.
  std::string oneLineName() const;
  // Equal hash names; a pair without a hash name equals no pair.
  bool operator==(const KVNamePair& other) const { return hashName && other.hashName && *hashName == *other.hashName; }

  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> hashName;
};
