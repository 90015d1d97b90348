#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTListInteractorInputProtocol.h"
#include "Source/shell/module/MTListInteractorOutputProtocol.h"
#include "Source/shell/module/MTListPresenterProtocol.h"
#include "Source/shell/module/MTListViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The presenter base of the modules that show lists loaded page by page. One presenter drives
// several lists at once, each under its content key ("default", one per segment ...). Per key it
// keeps the last loaded page, whether a request runs, whether one more was asked for meanwhile,
// whether the end was reached and the first visible row. It is the recoverer of its lists'
// errors: a retry makes the failed page request again.
//
// Declare a list module's presenter with MTListPresenter (below); its view protocol derives from
// MTListViewProtocol and its interactor protocol from MTListInteractorInputProtocol.
class MTAbstractListPresenter : public MTAbstractPresenter,
                                public virtual MTListPresenterProtocol,
                                public virtual MTListInteractorOutputProtocol,
                                public virtual MTRetryRecovererProtocol {
 public:
  // First page base (location) and page limit (length); (0, 0) means no limit.
  struct PagesRange {
    unsigned long location = 0;
    unsigned long length = 0;
  };

  // --- for the view
  void eventUpdateView() override;
  void eventShowContentForKeys(const std::vector<std::string>& keys) override;
  long numberOfSectionsForContent(const std::optional<std::string>& key) override;
  std::any sectionAtIndex(long section, const std::optional<std::string>& key) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  bool eventNeedsMoreData(bool force, const std::optional<std::string>& key) override;
  bool eventResetData(bool force, const std::optional<std::string>& key) override;
  void storeFirstVisibleObjectIndex(long index, long section, const std::optional<std::string>& key) override;
  long restoreFirstVisibleObjectSectionForContent(const std::optional<std::string>& key) override;
  long restoreFirstVisibleObjectIndexForContent(const std::optional<std::string>& key) override;

  // --- recovery
  std::shared_ptr<MTErrorRecovererProtocol> getErrorRecoverer() override;
  // Makes the failed call again; false without one.
  bool eventRetry(const MTInvocation& invocation) override;

  // --- hooks for subclasses
  // Entities into display objects; unchanged in the base.
  virtual std::any formatDisplayObject(std::any object, const std::optional<std::string>& key);
  virtual std::any formatSectionDisplayObject(std::any object, const std::optional<std::string>& key);
  // Forwards to the interactor.
  virtual void requestPage(unsigned long page, const std::string& key,
                           MTListInteractorInputProtocol::PageCompletion completion);
  // The list view and interactor (MTListPresenter answers the module's).
  virtual std::shared_ptr<MTListViewProtocol> listView() const { return nullptr; }
  virtual std::shared_ptr<MTListInteractorInputProtocol> listInteractor() const { return nullptr; }

  // --- state
  bool hasPendingRequests() const;
  const std::vector<std::string>& displayedContentKeys() const { return displayedContentKeys_; }
  void setDisplayedContentKeys(std::vector<std::string> keys) { displayedContentKeys_ = std::move(keys); }
  const std::map<std::string, long>& pages() const { return pages_; }
  const std::map<std::string, bool>& cannotRequestMoreContent() const { return cannotRequestMore_; }
  const std::map<std::string, bool>& isRequestingContent() const { return requesting_; }
  const std::map<std::string, bool>& pendingRequests() const { return pending_; }
  const std::map<std::string, std::pair<long, long>>& firstVisibleObject() const { return firstVisible_; }
  PagesRange validPagesRange() const { return validPagesRange_; }
  void setValidPagesRange(PagesRange range) { validPagesRange_ = range; }
  bool ignoreContentKeysOrder() const { return ignoreContentKeysOrder_; }
  void setIgnoreContentKeysOrder(bool ignore) { ignoreContentKeysOrder_ = ignore; }
  bool doNotRequestContentOnVisibilityChanges() const { return doNotRequestOnVisibility_; }
  void setDoNotRequestContentOnVisibilityChanges(bool skip) { doNotRequestOnVisibility_ = skip; }

 private:
  std::optional<std::string> resolvedKey(const std::optional<std::string>& key) const;
  static bool flag(const std::map<std::string, bool>& map, const std::string& key);
  long lastPage(const std::string& key) const;
  void mt_eventRequestDataForContent(const std::string& key);
  void mt_handlePage(unsigned long page, const std::string& key, bool received, bool hasObjects,
                     const std::optional<MTAbstractError>& error);

  std::vector<std::string> displayedContentKeys_;
  std::map<std::string, long> pages_;
  std::map<std::string, bool> cannotRequestMore_;
  std::map<std::string, bool> requesting_;
  std::map<std::string, bool> pending_;
  std::map<std::string, std::pair<long, long>> firstVisible_;  // (section, row)
  PagesRange validPagesRange_;
  bool ignoreContentKeysOrder_ = false;
  bool doNotRequestOnVisibility_ = false;
};

// A list module's presenter:
//
//   class MTDealListPresenter
//       : public MTListPresenter<MTDealListPresenter, MTDealListViewProtocol, MTDealListInteractorInputProtocol>,
//         public virtual MTDealListPresenterProtocol, public virtual MTDealListInteractorOutputProtocol { ... };
template <class Self, class ViewProtocol, class InteractorProtocol>
class MTListPresenter : public MTPresenter<Self, ViewProtocol, InteractorProtocol, MTAbstractListPresenter> {
 public:
  std::shared_ptr<MTListViewProtocol> listView() const override { return this->view(); }
  std::shared_ptr<MTListInteractorInputProtocol> listInteractor() const override { return this->interactor(); }
};
