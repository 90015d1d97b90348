#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MTLoginCountryDO;
class MTLoginError;

namespace ui {
class ViewController;
}

// The e-mail check the presenter hands to the screen: the text's validity; with a completion it
// also runs the interactive check and calls back with (valid, sent: a text came back).
using MTLoginEmailValidation =
    std::function<bool(const std::string& text, std::function<void(bool valid, bool sent)> completion)>;

// The login screen as its presenter sees it.
class MTLoginViewProtocol {
 public:
  virtual ~MTLoginViewProtocol() = default;
  virtual void showPassword(bool show) = 0;
  virtual void showForgotPassword(MTLoginEmailValidation validation) = 0;
  virtual void showResetPasswordForEmail(const std::string& email) = 0;
  virtual void showSupport() = 0;
  virtual void showLoginError(const MTLoginError& error) = 0;
  virtual void showCountrySelectorWithContentViewController(const std::shared_ptr<ui::ViewController>& content) = 0;
  virtual void dismissCountrySelector() = 0;
  virtual void updateCountry(const std::shared_ptr<MTLoginCountryDO>& country) = 0;
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
  virtual bool dismissModalView() = 0;
};
