#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The shared floating action button (tablet only) as screens drive it. The UI kit's button
// installs itself with setSharedView(); until then there is none and screens leave it alone.
class MTFloatingActionViewProtocol {
 public:
  virtual ~MTFloatingActionViewProtocol() = default;

  virtual bool isVisible() const = 0;
  // Shows the button (after a short delay); the completion learns whether it was shown.
  virtual void show(std::function<void(bool shown)> completion) = 0;
  virtual void dismiss(std::function<void()> completion) = 0;
  // The options (image names) the current screen hides.
  virtual void setHiddenOptions(std::vector<std::string> options) = 0;

  static std::shared_ptr<MTFloatingActionViewProtocol> sharedView();
  static void setSharedView(std::shared_ptr<MTFloatingActionViewProtocol> view);
};
