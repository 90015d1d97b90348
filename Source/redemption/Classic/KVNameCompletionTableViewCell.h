#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
}

// A row of the name completion list: one customer name.
class KVNameCompletionTableViewCell : public ui::TableViewCell {
 public:
  explicit KVNameCompletionTableViewCell(std::string reuseIdentifier);
  void layoutSubviews() override;
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
};
