/*
 * Stands between the server table and the interactor, owning the interactor and the last list
 * fetched from it. An instance must be owned by a shared_ptr, because it hands itself to the view
 * through shared_from_this.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Source/account/Developer/MTServerDO.h"
#include "Source/account/Developer/MTServersInteractor.h"

class MTServersViewController;

// The developers' server list: one section of servers, the override with a check mark;
// choosing one applies or clears the override and closes the developer pages.
class MTServersPresenter : public std::enable_shared_from_this<MTServersPresenter> {
 public:
  // Null selects a plain MTServersDataManager; passing another one changes where servers are read
  // and the override is stored.
  static std::shared_ptr<MTServersPresenter> presenterWithConfiguredDependencies(
      std::shared_ptr<MTServersDataManager> dataManager = nullptr);

  // Reloads the list, then runs the block before returning; an empty block is skipped.
  void preparePresenterWithViewPresentationBlock(const std::function<void()>& block);
  std::shared_ptr<MTServersViewController> prepareViewForPresentation();

  bool isOverridenServer(const MTServerDO& server);
  int numberOfSections() const { return 1; }
  int numberOfItemsInSection(int section) const;
  std::shared_ptr<MTServerDO> itemAtIndex(int index, int section) const;
  void eventItemSelected(const std::shared_ptr<MTServerDO>& server);

  std::shared_ptr<MTServersViewController> view() const { return view_.lock(); }
  std::shared_ptr<MTServersInteractor> interactor() const { return interactor_; }
  const std::vector<std::shared_ptr<MTServerDO>>& servers() const { return servers_; }

 private:
  // Replaced as a whole by each prepare call, so an index is valid only until the next one.
  std::vector<std::shared_ptr<MTServerDO>> servers_;
  std::weak_ptr<MTServersViewController> view_;
  std::shared_ptr<MTServersInteractor> interactor_;
};
