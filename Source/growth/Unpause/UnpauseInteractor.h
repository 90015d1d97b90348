#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/growth/Unpause/UnpauseDataManager.h"
#include "Source/growth/Unpause/UnpauseProtocols.h"
#include "Source/shell/module/MTInteractor.h"

// Passes the un-pause presenter's requests on and answers it with display objects and module
// errors. An un-pause the back end accepted is a success even when the deal is no longer
// stored (the deal shown on the screen stands in), so a retry never sends it twice. The deal's
// record says only whether it sells, not whose un-pause made it sell. An un-pause whose answer
// could not tell is kept by KVUnsettledActions, not by this screen: the next press, here or on the
// screen opened again, looks the deal up before it is sent again.
class UnpauseInteractor : public MTInteractor<UnpauseInteractorOutputProtocol, UnpauseDataManagerProtocol>,
                          public UnpauseInteractorInputProtocol,
                          public std::enable_shared_from_this<UnpauseInteractor> {
 public:
  using DataManager = UnpauseDataManager;

  void requestCheckUnpausableDeal() override;
  void requestUnpausableDealDetail() override;
  void requestUnpauseWithDealUUID(const std::string& dealUUID) override;
  void requestMessageAcknowledgeWithMessageUUID(const std::string& messageUUID) override;

 private:
  std::shared_ptr<UnpauseInteractorOutputProtocol> output() const;
  void tellUnpauseResult(const std::string& dealUUID, const KVActionResult& result);
  void tellUnpaused(const std::string& dealUUID, const std::shared_ptr<KVDeal>& deal);

  std::shared_ptr<UnpauseDealDO> lastDetail_;
};
