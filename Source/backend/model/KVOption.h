#pragma once

#include <memory>

#include "Source/backend/model/generated/KVOptionAttributes.h"
#include "Source/backend/model/generated/KVOptionRelationships.h"
#include "Source/backend/model/generated/_KVOption.h"

class KVOption : public _KVOption {
 public:
  static constexpr const char* kDemoOptionIdentifier = "demoOption";
  // The one demo option, refreshed (expiring 600 s from now) and given a new demo deal; not
  // saved.
  static std::shared_ptr<KVOption> optionForDemoCode();
};
