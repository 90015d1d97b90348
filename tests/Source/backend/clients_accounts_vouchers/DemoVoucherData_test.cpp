/*
 * Checks the sandbox's demo data for broken cross references: it collects the merchants, deals and
 * options into look-up sets, then holds each voucher's references against them. US vouchers name
 * an option by its id and EMEA vouchers by its uuid, so the options are gathered under both.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "sandbox/DemoData.h"

namespace {

using foundation::Json;

// The sandbox's vouchers name deals and options of its deal data; a voucher whose deal or option
// went missing would answer without the option identifier that every look-up needs.
TEST(DemoVoucherData, EveryVoucherNamesAKnownMerchantDealAndOption) {
  const auto data = sandbox::DemoData::readFolder(sandbox::DemoData::defaultFolder());
  ASSERT_TRUE(data.ok());
  const Json& all = *data;

  std::set<std::string> merchants;
  for (const auto& merchant : all["merchants"]) merchants.insert(sandbox::idText(merchant["id"]));
  // Keyed by deal and option together, so an option that exists only under another deal does not
  // count as known.
  std::set<std::pair<std::string, std::string>> usOptions;  // (deal id, option id)
  std::set<std::pair<std::string, std::string>> emeaOptions;  // (deal id, option uuid)
  std::map<std::string, std::string> dealMerchant;
  for (const auto& deal : all["deals"]) {
    const std::string id = deal.value("id", "");
    dealMerchant[id] = sandbox::idText(deal["merchantId"]);
    for (const auto& option : deal.value("options", Json::array())) {
      usOptions.insert({id, sandbox::idText(option["id"])});
      emeaOptions.insert({id, option.value("uuid", "")});
    }
  }

  // An empty list would pass the loop below without checking anything.
  ASSERT_FALSE(all["vouchers"].empty());
  std::set<std::string> codes;
  for (const auto& voucher : all["vouchers"]) {
    const std::string code = voucher.value("code", "");
    SCOPED_TRACE(code);
    EXPECT_TRUE(codes.insert(code).second) << "duplicate code";
    EXPECT_TRUE(merchants.count(voucher.value("merchantId", "")));
    EXPECT_TRUE(usOptions.count({voucher.value("dealId", ""), voucher.value("optionId", "")}));
    // For an unknown deal the map yields an empty string, which differs from the id of a real
    // merchant.
    EXPECT_EQ(dealMerchant[voucher.value("dealId", "")], voucher.value("merchantId", ""));
  }
  ASSERT_FALSE(all["emeaVouchers"].empty());
  for (const auto& voucher : all["emeaVouchers"]) {
    SCOPED_TRACE(voucher.value("securityCode", ""));
    EXPECT_TRUE(merchants.count(voucher.value("merchantId", "")));
    // Only an entry that names an option has its deal looked up.
    if (voucher.contains("dealOptionUuid")) {
      EXPECT_TRUE(emeaOptions.count({voucher.value("dealUuid", ""), voucher.value("dealOptionUuid", "")}));
    }
  }
}

}  // namespace
