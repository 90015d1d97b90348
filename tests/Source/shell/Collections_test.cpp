#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/NSArrayHOM.h"
#include "Source/shell/NSArraySort.h"

namespace {

struct Merchant {
  std::optional<std::string> name_;
  const std::optional<std::string>& name() const { return name_; }
};

struct Country {
  std::string localized;
  std::string localizedCountryName() const { return localized; }
};

TEST(Collections, MapDropsEmptyAnswers) {
  const std::vector<int> numbers = {1, 2, 3, 4, 5};
  const auto evens = NSArrayHOM::arrayFromObjectsCollectedWithBlock(
      numbers, [](int n) { return n % 2 == 0 ? std::optional<std::string>(std::to_string(n * 10)) : std::nullopt; });
  EXPECT_EQ(evens, (std::vector<std::string>{"20", "40"}));

  const auto none = NSArrayHOM::arrayFromObjectsCollectedWithBlock(numbers, [](int) { return std::optional<int>(); });
  EXPECT_TRUE(none.empty());

  const auto pointers = NSArrayHOM::arrayFromObjectsCollectedWithBlock(numbers, [](int n) {
    return n > 3 ? std::make_shared<int>(n) : nullptr;
  });
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(*pointers[0], 4);
  EXPECT_EQ(*pointers[1], 5);
}

TEST(Collections, MerchantsSortIgnoringCaseAndAccents) {
  const std::vector<std::shared_ptr<Merchant>> merchants = {
      std::make_shared<Merchant>(Merchant{"zebra"}), std::make_shared<Merchant>(Merchant{"\u00c9cole"}),
      std::make_shared<Merchant>(Merchant{std::nullopt}), std::make_shared<Merchant>(Merchant{"bakery"}),
      std::make_shared<Merchant>(Merchant{"ecole"}), std::make_shared<Merchant>(Merchant{"Apple"}),
      nullptr};
  const auto sorted = NSArraySort::sortedMerchantArrayDiacritic(merchants);
  ASSERT_EQ(sorted.size(), merchants.size());
  EXPECT_EQ(sorted[0]->name(), "Apple");
  EXPECT_EQ(sorted[1]->name(), "bakery");
  // Equal texts stay together, in their original order.
  EXPECT_EQ(sorted[2]->name(), "\u00c9cole");
  EXPECT_EQ(sorted[3]->name(), "ecole");
  EXPECT_EQ(sorted[4]->name(), "zebra");
  // Missing names (and missing merchants) sort last.
  EXPECT_EQ(sorted[5]->name(), std::nullopt);
  EXPECT_EQ(sorted[6], nullptr);
  // The receiver is unchanged.
  EXPECT_EQ(merchants[0]->name(), "zebra");
}

TEST(Collections, CountriesSortByLocalizedName) {
  const std::vector<Country> countries = {{"\u00d6sterreich"}, {"Deutschland"}, {"osterinsel"}, {"Belgien"}};
  const auto sorted = NSArraySort::sortedCountryArrayDiacritic(countries);
  std::vector<std::string> names;
  for (const auto& c : sorted) names.push_back(c.localizedCountryName());
  EXPECT_EQ(names, (std::vector<std::string>{"Belgien", "Deutschland", "osterinsel", "\u00d6sterreich"}));
}

}  // namespace
