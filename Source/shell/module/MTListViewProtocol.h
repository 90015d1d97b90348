#pragma once

#include <string>
#include <vector>

class MTAbstractError;

// What a paged list presenter asks of its view. A module's list view protocol derives from it
// virtually. The last three are optional: their default does nothing.
class MTListViewProtocol {
 public:
  virtual ~MTListViewProtocol() = default;

  // Redraw the key's list: remote after a server answer, changed when rows arrived, pending when
  // another page is still coming.
  virtual void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) = 0;
  // A failed page request.
  virtual void showError(const MTAbstractError& error, const std::string& key) = 0;

  // Keys no longer shown.
  virtual void hideContentForKeys(const std::vector<std::string>& keys) { (void)keys; }
  // Build the sections or segments of the shown keys.
  virtual void setUpContentForKeys(const std::vector<std::string>& keys) { (void)keys; }
  // Show or hide the indicator that a page is loading.
  virtual void showPagingIndicator(bool show, unsigned long page, const std::string& key) {
    (void)show;
    (void)page;
    (void)key;
  }
};
