/*
 * Describes the current login state as text and packs it into an error's user info. The state is
 * reached link by link, from the configuration to its user and on to that user's merchant. A null
 * link makes the fields that depend on it fall back to fixed texts, so an incomplete state can
 * still be described.
 */
#include "Source/shell/module/MissingConfigurationError.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/store/Stack.h"

namespace {
constexpr const char* kNotAvailable = "N/A";
}

MissingConfigurationError MissingConfigurationError::configurationError() {
  UserInfo info;
  for (const auto& [key, value] : configurationDescription()) info.values[key] = value;
  return errorWithCode(kCode, nullptr, std::nullopt, nullptr, std::move(info));
}

std::map<std::string, std::string> MissingConfigurationError::configurationDescription() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  auto context = store::Stack::contextForCurrentThread();

  std::map<std::string, std::string> description;
  description["context"] = context ? context->description() : "";
  // "0" stands both for no context and for a context with no registered objects.
  description["contextCount"] = context ? std::to_string(context->registeredObjectCount()) : "0";
  const auto accessLevel = merchant ? merchant->accessLevel() : std::nullopt;
  description["accessLevel"] = accessLevel ? std::to_string(*accessLevel) : kNotAvailable;
  // N/A means no merchant, while a merchant without an identifier gives an empty text; uid tells
  // the same two cases apart for the user.
  description["permalink"] = merchant ? merchant->identifier().value_or("") : kNotAvailable;
  const auto uuid = merchant ? merchant->uuid() : std::nullopt;
  description["mid"] = uuid ? *uuid : kNotAvailable;
  description["uid"] = user ? user->identifier().value_or("") : kNotAvailable;
  description["staffMode"] = user ? (user->staffModeValue() ? "true" : "false") : kNotAvailable;
  const auto token = user ? user->token() : std::nullopt;
  // A missing user, an absent token and an empty token all read "No TOKEN".
  description["token"] = token && !token->empty() ? "With TOKEN" : "No TOKEN";
  return description;
}
