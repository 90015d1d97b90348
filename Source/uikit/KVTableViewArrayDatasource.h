#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"

// A table data source over a flat array of items, configured with a block.
template <typename Item>
class KVTableViewArrayDatasource : public ui::TableViewDataSource {
 public:
  using CellConfiguration = std::function<void(const Item&, ui::TableViewCell*, ui::IndexPath)>;

  static std::shared_ptr<KVTableViewArrayDatasource> tableViewArrayDataSourceWithItems(
      std::vector<Item> items, std::string cellIdentifier, CellConfiguration configuration) {
    auto ds = std::make_shared<KVTableViewArrayDatasource>();
    ds->items = std::move(items);
    ds->cellIdentifier = std::move(cellIdentifier);
    ds->cellConfigurationBlock = std::move(configuration);
    return ds;
  }

  // The number of items, whatever the section.
  int numberOfRows(ui::TableView&, int) override { return static_cast<int>(items.size()); }

  // Dequeues without an index path, so the cell may be none when nothing is registered.
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath p) override {
    auto cell = table.dequeueReusableCell(cellIdentifier);
    if (p.row < 0 || p.row >= static_cast<int>(items.size())) return cell;
    if (cellConfigurationBlock) cellConfigurationBlock(items[static_cast<std::size_t>(p.row)], cell.get(), p);
    return cell;
  }

  std::vector<Item> items;
  std::string cellIdentifier;
  CellConfiguration cellConfigurationBlock;
};

// The same with editing: whether a row can be edited, and what committing an edit does.
template <typename Item>
class KVEditableTableViewArrayDatasource : public KVTableViewArrayDatasource<Item> {
 public:
  using CanEdit = std::function<bool(ui::IndexPath)>;
  using Commit = std::function<void(ui::TableViewCellEditingStyle, ui::IndexPath)>;

  static std::shared_ptr<KVEditableTableViewArrayDatasource> tableViewArrayDataSourceWithItems(
      std::vector<Item> items, std::string cellIdentifier,
      typename KVTableViewArrayDatasource<Item>::CellConfiguration configuration, CanEdit canEdit, Commit commit) {
    auto ds = std::make_shared<KVEditableTableViewArrayDatasource>();
    ds->items = std::move(items);
    ds->cellIdentifier = std::move(cellIdentifier);
    ds->cellConfigurationBlock = std::move(configuration);
    ds->canEditRowAtIndexBlock = std::move(canEdit);
    ds->commitEditingStyleForRowAtIndexPathBlock = std::move(commit);
    return ds;
  }

  bool canEditRow(ui::TableView&, ui::IndexPath p) override {
    return canEditRowAtIndexBlock ? canEditRowAtIndexBlock(p) : false;
  }
  void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath p) override {
    if (commitEditingStyleForRowAtIndexPathBlock) commitEditingStyleForRowAtIndexPathBlock(style, p);
  }

  CanEdit canEditRowAtIndexBlock;
  Commit commitEditingStyleForRowAtIndexPathBlock;
};
