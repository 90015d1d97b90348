#pragma once

// The Spoorix clicks of the login screen, its help dialogs and the support form.
class MTLoginTracking {
 public:
  static void loginClick();
  static void showPasswordClick();
  static void selectCountryClick();
  static void forgotPasswordClick();
  static void needHelpClick();
  static void consumerAppClick();
  static void forgotPasswordSendClick();
  static void forgotPasswordCancelClick();
  static void needHelpForgotPasswordClick();
  static void needHelpContactSupportClick();
  static void needHelpCancelClick();
  static void contactSupportSendClick();
  static void contactSupportCancelClick();
};
