/*
 * Describes the main settings page as a list of form fields and supplies the values behind them.
 * The user, merchant and server texts are looked up through currentConfiguration whenever they are
 * asked for, while the location is held in location_ from construction until persist writes it
 * back. Subclasses steer the page through two hooks: which configuration it reads and whether the
 * account rows appear.
 */
#include "Source/account/Settings/MTSettingsMain.h"

#include "Source/account/Settings/MTSettingsAboutViewController.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

// A location that was never stored reads as empty text, the same state that persist later writes
// as no value.
MTSettingsMain::MTSettingsMain() { location_ = KVBasicStore::stringForKey(kRedemptionLocation).value_or(""); }

std::shared_ptr<KVConfiguration> MTSettingsMain::currentConfiguration() const {
  return KVConfigurationManager::sharedMananger().configuration();
}

std::vector<ui::FormField> MTSettingsMain::fields() {
  // The one flag decides both the two extra buttons and the accessibility labels on the rows.
  const bool phone = hasAccountRows();
  std::vector<ui::FormField> out;

  ui::FormField user;
  user.key = "user";
  user.type = ui::FormFieldType::Label;
  user.title = localized("general_general_user");
  user.header = localized("settings_settings_account");
  if (phone) user.cellProperties.emplace("detailTextLabel.accessibilityLabel", std::string("settings_user"));
  out.push_back(styledDictionary(user));

  ui::FormField merchant;
  merchant.key = "merchant";
  merchant.type = ui::FormFieldType::Label;
  merchant.title = localized("settings_settings_merchant");
  if (phone) merchant.cellProperties.emplace("detailTextLabel.accessibilityLabel", std::string("settings_merchant"));
  out.push_back(styledDictionary(merchant));

  ui::FormField location;
  location.key = "location";
  location.type = ui::FormFieldType::Text;
  location.title = localized("settings_location");
  location.placeholder = localized("settings_location_hint");
  // The shared style covers only textLabel and detailTextLabel, so the editable text needs its own
  // font and colour to match the other rows' values.
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(13)) location.cellProperties.emplace("textField.font", *font);
  location.cellProperties.emplace("textField.textColor", UIColorMerchant::MTMediumGrayColor());
  if (phone) location.cellProperties.emplace("textField.accessibilityLabel", std::string("settings_location"));
  // KVSettingsBasicViewController answers this name itself by setting the form again; it does not
  // reach performAction.
  location.action = "reloadForm";
  out.push_back(styledDictionary(location));

  if (phone) {
    ui::FormField change;
    change.key = "changeMerchant";
    change.type = ui::FormFieldType::Button;
    change.title = localized("settings_settings_change_merchant");
    // This string and "logOutAction:" below are matched literally in
    // KVSettingsMainViewController::performAction, so a change here needs the same change there.
    change.action = "changeMerchantAction:";
    change.cellProperties.emplace("textLabel.textColor", UIColorMerchant::MTDarkGrayColor());
    change.cellProperties.emplace("textLabel.accessibilityLabel", std::string("settings_change_merchant"));
    out.push_back(styledDictionary(change));

    ui::FormField logout;
    logout.key = "logOut";
    logout.type = ui::FormFieldType::Button;
    logout.title = localized("settings_settings_logout");
    logout.action = "logOutAction:";
    logout.cellProperties.emplace("textLabel.textColor", UIColorMerchant::MTDarkGrayColor());
    logout.cellProperties.emplace("textLabel.accessibilityLabel", std::string("settings_logout"));
    out.push_back(styledDictionary(logout));
  }

  ui::FormField about;
  about.key = "about";
  about.type = ui::FormFieldType::None;
  about.title = localized("settings_settings_about");
  about.header = std::string();
  // A factory rather than a screen: the About page is created when the form asks for it, and
  // nothing of this model is captured.
  about.viewController = [] { return std::make_shared<MTSettingsAboutViewController>(); };
  if (phone) about.cellProperties.emplace("textLabel.accessibilityLabel", std::string("settings_about"));
  out.push_back(styledDictionary(about));

  // The row exists only while an override server with a URL is set. The check runs on each call to
  // fields, and fieldDescription supplies the URL itself, so both depend on the same lookup.
  if (ENVFieldDescription()) {
    ui::FormField env;
    env.key = "ENV";
    env.type = ui::FormFieldType::Label;
    out.push_back(styledDictionary(env));
  }
  return out;
}

ui::FormValue MTSettingsMain::valueForKey(const std::string& key) const {
  // Only the location is kept in this class; other keys are left to the base form, here and in
  // setValueForKey.
  if (key == "location") return location_;
  return KVSettingsProtocol::valueForKey(key);
}

void MTSettingsMain::setValueForKey(const std::string& key, const ui::FormValue& value) {
  if (key == "location") {
    // A value that does not hold a string clears the location instead of keeping the old text.
    const auto* text = std::get_if<std::string>(&value);
    location_ = text ? *text : std::string();
    return;
  }
  KVSettingsProtocol::setValueForKey(key, value);
}

// The label rows carry no value of their own and get their text here; for the other keys, the
// location included, there is no description.
std::optional<std::string> MTSettingsMain::fieldDescription(const std::string& key) {
  if (key == "user") return userFieldDescription();
  if (key == "merchant") return merchantFieldDescription();
  if (key == "ENV") return ENVFieldDescription();
  return std::nullopt;
}

std::optional<std::string> MTSettingsMain::userFieldDescription() const {
  auto configuration = currentConfiguration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user ? user->loginName() : std::nullopt;
}

std::optional<std::string> MTSettingsMain::merchantFieldDescription() const {
  // The name is reached through configuration, user and merchant login, and a null at any step
  // ends in no description rather than a dereference. The user and server lookups follow the same
  // pattern.
  auto configuration = currentConfiguration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant ? merchant->name() : std::nullopt;
}

std::optional<std::string> MTSettingsMain::ENVFieldDescription() const {
  auto configuration = currentConfiguration();
  auto server = configuration ? configuration->overrideServer() : nullptr;
  return server ? server->url() : std::nullopt;
}

// Edits reach the store only through this call, which the main screen makes as it disappears.
// "Desk 2" is stored as it is and read back by the next model's constructor.
void MTSettingsMain::persist() {
  // The location goes out with every redemption; an empty text means none.
  KVBasicStore::setNilString(location_.empty() ? std::nullopt : std::optional<std::string>(location_), kRedemptionLocation);
}
