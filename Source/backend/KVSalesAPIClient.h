#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DomainError.h"

class KVSaleSummary;

// The sales family: the number of vouchers per day between two dates, for the dashboard's
// charts; purchases per day on the US back end, redemptions per day on EMEA. Stored as one
// KVSaleSummary per day; each answered request replaces the whole stored set.
class KVSalesAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Summaries = std::vector<std::shared_ptr<KVSaleSummary>>;
  using SummariesCompletion = std::function<void(const std::optional<Summaries>& summaries, const Error& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVSalesAPIClient> APIClientForPlatform(int platform);

  // The days from `from` to `to`, in answer order. Returns the request's task (null when none
  // was sent; the completion then still runs once).
  virtual Task getDailySalesSummaryFrom(foundation::Date from, foundation::Date to, SummariesCompletion completion);

 protected:
  KVSalesAPIClient() = default;

  // Sends the GET and replaces the stored summaries with the elements of `listKey`.
  Task getDailySalesFromURLPath(const KVRequestPath& path, const char* listKey, const char* countKey,
                                SummariesCompletion completion);
};
