#pragma once

#include <optional>
#include <string>

// The tablet dashboard's grid as its presenter sees it.
class MTDashboardViewProtocol {
 public:
  virtual ~MTDashboardViewProtocol() = default;
  // One box again, or the whole grid (none).
  virtual void reloadData(const std::optional<std::string>& boxIdentifier) = 0;
};
