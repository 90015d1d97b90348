/*
 * Checks what persisting a merchant does beyond storing its attributes: it attaches a new, empty
 * dashboard info, and the merchant has a permanent ID even when no save was requested. The last
 * test sets one side of each relationship between user, merchant and place and reads the other
 * side back.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVUser.h"

using store::Dictionary;

using MerchantTest = ModelTest;

TEST_F(MerchantTest, EveryPersistGivesTheMerchantANewEmptyDashboardInfo) {
  auto first = KVMerchant::persistManagedObjectWithDictionary(Dictionary{{"identifier", "m"}, {"name", "Spa"}}, true);
  auto firstInfo = first->dashboardInfo();
  ASSERT_TRUE(firstInfo);
  auto second = KVMerchant::persistManagedObjectWithDictionary(Dictionary{{"identifier", "m"}}, true, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(KVMerchant::findAll().size(), 1u);
  // The earlier info is not deleted when it is replaced: it stays in the store with its merchant
  // link cleared, so each persist adds one.
  ASSERT_EQ(KVDashboardInfo::findAll().size(), 2u);
  EXPECT_NE(second->dashboardInfo(), firstInfo);
  EXPECT_EQ(firstInfo->merchant(), nullptr);
  for (const auto& info : KVDashboardInfo::findAll()) {
    EXPECT_EQ(info->unitsReedemed(), std::nullopt);
    EXPECT_EQ(info->paymentDate(), std::nullopt);
  }
  EXPECT_EQ(second->name(), "Spa");  // merged
}

TEST_F(MerchantTest, APersistWithoutSavingIsSavedWithItsDashboardInfo) {
  auto merchant = KVMerchant::persistManagedObjectWithDictionary(Dictionary{{"identifier", "m"}}, false);
  // The ID is permanent although the save flag is false, unlike that of a plainly inserted object.
  EXPECT_FALSE(merchant->objectID().isTemporaryID());
  EXPECT_EQ(merchant->accessLevel(), std::nullopt);
  EXPECT_EQ(merchant->accessLevelValue(), 0);
}

TEST_F(MerchantTest, LoginRelationshipsKeepBothSides) {
  auto user = KVUser::persistManagedObjectWithDictionary(Dictionary{{"identifier", "u"}, {"staffMode", true}}, false);
  auto merchant = KVMerchant::persistManagedObjectWithDictionary(Dictionary{{"identifier", "m"}, {"accessLevel", 1}}, false);
  auto place = KVPlace::persistManagedObjectWithDictionary(Dictionary{{"identifier", "p"}, {"name", "Main"}}, false);
  // Membership and login are separate relationships: merchants pairs with user, merchantLogin with
  // userLogin. Likewise locations pairs with merchant and placeLogin with merchantLogin, so
  // setting one does not stand in for the other.
  user->addMerchantsObject(merchant);
  user->setMerchantLogin(merchant);
  merchant->setPlaceLogin(place);
  merchant->addLocationsObject(place);
  EXPECT_EQ(merchant->user(), user);
  EXPECT_EQ(merchant->userLogin(), user);
  EXPECT_EQ(place->merchantLogin(), merchant);
  EXPECT_EQ(place->merchant(), merchant);
  EXPECT_TRUE(user->staffModeValue());
  EXPECT_EQ(merchant->accessLevelValue(), 1);
}
