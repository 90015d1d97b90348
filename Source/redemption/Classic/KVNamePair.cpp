/*
 * Builds name pairs and joins their parts for display; a pair without either name gives an empty
 * string, a last name alone no leading blank.
 */
#include "Source/redemption/Classic/KVNamePair.h"

KVNamePair KVNamePair::namePairWithFirst(std::optional<std::string> first, std::optional<std::string> last,
                                         std::optional<std::string> hashName) {
  return {std::move(first), std::move(last), std::move(hashName)};
}

std::string KVNamePair::oneLineName() const {
  std::string name = firstName.value_or("");
  if (lastName) {
    if (!name.empty()) name += " ";
    name += *lastName;
  }
  return name;
}
