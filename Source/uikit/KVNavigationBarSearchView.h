#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
}
class KVNavigationBarSearchView;

// What the owner of a search view hears; every operation is optional (the defaults say so).
class KVNavigationBarSearchViewDelegate {
 public:
  virtual ~KVNavigationBarSearchViewDelegate() = default;
  // Nothing: the delegate does not answer (the change is refused).
  virtual std::optional<bool> searchViewShouldChangeCharactersInRange(KVNavigationBarSearchView&, ui::Range,
                                                                      const std::string&) {
    return std::nullopt;
  }
  virtual void searchViewTextDidChange(KVNavigationBarSearchView&, const std::string&) {}
  virtual void searchViewTextDidBeginEditing(KVNavigationBarSearchView&) {}
  virtual void searchViewTextDidEndEditing(KVNavigationBarSearchView&) {}
  virtual void searchViewTextDidCancelEditing(KVNavigationBarSearchView&) {}
  virtual std::optional<bool> searchViewShouldReturnSearchTerm(KVNavigationBarSearchView&, const std::string&) {
    return std::nullopt;
  }
};

// A search field with a cancel button that sits in a navigation bar.
class KVNavigationBarSearchView : public ui::View, public ui::TextFieldDelegate {
 public:
  static std::shared_ptr<KVNavigationBarSearchView> create(const ui::Rect& frame);

  void setDelegate(const std::shared_ptr<KVNavigationBarSearchViewDelegate>& d) { delegate_ = d; }
  const std::shared_ptr<ui::TextField>& searchTextField() const { return searchTextField_; }
  const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  bool active = false;
  bool cancelled() const { return cancelled_; }

  void customize();
  void cancelSearchAction();
  // The text; nothing when it is empty.
  std::optional<std::string> searchTerm() const;

  bool shouldChangeCharactersInRange(ui::TextField& f, ui::Range range, const std::string& replacement) override;
  void textFieldDidBeginEditing(ui::TextField& f) override;
  void textFieldDidEndEditing(ui::TextField& f) override;
  bool textFieldShouldReturn(ui::TextField& f) override;
  bool textFieldShouldClear(ui::TextField& f) override;

 private:
  std::weak_ptr<KVNavigationBarSearchViewDelegate> delegate_;
  std::shared_ptr<ui::TextField> searchTextField_;
  std::shared_ptr<ui::Button> cancelButton_;
  bool cancelled_ = false;
};
