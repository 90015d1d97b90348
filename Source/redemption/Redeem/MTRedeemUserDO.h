#pragma once

#include <optional>
#include <string>

// A customer found by name. Two users are the same customer when their hash names are equal; a
// user without hash name is the same as nobody. Users order by their formatted name.
class MTRedeemUserDO {
 public:
  MTRedeemUserDO() = default;
  static MTRedeemUserDO redeemUserWithFirst(std::optional<std::string> firstName, std::optional<std::string> lastName,
                                            std::optional<std::string> hashName);

  const std::optional<std::string>& firstName() const { return firstName_; }
  const std::optional<std::string>& lastName() const { return lastName_; }
  const std::optional<std::string>& hashName() const { return hashName_; }
  const std::string& formattedName() const { return formattedName_; }
  void setFormattedName(std::string name) { formattedName_ = std::move(name); }

  bool isEqual(const MTRedeemUserDO& other) const;
  bool operator==(const MTRedeemUserDO& other) const { return isEqual(other); }
  // By formatted name, plain comparison of the texts.
  bool operator<(const MTRedeemUserDO& other) const { return formattedName_ < other.formattedName_; }

 private:
  std::optional<std::string> firstName_;
  std::optional<std::string> lastName_;
  std::optional<std::string> hashName_;
  std::string formattedName_;
};
