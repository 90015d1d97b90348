/*
 * Describes the about section of the settings as form fields and supplies the values shown in
 * them. fields() gives the rows in display order with their titles, and fieldDescription() looks
 * up a row's value by the same key, so a key changed in one must be changed in the other.
 */
#include "Source/account/Settings/KVSettingsAbout.h"

#include "Source/account/Settings/KVAcknowledgementsViewController.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/NSBundleRedemption.h"
#include "platform/foundation/Uuid.h"

std::vector<ui::FormField> KVSettingsAbout::fields() {
  // Titles are localized when fields() is called, so a new call picks up the current language.
  auto label = [](const char* key, const char* title) {
    ui::FormField field;
    field.key = key;
    field.type = ui::FormFieldType::Label;
    field.title = localized(title);
    return field;
  };
  std::vector<ui::FormField> out;
  auto version = label("version", "general_general_version");
  version.header = localized("settings_settings_about");
  out.push_back(styledDictionary(version));
  out.push_back(styledDictionary(label("country", "settings_settings_country")));
  auto vendor = label("vendorId", "settings_settings_vendorId");
  vendor.cellStyle = ui::TableViewCellStyle::Subtitle;
  out.push_back(styledDictionary(vendor));
  auto copyright = label("copyright", "settings_settings_copyright");
  copyright.header = localized("settings_settings_legal");
  copyright.cellStyle = ui::TableViewCellStyle::Subtitle;
  out.push_back(styledDictionary(copyright));
  ui::FormField licenses;
  licenses.key = "licenses";
  licenses.type = ui::FormFieldType::None;
  licenses.title = localized("settings_settings_other_licenses");
  // The factory creates the licence screen when it is called, not while the rows are being listed.
  licenses.viewController = [] { return KVAcknowledgementsViewController::make(); };
  out.push_back(styledDictionary(licenses));
  return out;
}

std::optional<std::string> KVSettingsAbout::fieldDescription(const std::string& key) {
  if (key == "version") return NSBundleRedemption::humanVersion();
  if (key == "country") {
    auto configuration = KVConfigurationManager::sharedMananger().configuration();
    auto country = configuration ? configuration->appCountry() : nullptr;
    // Without a configuration or a country in it, the row has no value.
    return country ? std::optional<std::string>(country->localizedCountryName()) : std::nullopt;
  }
  if (key == "vendorId") return foundation::Uuid::vendorIdentifier();
  if (key == "copyright") return std::string(kLegalLine);
  // Unknown keys end here, and so does "licenses", which opens a screen and has no value of its
  // own.
  return std::nullopt;
}
