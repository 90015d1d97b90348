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
  // The options as the floating action manager fills them: three parallel lists.
  virtual void setMenuOptionTitles(std::vector<std::string> titles) { (void)titles; }
  virtual void setMenuOptionImageNames(std::vector<std::string> imageNames) { (void)imageNames; }
  virtual void setMenuOptionBadgeNumbers(std::vector<long> badgeNumbers) { (void)badgeNumbers; }
  // Rebuilds the button from the options less the hidden ones.
  virtual void resetActionButton() {}
  // Told the chosen option's position among the visible ones.
  virtual void setDidSelectMenuOption(std::function<void(long index)> block) { (void)block; }
  // The image names of the options on the button now, in order.
  virtual std::vector<std::string> visibleOptions() const { return {}; }
  // Whether its menu of options is open over the screens.
  virtual bool isMenuOpen() const { return false; }

  static std::shared_ptr<MTFloatingActionViewProtocol> sharedView();
  static void setSharedView(std::shared_ptr<MTFloatingActionViewProtocol> view);
};
