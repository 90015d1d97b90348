#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

// What a list view asks of its presenter (MTAbstractListPresenter answers all of it). A module's
// presenter protocol derives from it virtually. An absent key stands for the only key shown.
class MTListPresenterProtocol {
 public:
  virtual ~MTListPresenterProtocol() = default;

  virtual void eventUpdateView() = 0;
  virtual void eventShowContentForKeys(const std::vector<std::string>& keys) = 0;
  virtual long numberOfSectionsForContent(const std::optional<std::string>& key) = 0;
  virtual std::any sectionAtIndex(long section, const std::optional<std::string>& key) = 0;
  virtual long numberOfObjectsInSection(long section, const std::optional<std::string>& key) = 0;
  virtual std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) = 0;
  // Asks for the next page (with `force` also at the end of the list); answers whether it did.
  virtual bool eventNeedsMoreData(bool force, const std::optional<std::string>& key) = 0;
  // Starts the key's list again from its first page; false while a page request runs.
  virtual bool eventResetData(bool force, const std::optional<std::string>& key) = 0;
  virtual void storeFirstVisibleObjectIndex(long index, long section, const std::optional<std::string>& key) = 0;
  virtual long restoreFirstVisibleObjectSectionForContent(const std::optional<std::string>& key) = 0;
  virtual long restoreFirstVisibleObjectIndexForContent(const std::optional<std::string>& key) = 0;
};
