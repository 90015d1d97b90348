#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The alert that offers to use an address that does not look valid.
struct KVEmailAlert {
  std::string title;
  std::string message;
  std::string cancelTitle;
  std::string actionTitle;
  std::function<void()> onCancel;  // the alert was closed
  std::function<void()> onAction;  // "send anyway" was chosen
};

// E-mail address checks, with a confirmation alert for addresses that do not look valid.
class NSStringEMailValidation {
 public:
  // Letters, digits and "._%+-", one "@", letters, digits, "." and "-", then "." and 2 to 6
  // ASCII letters at the end.
  static bool isValidEMail(std::string_view address);
  static bool isValidEmail(std::string_view address) { return isValidEMail(address); }

  // Without a completion: the validity, nothing shown. Valid: runs the completion with the
  // address at once and answers true. Invalid: shows the alert and answers false; "send anyway"
  // runs the completion with the address, closing does nothing.
  static bool validateAsEmailWithCompletionBlock(
      const std::string& address, std::function<void(const std::optional<std::string>&)> completion);

  // Without a completion nothing happens. Valid: the completion runs with true and the address
  // on the main queue's next turn. Invalid: the alert; closing runs the completion with false
  // and no address, "send anyway" with false and the address.
  static void interactiveEmailValidationWithCompletion(
      const std::string& address, std::function<void(bool, const std::optional<std::string>&)> completion);

  // Shows the alert (the UI kit installs its presenter at start-up). Without a presenter an
  // interactive check of an invalid address completes as if the alert had been closed.
  using AlertPresenter = std::function<void(KVEmailAlert)>;
  static void setAlertPresenter(AlertPresenter presenter);
};
