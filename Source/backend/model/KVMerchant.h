#pragma once

#include "Source/backend/model/generated/KVMerchantAttributes.h"
#include "Source/backend/model/generated/KVMerchantRelationships.h"
#include "Source/backend/model/generated/_KVMerchant.h"

// A merchant account the user may act for.
class KVMerchant : public _KVMerchant {
 public:
  using _KVMerchant::persistManagedObjectWithDictionary;
  // The persist of every entity; then the merchant gets a new, empty dashboard info (saved).
  static std::shared_ptr<KVMerchant> persistManagedObjectWithDictionary(const store::Value& dictionary,
                                                                        bool save, int policy);
};
