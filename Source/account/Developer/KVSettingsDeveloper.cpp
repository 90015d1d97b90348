/*
 * Describes the developer page as form fields, two buttons and four text rows, and answers the
 * text of those rows by key. The buttons only name their actions. Nothing is cached: each value is
 * read when it is asked for, so the keys in both methods must stay the same.
 */
#include "Source/account/Developer/KVSettingsDeveloper.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/NSBundleRedemption.h"
#include "platform/foundation/Uuid.h"

namespace {
constexpr const char* kFixed = "no need for localization";
}

std::vector<ui::FormField> KVSettingsDeveloper::fields() {
  std::vector<ui::FormField> out;
  ui::FormField servers;
  servers.key = "servers";
  servers.type = ui::FormFieldType::Button;
  servers.title = localized("Servers", kFixed);
  servers.header = localized("Configuration", kFixed);
  servers.action = "presentServers";
  out.push_back(servers);
  ui::FormField tweaks;
  tweaks.key = "tweaks";
  tweaks.type = ui::FormFieldType::Button;
  tweaks.title = localized("Tweaks", kFixed);
  tweaks.action = "presentTweaks";
  out.push_back(tweaks);
  for (const char* key : {"version", "vendorId", "pushToken", "forcedURL"}) {
    ui::FormField field;
    field.key = key;
    field.type = ui::FormFieldType::LongText;
    field.cellStyle = ui::TableViewCellStyle::Subtitle;
    // The two buttons are already in the list when the loop starts, so the size is 2 only for
    // "version" and the header appears once. Another field added above would break this test.
    if (out.size() == 2) field.header = localized("settings_settings_about");
    out.push_back(field);
  }
  return out;
}

std::optional<std::string> KVSettingsDeveloper::fieldDescription(const std::string& key) {
  if (key == "version") return NSBundleRedemption::humanVersion();
  if (key == "vendorId") return foundation::Uuid::vendorIdentifier();
  if (key == "pushToken") {
    auto token = KVBasicStore::stringForKey(kTokenStoreKey);
    // An empty token is shown like a missing one, as a dash.
    return token && !token->empty() ? *token : localized("-", kFixed);
  }
  if (key == "forcedURL") {
    auto configuration = KVConfigurationManager::sharedMananger().configuration();
    auto server = configuration ? configuration->overrideServer() : nullptr;
    auto url = server ? server->url() : std::nullopt;
    return url ? *url : localized("Using country config", kFixed);
  }
  // The button keys end here, as they have no text.
  return std::nullopt;
}
