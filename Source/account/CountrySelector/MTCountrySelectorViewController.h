#pragma once

#include <memory>
#include <optional>

#include "Source/account/CountrySelector/MTCountrySelectorPresenterProtocol.h"
#include "Source/account/CountrySelector/MTCountrySelectorViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/TableView.h"

// The country selector's screen: one table of countries, a green checkmark on the marked row.
// Tapping a row reports its country, also the row already marked (which loses its mark).
class MTCountrySelectorViewController : public MTModuleViewController<MTCountrySelectorPresenterProtocol>,
                                        public MTCountrySelectorViewProtocol,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellReuseIdentifier = "ruid_countryCell";

  // The storyboard "MTCountrySelector" with this screen as its initial scene.
  static void registerStoryboard();

  ~MTCountrySelectorViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // MTCountrySelectorViewProtocol
  void selectItemAtIndex(int index, int section) override;

  // Table
  int numberOfSections(ui::TableView& table) override;
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didDeselectRow(ui::TableView& table, ui::IndexPath indexPath) override;

  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }

 private:
  std::shared_ptr<ui::TableView> tableView_;
  std::optional<ui::IndexPath> selectedIndexPath_;
};
