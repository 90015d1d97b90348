/*
 * Sets the two-way contract between the place list screen and its presenter: the screen pulls
 * counts and items by index and reports taps, while the presenter tells it when to reload, show
 * progress or errors, and close.
 */
#pragma once

#include <memory>

#include "Source/account/PlaceSelector/MTPlaceSelectorDelegateProtocol.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorItemDO.h"

// What the place selector's screen asks of its presenter.
class MTPlaceSelectorPresenterProtocol {
 public:
  virtual ~MTPlaceSelectorPresenterProtocol() = default;
  virtual int numberOfSections() const = 0;
  virtual int numberOfItemsInSection(int section) const = 0;
  // The presenter answers null for an index outside its list.
  virtual std::shared_ptr<MTPlaceSelectorItemDO> itemAtIndex(int index, int section) const = 0;
  virtual void eventItemSelected(const std::shared_ptr<MTPlaceSelectorItemDO>& item) = 0;
  virtual std::shared_ptr<MTPlaceSelectorDelegateProtocol> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<MTPlaceSelectorDelegateProtocol> delegate) = 0;
};

// What the place selector's presenter asks of its screen.
class MTPlaceSelectorViewProtocol {
 public:
  virtual ~MTPlaceSelectorViewProtocol() = default;
  virtual void refreshView() = 0;
  virtual void showLoadingIndicator() = 0;
  virtual void hideLoadingIndicator() = 0;
  // Writing "class" here names the error type without including its definition.
  virtual void showError(const class MTAbstractError& error) = 0;
  virtual bool dismissModalView() = 0;
};
