/*
 * Declares the merchant source that the interactor uses by default, tying the module's error type
 * to its data protocol.
 */
#pragma once

#include "Source/account/MerchantSelector/MTMerchantSelectorDataManagerInputProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorError.h"
#include "Source/shell/module/MTDataManager.h"

class MTMerchantSelectorDataManager : public MTDataManager<MTMerchantSelectorError>,
                                      public MTMerchantSelectorDataManagerInputProtocol {
 public:
  void merchantsFromConfiguration(bool fromConfiguration, MerchantsCompletion completion) override;

 private:
  /* Reached when the stored list isn't wanted or has nothing to offer. */
  void mt_merchantsFromAPIOnCompletion(MerchantsCompletion completion);
};
