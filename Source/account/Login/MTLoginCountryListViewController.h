#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// The plain list of the catalogue's countries that the login screen offers while no country
// selector module is registered with the login presenter: sorted by shown name without regard
// to case and accents, the application country ticked, a tap reports the identifier.
class MTLoginCountryListViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
 public:
  struct Row {
    std::string identifier;
    std::string name;
  };
  explicit MTLoginCountryListViewController(std::function<void(const std::string&)> didSelect);

  // The builder the login presenter uses with this list.
  static void install();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& t, ui::IndexPath indexPath) override;

  const std::vector<Row>& rows() const { return rows_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }

 private:
  std::function<void(const std::string&)> didSelect_;
  std::vector<Row> rows_;
  std::string current_;
  std::shared_ptr<ui::TableView> tableView_;
};
