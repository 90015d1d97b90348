#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/shell/module/MTPresentationStyle.h"

namespace ui {
class ViewController;
}

// The base of every module's presenter. A module is a view controller (its view), a presenter,
// an interactor and a data manager; MTPresenter (MTPresenter.h) builds and links them from the
// presenter's type alone, and this base loads the module's view controller from the storyboard
// that the presenter names and shows it in one of the presentation styles.
//
// Ownership: the view controller holds the presenter, the presenter its interactor, the
// interactor its data manager; the presenter holds its view and the interactor its presenter
// weakly. Until the view is prepared only the caller holds the presenter.
class MTAbstractPresenter : public std::enable_shared_from_this<MTAbstractPresenter> {
 public:
  using PresentationBlock = std::function<void()>;

  MTAbstractPresenter() = default;
  virtual ~MTAbstractPresenter() = default;
  MTAbstractPresenter(const MTAbstractPresenter&) = delete;
  MTAbstractPresenter& operator=(const MTAbstractPresenter&) = delete;

  // Class hooks, redeclared by a concrete presenter: the storyboard holding the module's view
  // controller ("MTBooking"), and its scene (none: the storyboard's initial scene).
  static std::optional<std::string> defaultStoryboardName() { return std::nullopt; }
  static std::optional<std::string> defaultStoryboardViewIdentifier() { return std::nullopt; }
  // The receiving class's hooks (MTPresenter answers the concrete class's).
  virtual std::optional<std::string> storyboardName() const { return defaultStoryboardName(); }
  virtual std::optional<std::string> storyboardViewIdentifier() const { return defaultStoryboardViewIdentifier(); }
  // The concrete class's name, for log lines.
  virtual std::string className() const;

  // Asked by the module view about the shared floating action button.
  virtual bool shouldShowActionView() const { return false; }
  virtual bool shouldHideActionView() const { return false; }

  // The module's view controller (weak).
  std::shared_ptr<ui::ViewController> viewController() const { return viewController_.lock(); }
  virtual void setView(const std::shared_ptr<ui::ViewController>& view) { viewController_ = view; }

  // Links the view controller and the presenter both ways.
  void configureDependenciesForView(const std::shared_ptr<ui::ViewController>& view);
  // Asks the view to close itself; false when it cannot.
  virtual bool eventDismissView();
  // Loads the module's view controller from its storyboard (the first screen when the scene is a
  // navigation controller, which stays its parent) and links it.
  virtual std::shared_ptr<ui::ViewController> prepareViewForPresentation();
  // Where a presenter may load data before its view is shown: the base runs the block at once.
  // The block stays valid after this returns, so a presenter may keep it and run it later.
  virtual void preparePresenterWithViewPresentationBlock(PresentationBlock block);
  // The presentation block for the above: since it may run once an answer has come, it asks
  // then whether a block (a required update, the country block) holds the application, and
  // builds and presents nothing while one does, running `held` instead (a completion owed in
  // every case). `what` names the screen in the log line.
  static PresentationBlock unlessBlocked(std::string what, PresentationBlock block, std::function<void()> held = {});
  // Prepares the view and shows it from `viewController` in the style (0 as 2; an unknown style
  // shows nothing); the completion runs afterwards in every case.
  virtual void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                             MTPresentationStyle style, std::function<void()> completion = {});

  // Shows a prepared view controller as the style says (style 0 is not mapped here).
  static void showViewController(const std::shared_ptr<ui::ViewController>& view,
                                 const std::shared_ptr<ui::ViewController>& from, MTPresentationStyle style);

 private:
  std::weak_ptr<ui::ViewController> viewController_;
};
