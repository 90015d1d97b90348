#pragma once

#include <optional>
#include <string>
#include <vector>

// The screen on which the merchant picks the e-mail address of a customer whose name several
// customers share (scene "sb_verifyEmailView" of the storyboard "MTRedeem").
class MTVerifyEmailViewProtocol {
 public:
  virtual ~MTVerifyEmailViewProtocol() = default;
  virtual void showEmails(const std::vector<std::string>& emails, const std::optional<std::string>& firstName,
                          const std::optional<std::string>& lastName) = 0;
};
