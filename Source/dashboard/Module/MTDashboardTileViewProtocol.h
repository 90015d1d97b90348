/*
 * The calls between a tile's presenter and its view controller: the presenter pushes loading state
 * and formatted info in, and the preferred values are read back out, where an empty optional means
 * the tile states no preference.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

class MTAbstractError;
class MTDashboardInfoDO;

// What every tablet tile view controller answers to its presenter and to the box showing it.
class MTDashboardTileViewProtocol {
 public:
  virtual ~MTDashboardTileViewProtocol() = default;
  virtual void loadingData(bool loading) = 0;
  // The info can be null: the presenter passes null on until it has had a first answer.
  virtual void displayInfo(const std::shared_ptr<MTDashboardInfoDO>& info) = 0;
  virtual std::shared_ptr<ui::Image> preferredIconImage() const = 0;
  virtual std::optional<std::string> preferredDescriptionTitle() const = 0;
  virtual std::optional<ui::Color> preferredTilePagerColor() const = 0;
  virtual std::optional<ui::Color> preferredTilePagerIndicatorColor() const = 0;
  virtual std::optional<std::string> preferredGroupTitle() const = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};
