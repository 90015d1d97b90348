#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Source/backend/KVSalesAPIClient.h"
#include "platform/store/Value.h"

// The daily sales summary of the US back end (vouchers purchased per day).
class KVUSSalesAPIClient : public KVSalesAPIClient {
 public:
  KVUSSalesAPIClient() = default;

  Task getDailySalesSummaryFrom(foundation::Date from, foundation::Date to, SummariesCompletion completion) override;

  // Test data, used by no operation: the JSON resource "<name>.json" and a JSON file.
  static std::optional<Json> loadJSONNamed(const std::string& name);
  static std::optional<Json> loadJSONFrom(const std::filesystem::path& path);
  // An answer of the US shape: {"purchasedVouchers": [{"date": day, "quantity": 0...999}]}, one
  // element per calendar day from `from` to `to` (the last carrying `to` itself).
  store::Value testResponseFrom(foundation::Date from, foundation::Date to) const;
  // Same year, month and day in the current calendar.
  static bool isSameDayWithDate1(foundation::Date date1, foundation::Date date2);
};
