/*
 * Sends one Spoorix click for each method, built from a screen name and an action name. The
 * methods keep no state and need no order, so a button handler can call them before its own work.
 */
#include "Source/account/Login/MTLoginTracking.h"

#include "Source/tracking/Tracking.h"

namespace {
// These are screen names, the first argument of a click. An action may be spelled the same:
// "forgot_password" is a screen here, yet an action on login_screen and on need_help.
constexpr const char* kLoginScreen = "login_screen";
constexpr const char* kForgotPassword = "forgot_password";
constexpr const char* kNeedHelp = "need_help";
constexpr const char* kContactSupport = "contact_support";
}  // namespace

void MTLoginTracking::loginClick() { Tracking::SXTrackClick(kLoginScreen, "log_in"); }
void MTLoginTracking::showPasswordClick() { Tracking::SXTrackClick(kLoginScreen, "show_password"); }
void MTLoginTracking::selectCountryClick() { Tracking::SXTrackClick(kLoginScreen, "select_country"); }
void MTLoginTracking::forgotPasswordClick() { Tracking::SXTrackClick(kLoginScreen, "forgot_password"); }
void MTLoginTracking::needHelpClick() { Tracking::SXTrackClick(kLoginScreen, "need_help"); }
void MTLoginTracking::consumerAppClick() { Tracking::SXTrackClick(kLoginScreen, "consumer_app"); }
void MTLoginTracking::forgotPasswordSendClick() { Tracking::SXTrackClick(kForgotPassword, "send"); }
void MTLoginTracking::forgotPasswordCancelClick() { Tracking::SXTrackClick(kForgotPassword, "cancel"); }
// The same action as forgotPasswordClick, told apart by its screen: need_help here, login_screen
// there.
void MTLoginTracking::needHelpForgotPasswordClick() { Tracking::SXTrackClick(kNeedHelp, "forgot_password"); }
void MTLoginTracking::needHelpContactSupportClick() { Tracking::SXTrackClick(kNeedHelp, "contact_support"); }
void MTLoginTracking::needHelpCancelClick() { Tracking::SXTrackClick(kNeedHelp, "cancel"); }
void MTLoginTracking::contactSupportSendClick() { Tracking::SXTrackClick(kContactSupport, "send"); }
void MTLoginTracking::contactSupportCancelClick() { Tracking::SXTrackClick(kContactSupport, "cancel"); }
