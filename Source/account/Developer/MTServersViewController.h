#pragma once

#include <memory>

#include "Source/shell/module/KVViewController.h"
#include "platform/ui/TableView.h"

class MTServersPresenter;

// The server list: each configured server's URL, the override with a check mark.
class MTServersViewController : public KVViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
 public:
  std::shared_ptr<MTServersPresenter> presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<MTServersPresenter> p) { presenter_ = std::move(p); }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }

  void loadView() override;
  void viewDidLoad() override;
  // Closes the developer pages this list was pushed on, without animation.
  void dismissDeveloperPages();

  int numberOfSections(ui::TableView& t) override;
  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override;
  void didSelectRow(ui::TableView& t, ui::IndexPath p) override;

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<MTServersPresenter> presenter_;
};
