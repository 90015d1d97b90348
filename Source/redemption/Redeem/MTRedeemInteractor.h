#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemDataManager.h"
#include "Source/redemption/Redeem/MTRedeemInteractorInputProtocol.h"
#include "Source/redemption/Redeem/MTRedeemInteractorOutputProtocol.h"
#include "Source/shell/module/MTInteractor.h"
#include "platform/foundation/RunLoop.h"

// The redeem module's interactor: validation through the data manager, the stored preferences as
// flags, and the search by customer name.
//
// The name search waits for 1.0 s without a new ready query (an immediate one starts on the next
// turn of the main loop, so that the presenter hears nothing inside its own request), then asks
// the server once per word, one word after the other, and keeps the vouchers whose holder's
// first or last name contains every word asked for. A newer accepted query makes a search under
// way stale: its answers are dropped and its remaining words are not asked.
class MTRedeemInteractor : public MTInteractor<MTRedeemInteractorOutputProtocol, MTRedeemDataManagerInputProtocol>,
                           public MTRedeemInteractorInputProtocol,
                           public std::enable_shared_from_this<MTRedeemInteractor> {
 public:
  using DataManager = MTRedeemDataManager;
  static constexpr double kSearchDelay = 1.0;

  ~MTRedeemInteractor() override;

  bool requestVouchersWithQuery(const std::string& query, bool immediate) override;
  std::vector<std::string> getLastQueryEmailsForFirstName(const std::optional<std::string>& firstName,
                                                          const std::optional<std::string>& lastName,
                                                          const std::optional<std::string>& hashName) override;
  std::vector<MTRedeemVoucherDO> getLastQueryVouchersForFirstName(const std::optional<std::string>& firstName,
                                                                  const std::optional<std::string>& lastName,
                                                                  const std::optional<std::string>& email,
                                                                  const std::optional<std::string>& hashName) override;
  std::shared_ptr<net::DataTask> taskForQuery(const std::string& query) override;
  void requestAccessForVideoMediaType(std::function<void(bool granted)> completion) override;
  long getAuthotizationStatusForVideoMediaType() override;
  void validateVoucherWithMainCode(const std::string& mainCode, const std::optional<std::string>& secondaryCode,
                                   const std::optional<std::string>& dealId) override;
  bool getIsUSAPI() override;
  bool getRedeemNumPadKeyboard() override;
  bool getFrontCamera() override;
  void setFrontCamera(bool frontCamera) override;
  bool getRedeemOnScan() override;
  void setRedeemOnScan(bool redeemOnScan) override;
  long getRedeemMode() override;
  void setRedeemMode(long mode) override;
  bool getIsMerchantbyNameEnabled() override;
  bool getAutoRedeemWarningShown() override;
  void setAutoRedeemWarningShown(bool shown) override;

  const std::string& lastQuery() const { return lastQuery_; }
  const std::vector<std::string>& lastQueryTokens() const { return lastQueryTokens_; }
  const std::vector<MTRedeemVoucherDO>& lastQueryResult() const { return lastQueryResult_; }

 private:
  // One run of the search: the query and words it asks for, and what it found so far.
  struct Search {
    std::uint64_t identity = 0;
    std::string query;
    std::vector<std::string> tokens;
    std::vector<MTRedeemVoucherDO> found;
  };

  void mt_search();
  void mt_askWord(std::shared_ptr<Search> search, std::size_t index);
  void mt_finishSearch(const Search& search);
  void mt_failSearch(const Search& search, const foundation::DomainError& error);
  bool mt_isCurrent(const Search& search) const { return search.identity == searchIdentity_; }

  std::map<std::string, std::weak_ptr<net::DataTask>> queryTasks_;
  std::string lastQuery_;
  std::vector<std::string> lastQueryTokens_;
  std::vector<MTRedeemVoucherDO> lastQueryResult_;
  foundation::WorkHandle scheduledSearch_;
  // Changes with every accepted query and every search started; answers of another are stale.
  std::uint64_t searchIdentity_ = 0;
};
