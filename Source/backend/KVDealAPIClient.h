#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"
#include "platform/store/Value.h"

class KVDashboardInfo;
class KVDeal;
class KVOption;

// The deal family: the dashboard's unit counters, the deal of a voucher's option, pages of the
// merchant's deals, the detail of one deal, the live count, and the growth operations (deals
// whose sales cap may be raised, raising a cap, paused deals that may be un-paused, un-pausing).
// Deals are stored as KVDeal, their options as KVOption.
//
// An operation that the back end in use does not offer sends nothing and completes at once (before
// the call returns) with KVError 19000. Every completion runs on the main queue.
class KVDealAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Deals = std::vector<std::shared_ptr<KVDeal>>;
  // (the dashboard info given, error)
  using DashboardCompletion = std::function<void(const std::shared_ptr<KVDashboardInfo>& info, const Error& error)>;
  // (the deal or null, error)
  using DealCompletion = std::function<void(const std::shared_ptr<KVDeal>& deal, const Error& error)>;
  // (the deals in answer order, or nothing; error)
  using DealsCompletion = std::function<void(const std::optional<Deals>& deals, const Error& error)>;
  // (the number, or nothing; error)
  using CountCompletion = std::function<void(const std::optional<std::int64_t>& count, const Error& error)>;
  // (success, error)
  using SuccessCompletion = std::function<void(bool success, const Error& error)>;

  // The deals contexts: which figures the back end includes ("show").
  static constexpr const char* kContextDashboard = "Dashboard";
  static constexpr const char* kContextCampaigns = "Campaigns";
  static constexpr const char* kContextFilter = "Filter";
  static constexpr const char* kContextLiveDeals = "LiveDeals";
  static constexpr const char* kContextDetails = "Details";
  static constexpr const char* kContextCapIncrease = "CapIncrease";
  static constexpr const char* kContextValidateVoucher = "ValidateVoucher";
  static constexpr const char* kContextUnpausableDeals = "UnpausableDeals";

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVDealAPIClient> APIClientForPlatform(int platform);

  // Sets the dashboard info's unitsUnredeemed and unitsReedemed (not saved).
  virtual void getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                      DashboardCompletion completion);
  // The deal of the option, which is updated from the deal's matching option.
  virtual void getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>& dealsContext,
                       DealCompletion completion);
  virtual void getDealsPage(int page, int pageSize, const std::optional<std::string>& dealsContext,
                            DealsCompletion completion);
  // US: the deal with its options.
  virtual void getDealDetails(const std::string& dealIdentifier, DealCompletion completion);

  // Both back ends: the deals whose cap may be raised (one-deal page), stored with their options.
  void getIncreasableDealsWithOnCompletion(DealsCompletion completion);
  // Both back ends: the option's new total cap. The stored option is not changed.
  void increaseCapForOption(const std::string& optionIdentifier, const std::string& dealIdentifier,
                            std::uint64_t newCap, SuccessCompletion completion);

  // US only.
  virtual void getLiveDealsCountWithOnCompletion(CountCompletion completion);
  virtual void getUnpausableDealsWithOnCompletion(DealsCompletion completion);
  virtual void unpauseDeal(const std::string& dealIdentifier, SuccessCompletion completion);

  // Response mappings: dictionaries keyed by the entities' attribute names, without null and
  // empty entries (so that a merge keeps what the answer lacks).
  store::Dictionary kv_dealDictFromDealResponse(const Json& deal) const;
  store::Dictionary kv_optionDictFromOptionResponse(const Json& option) const;
  // The status of a single-deal object: "open"/"closed" for a status object, a status text as
  // it is, nothing otherwise.
  std::optional<std::string> kv_dealStatus(const Json& deal) const;
  store::Dictionary kv_dealDictFromDealDetailResponse(const Json& deal) const;
  std::optional<std::string> kv_divisionFromDealResponse(const Json& deal) const;
  // One dictionary per product that has an "id", in answer order.
  std::vector<store::Dictionary> kv_optionsDictsFromDealDetailResponse(const Json& deal) const;
  void kv_calculateUnitsFromDealResponse(const Json& deal, std::int64_t& redeemed, std::int64_t& unredeemed) const;
  // The "show" value of a deals context; nothing for any other context.
  static std::optional<std::string> showValueForContext(const std::optional<std::string>& dealsContext);
  static void kv_addDealsShowParamToPath(NLPathMaker& maker, const std::optional<std::string>& dealsContext);
  // The deal of a US deals page (also the un-pausable deals).
  store::Dictionary kv_dealDictFromDealPageResponse(const Json& deal) const;

 protected:
  KVDealAPIClient() = default;

  // "<merchant path>/summary?subversion=1", the same on both back ends.
  std::shared_ptr<KVPathMaker> summaryPath() const;

  void getDealFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVOption>& option,
                          DealCompletion completion);
  void getSummaryFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                             DashboardCompletion completion);
  void getIncreasableDealsFromURLPath(const KVRequestPath& path, DealsCompletion completion);
  void increaseCapFromURLPath(const KVRequestPath& path, std::uint64_t amount, SuccessCompletion completion);
  // Updates the expected option from the option object found for it and links it to the deal.
  void kv_fillexpectedOption(const std::shared_ptr<KVOption>& expectedOption, const Json& foundOption,
                             const std::shared_ptr<KVDeal>& deal) const;
  // The deal of a detail answer with its options (merged, not saved).
  std::shared_ptr<KVDeal> persistDealWithOptionsFromDetail(const Json& deal) const;
  // A US deals page (also the un-pausable deals): stores its deals, those without "id" skipped
  // and logged under `method`, saves and answers them.
  void getDealsPageFromURLPath(const KVRequestPath& path, const std::string& method, DealsCompletion completion);
};
