/*
 * Declares the parts of the module launcher and who owns whom: the view owns the presenter, the
 * presenter owns the interactor and points back to the view weakly. The presenter keeps no
 * modules; it passes a sorted list on, and the view stores it for its table.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"
#include "platform/ui/TableView.h"

class MTModuleSelectorViewController;

// A module that can be opened on its own: its presenter class and a title made from it.
struct MTModuleDO {
  // Serves as sort key and as the name by which the registry makes the presenter; the title is for
  // display only.
  std::string presenterClass;
  std::string title;
  static MTModuleDO initWithPresenterClass(const std::string& presenterClass);
  // "MTCountrySelectorPresenter" → " Country Selector".
  static std::string titleForClassName(const std::string& className);
};

// Finds the modules: every presenter class registered with the router's module registry.
class MTModuleSelectorInteractor {
 public:
  // Built anew at each call, in the registry's order.
  std::vector<MTModuleDO> subclassesOf() const;
};

// The developers' module launcher ("MTModuleSelector"): every standalone module, opened by a tap.
class MTModuleSelectorPresenter : public std::enable_shared_from_this<MTModuleSelectorPresenter> {
 public:
  static constexpr const char* kStoryboard = "MTModuleSelector";
  static void registerStoryboard();
  static std::shared_ptr<MTModuleSelectorPresenter> presenterWithConfiguredDependencies();

  // Makes a new view each time, and view() then refers to the latest. The caller must hold on to
  // the result, since the presenter does not keep it alive.
  std::shared_ptr<MTModuleSelectorViewController> prepareViewForPresentation();
  void eventUpdateView();
  void eventPresentModule(const MTModuleDO& module);

  std::shared_ptr<MTModuleSelectorViewController> view() const { return view_.lock(); }
  std::shared_ptr<MTModuleSelectorInteractor> interactor() const { return interactor_; }

 private:
  std::weak_ptr<MTModuleSelectorViewController> view_;
  std::shared_ptr<MTModuleSelectorInteractor> interactor_ = std::make_shared<MTModuleSelectorInteractor>();
};

// The launcher's table screen. Without a presenter, appearing requests no list and taps are
// ignored.
class MTModuleSelectorViewController : public KVViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "ruid_debugCell";

  std::shared_ptr<MTModuleSelectorPresenter> presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<MTModuleSelectorPresenter> p) { presenter_ = std::move(p); }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  const std::vector<MTModuleDO>& presenterClasses() const { return presenterClasses_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool prefersFloatingActionViewHidden() const override { return true; }
  // Replaces the whole list. The view must be loaded, because the table does not exist before
  // loadView.
  void showSplashModules(std::vector<MTModuleDO> modules);

  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override;
  void didSelectRow(ui::TableView& t, ui::IndexPath p) override;

 private:
  std::shared_ptr<ui::TableView> tableView_;
  // In display order: the row number is the index.
  std::vector<MTModuleDO> presenterClasses_;
  std::shared_ptr<MTModuleSelectorPresenter> presenter_;
};
