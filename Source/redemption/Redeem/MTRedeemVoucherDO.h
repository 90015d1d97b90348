#pragma once

#include <optional>
#include <string>

// One voucher to validate, as the redeem module hands it on: the local identifier of a
// validated voucher or of a search hit in the object store, its codes, and the customer data of
// a search hit.
class MTRedeemVoucherDO {
 public:
  MTRedeemVoucherDO() = default;

  // No customer data.
  static MTRedeemVoucherDO voucherWithIdentifier(std::string identifier, std::optional<std::string> mainCode,
                                                 std::optional<std::string> customerCode, bool validated);
  static MTRedeemVoucherDO voucherWithIdentifier(std::string identifier, std::optional<std::string> mainCode,
                                                 std::optional<std::string> customerCode, bool validated,
                                                 std::optional<std::string> email, std::optional<std::string> firstName,
                                                 std::optional<std::string> lastName,
                                                 std::optional<std::string> hashName);

  const std::string& identifier() const { return identifier_; }
  const std::optional<std::string>& mainCode() const { return mainCode_; }
  const std::optional<std::string>& customerCode() const { return customerCode_; }
  void setCustomerCode(std::optional<std::string> customerCode) { customerCode_ = std::move(customerCode); }
  // Built from a validated voucher (not from a search hit).
  bool alreadyValidated() const { return alreadyValidated_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::optional<std::string>& firstName() const { return firstName_; }
  const std::optional<std::string>& lastName() const { return lastName_; }
  const std::optional<std::string>& hashName() const { return hashName_; }
  // Any of the four customer fields is there.
  bool hasPersonalInfo() const { return hasPersonalInfo_; }

 private:
  std::string identifier_;
  std::optional<std::string> mainCode_;
  std::optional<std::string> customerCode_;
  bool alreadyValidated_ = false;
  std::optional<std::string> email_;
  std::optional<std::string> firstName_;
  std::optional<std::string> lastName_;
  std::optional<std::string> hashName_;
  bool hasPersonalInfo_ = false;
};
