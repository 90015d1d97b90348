#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/store/Value.h"

class KVImpactReport;

// The impact report family: how often the merchant's deals were shown and clicked, by channel
// and by platform, over the back end's periods, for all deals or for one deal. Each answer is
// stored as a new KVImpactReport with its KVImpactReportItem figures. Both back ends offer both
// operations; only the country segment of the path differs.
class KVImpactReportAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using ReportCompletion = std::function<void(const std::shared_ptr<KVImpactReport>& report, const Error& error)>;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVImpactReportAPIClient> APIClientForPlatform(int platform);

  // The report of all the merchant's deals, linked to the stored merchant.
  void getReportForAllDealsWithCompletion(ReportCompletion completion);
  // The report of one deal, linked to that deal when it is stored.
  void getReportForDealWithId(const std::string& dealIdentifier, ReportCompletion completion);

  // One figure of the answer; nothing for an element without a metric, or whose metric lacks
  // "channels" or "platforms".
  static std::optional<store::Dictionary> kv_reportItemDictFromBestOfResponse(const Json& element);

 protected:
  KVImpactReportAPIClient() = default;

  std::shared_ptr<KVPathMaker> bestOfPath() const;
  void getReportFromUrlPath(const KVRequestPath& path, ReportCompletion completion);
};
