/*
 * Lists the presenter classes of the router's registry and opens the one that is tapped. The
 * storyboard scene makes a presenter and its view, and the view keeps the presenter alive.
 * Whenever the view has appeared it asks for an update; the presenter gets the modules from the
 * interactor, sorts them and hands them to the view, which reveals its table. A tap goes back to
 * the presenter, which has the registry make the module's presenter and pushes its screen.
 */
#include "Source/account/Developer/MTModuleSelectorPresenter.h"

#include <algorithm>
#include <cctype>

#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTPresentationStyle.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableViewCell.h"

MTModuleDO MTModuleDO::initWithPresenterClass(const std::string& presenterClass) {
  return {presenterClass, titleForClassName(presenterClass)};
}

std::string MTModuleDO::titleForClassName(const std::string& className) {
  std::string name = className;
  if (name.rfind("MT", 0) == 0) name.erase(0, 2);
  const std::string presenter = "Presenter";
  // The search starts at 1, so a name that begins with the word keeps it and the title does not
  // end up empty: "MTPresenter" becomes "Presenter" and then " Presenter". Later occurrences are
  // all removed.
  for (auto at = name.find(presenter, 1); at != std::string::npos; at = name.find(presenter, 1)) {
    name.erase(at, presenter.size());
  }
  std::string title;
  for (char c : name) {
    // Each capital gets a space, the first one too, which gives titles their leading space.
    // Abbreviations are split: "MTFAQPresenter" becomes " F A Q". The cast is needed because
    // isupper is undefined for negative char values.
    if (std::isupper(static_cast<unsigned char>(c))) title += ' ';
    title += c;
  }
  return title;
}

std::vector<MTModuleDO> MTModuleSelectorInteractor::subclassesOf() const {
  std::vector<MTModuleDO> modules;
  for (const auto& name : MTRouterModules::registeredPresenterClasses()) {
    modules.push_back(MTModuleDO::initWithPresenterClass(name));
  }
  return modules;
}

void MTModuleSelectorPresenter::registerStoryboard() {
  ui::Storyboard::registerScene(
      kStoryboard, "modules",
      [] {
        auto presenter = presenterWithConfiguredDependencies();
        return KVOrientedNavigationController::withRoot(presenter->prepareViewForPresentation());
      },
      true);
}

std::shared_ptr<MTModuleSelectorPresenter> MTModuleSelectorPresenter::presenterWithConfiguredDependencies() {
  return std::make_shared<MTModuleSelectorPresenter>();
}

std::shared_ptr<MTModuleSelectorViewController> MTModuleSelectorPresenter::prepareViewForPresentation() {
  auto view = std::make_shared<MTModuleSelectorViewController>();
  // The view holds the presenter strongly and the presenter holds the view weakly, which avoids a
  // cycle. shared_from_this requires that a shared_ptr already owns the presenter.
  view->setPresenter(shared_from_this());
  view_ = view;
  return view;
}

void MTModuleSelectorPresenter::eventUpdateView() {
  auto modules = interactor_->subclassesOf();
  // Sorted by class name and not by title, so the order does not depend on the registry's.
  // "KVNews" comes before "MTAbout", although their titles are " K V News" and " About".
  std::sort(modules.begin(), modules.end(),
            [](const MTModuleDO& a, const MTModuleDO& b) { return a.presenterClass < b.presenterClass; });
  if (auto v = view()) v->showSplashModules(std::move(modules));
}

void MTModuleSelectorPresenter::eventPresentModule(const MTModuleDO& module) {
  if (module.presenterClass.empty()) return;
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(module.presenterClass);
  // A class for which the registry returns no presenter opens nothing.
  if (presenter) presenter->presentViewFromViewController(view(), MTPresentationStylePush);
}

void MTModuleSelectorViewController::loadView() {
  tableView_ = std::make_shared<ui::TableView>(ui::Application::shared().screenBounds(), ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(tableView_);
}

void MTModuleSelectorViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  tableView_->registerCell(kCellIdentifier, [](const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  });
  auto self = sharedAs<MTModuleSelectorViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  // Stays hidden until showSplashModules brings the first list, so no empty table is seen.
  tableView_->setHidden(true);
}

void MTModuleSelectorViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  // Runs at every appearance, so the list is read again after returning from a module.
  if (presenter_) presenter_->eventUpdateView();
}

void MTModuleSelectorViewController::showSplashModules(std::vector<MTModuleDO> modules) {
  tableView_->setHidden(false);
  // The rows are read from this list, so it must be replaced before the reload.
  presenterClasses_ = std::move(modules);
  tableView_->reloadData();
}

int MTModuleSelectorViewController::numberOfRows(ui::TableView&, int) {
  return static_cast<int>(presenterClasses_.size());
}

std::shared_ptr<ui::TableViewCell> MTModuleSelectorViewController::cellForRow(ui::TableView& t, ui::IndexPath p) {
  auto cell = t.dequeueReusableCell(kCellIdentifier, p);
  // A row outside the list gets its cell back without text or font being set.
  if (!cell || p.row < 0 || static_cast<std::size_t>(p.row) >= presenterClasses_.size()) return cell;
  cell->textLabel()->setText(presenterClasses_[static_cast<std::size_t>(p.row)].title);
  cell->textLabel()->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  return cell;
}

void MTModuleSelectorViewController::didSelectRow(ui::TableView&, ui::IndexPath p) {
  if (!presenter_ || p.row < 0 || static_cast<std::size_t>(p.row) >= presenterClasses_.size()) return;
  presenter_->eventPresentModule(presenterClasses_[static_cast<std::size_t>(p.row)]);
}
