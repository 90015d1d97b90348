#pragma once

#include <string>
#include <utility>

// One row of the campaign picker: a deal's identifier and title.
class DealListItemDO {
 public:
  DealListItemDO(std::string dealUUID, std::string title) : dealUUID_(std::move(dealUUID)), title_(std::move(title)) {}

  // Empty when the deal had none.
  const std::string& dealUUID() const { return dealUUID_; }
  // "--" when the deal had none.
  const std::string& title() const { return title_; }

 private:
  std::string dealUUID_;
  std::string title_;
};
