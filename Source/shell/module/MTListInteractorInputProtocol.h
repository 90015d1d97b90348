#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "Source/shell/module/MTAbstractError.h"

// What a paged list presenter asks of its interactor. A module's interactor protocol derives from
// it virtually. Objects are entities or display objects (empty: none). A key may be absent when
// the presenter could not tell which list is meant.
class MTListInteractorInputProtocol {
 public:
  // received: a result list came back; hasObjects: it held at least one object; the error of a
  // failed request. Called once, on the main queue.
  using PageCompletion =
      std::function<void(bool received, bool hasObjects, const std::optional<MTAbstractError>& error)>;

  virtual ~MTListInteractorInputProtocol() = default;

  // Forget the key's loaded objects.
  virtual void resetContent(const std::optional<std::string>& key) = 0;
  virtual long numberOfObjectsInSection(long section, const std::optional<std::string>& key) = 0;
  virtual std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) = 0;

  // Optional; the defaults stand for an interactor without sections or paging.
  virtual long numberOfSectionsForContent(const std::optional<std::string>& key) {
    (void)key;
    return 1;
  }
  virtual std::any sectionAtIndex(long section, const std::optional<std::string>& key) {
    (void)section;
    (void)key;
    return {};
  }
  virtual std::any getObjectWithId(const std::string& identifier, const std::optional<std::string>& key,
                                   std::optional<MTAbstractError>& error) {
    (void)identifier;
    (void)key;
    (void)error;
    return {};
  }
  // Load one page. Without an override nothing is loaded and the completion never runs.
  virtual void requestPage(unsigned long page, const std::string& key, PageCompletion completion) {
    (void)page;
    (void)key;
    (void)completion;
  }
};
