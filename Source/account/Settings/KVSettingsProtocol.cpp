/*
 * Gives the settings models their common row style and their text lookup. Neither function keeps
 * state, so a model can call them each time it builds its fields.
 */
#include "Source/account/Settings/KVSettingsProtocol.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

ui::FormField KVSettingsProtocol::styledDictionary(ui::FormField field) {
  std::map<std::string, ui::FormCellValue> style;
  // A font that cannot be found leaves its key out of the style.
  if (auto bold = UIFontRedemption1::MTBoldFontWithSize(13)) style.emplace("textLabel.font", *bold);
  style.emplace("textLabel.textColor", UIColorMerchant::MTDarkGrayColor());
  if (auto regular = UIFontRedemption1::MTRegularFontWithSize(13)) style.emplace("detailTextLabel.font", *regular);
  style.emplace("detailTextLabel.textColor", UIColorMerchant::MTMediumGrayColor());
  // The defaults go in first, so a field's own textLabel.textColor replaces the grey, while keys
  // such as textField.font are simply added.
  for (auto& [key, value] : field.cellProperties) style.insert_or_assign(key, value);
  field.cellProperties = std::move(style);
  return field;
}

std::string KVSettingsProtocol::localized(const std::string& key, const std::string& comment) {
  return KVLocalizationManager::sharedInstance().localizedStringForKey(key, comment);
}
