// The stand-in's voucher list and name search answer from an index of the vouchers: the same
// vouchers in the same order as reading every voucher of the data would give, for every filter,
// order and page, also after a voucher is redeemed and after the data change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/Session.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/SandboxFixture.h"

namespace {

using foundation::Json;

const char* const kClosedDeal = "a1f4c2d0-5b7e-4c11-9d3a-000000000104";
const char* const kLaunchedDeal = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";

std::string lowerText(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What a query asks of the list, as the model below reads it.
struct ListQuery {
  std::set<std::string> merchants;
  std::optional<std::string> code;
  bool prefix = false;
  std::set<std::string> fulfillment;
  std::optional<std::string> redemption;
  std::optional<std::string> dateProperty;
  std::int64_t dateMin = 0, dateMax = 0;
  std::set<std::string> dealIds;
  std::string dealStatus = "all";
  std::string orderBy = "fulfillment_reservedAt";
};

std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The list as reading every voucher gives it: the vouchers of the merchants that pass the
// filter, newest first by the order's date (those without it last), then by UUID, then in the
// data's order. The UUIDs of all that pass, in order.
std::vector<std::string> modelList(const Json& data, const ListQuery& query) {
  struct Found {
    std::string uuid;
    std::optional<std::int64_t> date;
    std::size_t position;
  };
  std::vector<Found> found;
  std::size_t position = 0;
  // Every time against one reading of the clock: read per voucher, one second's tick between two
  // vouchers of the same rule would order them apart.
  const std::int64_t now = sandbox::nowSeconds();
  const auto demoTime = [now](const Json& value) -> std::optional<std::int64_t> {
    const auto rule = sandbox::demoTimeRule(value);
    if (!rule) return std::nullopt;
    return rule->at(now, sandbox::anchorSeconds());
  };
  for (const auto& voucher : data["vouchers"]) {
    const std::size_t at = position++;
    if (!voucher.is_object() || !query.merchants.count(text(voucher, "merchantId"))) continue;
    const Json fulfillment = voucher.value("fulfillment", Json::object());
    const Json redemption = voucher.value("redemption", Json::object());
    const std::string code = lowerText(text(voucher, "code"));
    if (query.code && (query.prefix ? code.rfind(*query.code, 0) != 0 : code != *query.code)) continue;
    if (!query.fulfillment.empty() && !query.fulfillment.count(text(fulfillment, "status"))) continue;
    if (query.redemption && text(redemption, "status") != *query.redemption) continue;
    const auto reserved = demoTime(fulfillment.value("reservedAt", Json()));
    const auto reversed = demoTime(fulfillment.value("reversedAt", Json()));
    const auto redeemed = demoTime(redemption.value("redeemedAt", Json()));
    if (query.dateProperty) {
      const auto when = *query.dateProperty == "purchased" ? reserved
                        : *query.dateProperty == "redeemed" ? redeemed
                                                            : reversed;
      if (!when || *when < query.dateMin || *when > query.dateMax) continue;
    }
    if (!query.dealIds.empty() && !query.dealIds.count(text(voucher, "dealId"))) continue;
    if (query.dealStatus != "all") {
      std::string status;
      for (const auto& deal : data["deals"]) {
        if (text(deal, "id") == text(voucher, "dealId")) {
          status = text(deal, "status") == "closed" ? "closed" : "active";
          break;
        }
      }
      if (status != query.dealStatus) continue;
    }
    const auto date = query.orderBy == "redemption_redeemedAt"   ? redeemed
                      : query.orderBy == "fulfillment_reversedAt" ? reversed
                                                                  : reserved;
    found.push_back({text(voucher, "uuid"), date, at});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
    if (a.date && *a.date != *b.date) return *a.date > *b.date;
    if (a.uuid != b.uuid) return a.uuid < b.uuid;
    return a.position < b.position;
  });
  std::vector<std::string> uuids;
  for (const auto& f : found) uuids.push_back(f.uuid);
  return uuids;
}

class VoucherListTest : public SandboxFixture {
 protected:
  struct Answer {
    long status = 0;
    std::optional<Json> object;
  };

  Answer send(const std::string& method, const std::string& path, const std::string& token,
              const std::optional<Json>& body = std::nullopt) {
    auto session = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
    net::Request request(baseURL() + path, method);
    if (!token.empty()) request.setHeader("Authorization", "OAuth " + token);
    if (body) {
      request.setHeader("Content-Type", std::string("application/json"));
      request.setBody(body->dump());
    }
    bool done = false;
    Answer answer;
    session->dataTask(std::move(request), [&](const auto&, auto response, auto object, auto) {
             done = true;
             answer.status = response ? response->statusCode() : 0;
             answer.object = object;
           })->resume();
    EXPECT_TRUE(waitFor([&] { return done; }));
    return answer;
  }

  std::string token(const std::string& user, const std::string& password) {
    const auto answer = send("POST", "v2/oauth/access_token?client_id=c&device_id=d", "",
                             Json{{"username", user}, {"password", password}, {"client_id", "c"}});
    return answer.object ? answer.object->value("accessToken", "") : "";
  }

  // A few hundred more vouchers of three merchants: every status, dates counted from the real
  // clock, from the demo clock's anchor and absolute ones, some missing, some equal (their UUIDs
  // decide), codes that share prefixes in either letter case, and deals on sale, closed and unknown.
  void addVouchers(int count) {
    const std::int64_t now = sandbox::nowSeconds();
    sandbox().data().update([&](Json& data) {
      const char* merchants[] = {"10001", "10001", "10001", "10002", "10004"};
      const char* fulfilment[] = {"fulfilled", "fulfilled", "reversed", "pending", "cancelled"};
      const char* deals[] = {kLaunchedDeal, kClosedDeal, "a1f4c2d0-5b7e-4c11-9d3a-000000000102", "no-such-deal"};
      const char* first[] = {"Ana", "anders", "Bea", "Carl"};
      for (int i = 0; i < count; ++i) {
        char uuid[64];
        // Every seventh shares its number with a neighbour's reservation time, and its UUID
        // sorts before or after the neighbour's at random-looking places.
        std::snprintf(uuid, sizeof uuid, "9e000000-0000-4000-8000-%012d", (i * 7919) % 100000);
        Json reserved;
        switch (i % 5) {
          case 0: reserved = "now-" + std::to_string(1 + i / 7) + "h"; break;
          case 1: reserved = "-" + std::to_string(90 + (i / 7) * 60) + "m"; break;
          case 2: reserved = sandbox::formatZ(now - 1800 - (i / 7) * 3600); break;
          case 3: reserved = "now-" + std::to_string(1 + i / 7) + "h"; break;
          default: break;  // none
        }
        const std::string status = fulfilment[i % 5];
        Json fulfillment = {{"status", status}};
        if (!reserved.is_null()) fulfillment["reservedAt"] = reserved;
        if (status == "reversed") fulfillment["reversedAt"] = "now-" + std::to_string(i % 13) + "h";
        Json redemption = {{"status", i % 3 == 0 ? "redeemed" : "redeemable"}};
        if (i % 3 == 0 && i % 4 != 0) redemption["redeemedAt"] = "now-" + std::to_string(i % 29) + "h";
        data["vouchers"].push_back({{"uuid", uuid},
                                    {"merchantId", merchants[i % 5]},
                                    {"code", (i % 2 ? "GEN-" : "gen-") + std::to_string(i % 37) + "-" + std::to_string(i)},
                                    {"dealId", deals[i % 4]},
                                    {"optionId", "401011"},
                                    {"customer", {{"firstName", first[i % 4]}, {"lastName", "Row " + std::to_string(i)}}},
                                    {"fulfillment", fulfillment},
                                    {"redemption", redemption},
                                    {"expiresAt", "now+30d"}});
      }
    });
  }

  std::vector<std::string> listed(const std::string& token, const std::string& query, int page, int perPage,
                                  std::size_t* total = nullptr) {
    const auto answer = send("GET", "v2/merchant_vouchers?client_id=c&show=pagination,customer,deal&page=" +
                                        std::to_string(page) + "&per_page=" + std::to_string(perPage) + query,
                             token);
    EXPECT_EQ(answer.status, 200) << query;
    std::vector<std::string> uuids;
    if (!answer.object) return uuids;
    for (const auto& voucher : (*answer.object)["vouchers"]) uuids.push_back(voucher.value("uuid", ""));
    if (total) *total = (*answer.object)["pagination"].value("total", std::size_t{0});
    return uuids;
  }

  // Every page of the query against the model's list.
  void expectSameAsModel(const std::string& token, const std::string& query, const ListQuery& model,
                         int perPage) {
    const auto expected = modelList(sandbox().data().snapshot(), model);
    std::vector<std::string> all;
    std::size_t total = 0;
    for (int page = 1; page <= static_cast<int>(expected.size()) / perPage + 1; ++page) {
      const auto uuids = listed(token, query, page, perPage, &total);
      EXPECT_EQ(total, expected.size()) << query;
      all.insert(all.end(), uuids.begin(), uuids.end());
    }
    EXPECT_EQ(all, expected) << query;
    // A page past the end is empty.
    EXPECT_TRUE(listed(token, query, static_cast<int>(expected.size()) / perPage + 2, perPage).empty()) << query;
  }
};

TEST_F(VoucherListTest, PagesOrdersAndFiltersAreThoseOfReadingEveryVoucher) {
  addVouchers(420);
  const std::string owner = token("owner@bluedoor.example", "bluedoor-demo");
  const std::string manager = token("manager@harbour.example", "harbour-demo");
  ASSERT_FALSE(owner.empty());
  ASSERT_FALSE(manager.empty());
  const std::int64_t now = sandbox::nowSeconds();
  const std::string from = sandbox::formatZ(now - 20 * 3600 - 900);
  const std::string to = sandbox::formatZ(now - 5 * 3600 - 900);

  struct Case {
    std::string query;
    ListQuery model;
  };
  ListQuery base;
  base.merchants = {"10001"};
  std::vector<Case> cases;
  cases.push_back({"", base});
  for (const char* order : {"redemption_redeemedAt", "fulfillment_reversedAt"}) {
    ListQuery q = base;
    q.orderBy = order;
    cases.push_back({std::string("&order_by=") + order, q});
  }
  {
    ListQuery q = base;
    q.fulfillment = {"fulfilled", "reversed"};
    q.redemption = "redeemable";
    cases.push_back({"&fulfillment_status=fulfilled&fulfillment_status=reversed&redemption_status=redeemable", q});
  }
  for (const char* property : {"purchased", "redeemed", "refunded"}) {
    ListQuery q = base;
    q.dateProperty = property;
    q.dateMin = *sandbox::parseZ(from);
    q.dateMax = *sandbox::parseZ(to);
    cases.push_back({std::string("&date_property=") + property + "&date_min=" + from + "&date_max=" + to, q});
  }
  for (const char* status : {"active", "closed"}) {
    ListQuery q = base;
    q.dealStatus = status;
    cases.push_back({std::string("&deal_status=") + status, q});
  }
  {
    ListQuery q = base;
    q.dealIds = {kClosedDeal, "no-such-deal"};
    cases.push_back({std::string("&deal_ids=") + kClosedDeal + ",no-such-deal", q});
  }
  // Codes: exact in the other letter case, a prefix of many, a prefix of none, one of another
  // merchant (not in scope).
  {
    ListQuery q = base;
    q.code = "gen-5-5";
    cases.push_back({"&redemption_code=GEN-5-5", q});
    q.code = "gen-1";
    q.prefix = true;
    cases.push_back({"&redemption_code=Gen-1*", q});
    q.code = "zz";
    cases.push_back({"&redemption_code=ZZ*", q});
    q.code = "gen-3-3";
    q.prefix = false;
    cases.push_back({"&redemption_code=gen-3-3", q});
    q.code = "gen-1";
    q.prefix = true;
    q.orderBy = "redemption_redeemedAt";
    q.redemption = "redeemed";
    cases.push_back({"&redemption_code=gen-1*&order_by=redemption_redeemedAt&redemption_status=redeemed", q});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    expectSameAsModel(owner, c.query, c.model, c.model.code ? 7 : 50);
  }

  // A user of three merchants: their lists merged in one order.
  ListQuery several;
  several.merchants = {"10002", "10003", "10004"};
  expectSameAsModel(manager, "", several, 30);
  several.orderBy = "redemption_redeemedAt";
  expectSameAsModel(manager, "&order_by=redemption_redeemedAt", several, 30);
  several.merchants = {"10004"};
  expectSameAsModel(manager, "&order_by=redemption_redeemedAt&merchant_ids=3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e04",
                    several, 30);
}

// A redemption changes one voucher: the lists by redemption show it at once, first; a change of
// the data made another way (vouchers added) is seen by the next request.
TEST_F(VoucherListTest, ARedemptionAndNewVouchersAreSeenByTheNextPage) {
  addVouchers(60);
  const std::string owner = token("owner@bluedoor.example", "bluedoor-demo");
  ListQuery redeemed;
  redeemed.merchants = {"10001"};
  redeemed.orderBy = "redemption_redeemedAt";
  redeemed.redemption = "redeemed";
  const std::string query = "&order_by=redemption_redeemedAt&redemption_status=redeemed";
  const auto before = listed(owner, query, 1, 100);
  ASSERT_EQ(before, modelList(sandbox().data().snapshot(), redeemed));
  // Warm both orders so that the redemption must refresh what the index keeps.
  listed(owner, "", 1, 100);

  // A redeemable voucher of the merchant, not yet in the list.
  ListQuery redeemable = redeemed;
  redeemable.redemption = "redeemable";
  redeemable.fulfillment = {"fulfilled"};
  redeemable.dealStatus = "active";
  const auto candidates = modelList(sandbox().data().snapshot(), redeemable);
  ASSERT_FALSE(candidates.empty());
  const auto redeem = send("POST", "v2/merchant_vouchers/vouchers/" + candidates.back() + "/redemption?client_id=c",
                           owner, Json{{"sourceType", "code"}});
  ASSERT_EQ(redeem.status, 200);

  const auto after = listed(owner, query, 1, 100);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), candidates.back());
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after, modelList(sandbox().data().snapshot(), redeemed));
  // The same voucher again: already redeemed.
  EXPECT_EQ(send("POST", "v2/merchant_vouchers/vouchers/" + candidates.back() + "/redemption?client_id=c", owner,
                 Json{{"sourceType", "code"}})
                .status,
            409);

  addVouchers(3);  // UUIDs already there: the first of each stays the one redeemed
  sandbox().data().update([](Json& data) {
    data["vouchers"].push_back({{"uuid", "9e000000-0000-4000-8000-999999999999"},
                                {"merchantId", "10001"},
                                {"code", "NEW-1"},
                                {"fulfillment", {{"status", "fulfilled"}, {"reservedAt", "now"}}},
                                {"redemption", {{"status", "redeemable"}}}});
  });
  const auto newest = listed(owner, "", 1, 5);
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest.front(), "9e000000-0000-4000-8000-999999999999");
  EXPECT_EQ(listed(owner, "&redemption_code=new-1", 1, 5), std::vector<std::string>{"9e000000-0000-4000-8000-999999999999"});
}

// The search by customer name: the merchant's vouchers whose first or last name starts with the
// word, in the data's order.
TEST_F(VoucherListTest, TheNameSearchFindsTheSameVouchersInTheDataOrder) {
  addVouchers(80);
  const std::string owner = token("owner@bluedoor.example", "bluedoor-demo");
  const Json data = sandbox().data().snapshot();
  for (const std::string word : {"an", "ANDERS", "row 1", "Maria", "nobody"}) {
    SCOPED_TRACE(word);
    std::vector<std::string> expected;
    for (const auto& voucher : data["vouchers"]) {
      if (text(voucher, "merchantId") != "10001") continue;
      const Json customer = voucher.value("customer", Json::object());
      if (lowerText(text(customer, "firstName")).rfind(lowerText(word), 0) == 0 ||
          lowerText(text(customer, "lastName")).rfind(lowerText(word), 0) == 0) {
        expected.push_back(text(voucher, "code"));
      }
    }
    std::string encoded;
    for (const char c : word) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    const auto answer = send("GET", "v2/merchants/10001/vouchers/search?client_id=c&query=" + encoded, owner);
    ASSERT_EQ(answer.status, 200);
    std::vector<std::string> codes;
    for (const auto& hit : (*answer.object)["vouchers"]) codes.push_back(hit.value("redemptionCode", ""));
    EXPECT_EQ(codes, expected);
  }
  // A merchant that does not redeem by name.
  const std::string manager = token("manager@harbour.example", "harbour-demo");
  EXPECT_EQ(send("GET", "v2/merchants/10004/vouchers/search?client_id=c&query=an", manager).status, 403);
}

}  // namespace
