#pragma once

#include <optional>
#include <string>
#include <vector>

// The screen on which the merchant picks the e-mail address of a customer whose name several
// customers share (scene "sb_verifyEmailView" of the storyboard "MTRedeem").
class MTVerifyEmailViewProtocol {
 public:
  virtual ~MTVerifyEmailViewProtocol() = default;
  // The addresses of one customer, named by first and last name; the hash name goes back with
  // the chosen address.
  virtual void showEmails(const std::vector<std::string>& emails, const std::optional<std::string>& firstName,
                          const std::optional<std::string>& lastName, const std::optional<std::string>& hashName) = 0;
};
