#pragma once

#include <memory>
#include <vector>

#include "Source/account/Developer/MTServerDO.h"
#include "Source/account/Developer/MTServersDataManager.h"

class MTServersPresenter;

// Lists the configured servers and applies or clears the override. Only https servers of the
// configuration can be chosen: the override carries the user's credentials.
class MTServersInteractor {
 public:
  std::vector<std::shared_ptr<MTServerDO>> servers();
  std::shared_ptr<MTServerDO> serverOverridden();
  // The current override's server clears it; any other configured https server becomes it.
  // False when nothing changed.
  bool overrideWithServer(const std::shared_ptr<MTServerDO>& server);

  std::shared_ptr<MTServersPresenter> presenter() const { return presenter_.lock(); }
  void setPresenter(const std::shared_ptr<MTServersPresenter>& p) { presenter_ = p; }
  std::shared_ptr<MTServersDataManager> dataManager() const { return dataManager_; }
  void setDataManager(std::shared_ptr<MTServersDataManager> d) { dataManager_ = std::move(d); }

  static bool isHttpsURL(const std::string& url);

 private:
  std::weak_ptr<MTServersPresenter> presenter_;
  std::shared_ptr<MTServersDataManager> dataManager_;
};
