#pragma once

#include <memory>
#include <type_traits>

#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleBuilder.h"

// How a module is declared and built.
//
// A module is four classes and the protocols (abstract classes) between them:
//
//   class MTDealsPresenter : public MTPresenter<MTDealsPresenter, MTDealsViewProtocol, MTDealsInteractorInputProtocol>,
//                            public MTDealsPresenterProtocol, public MTDealsInteractorOutputProtocol {
//    public:
//     using Interactor = MTDealsInteractor;        // the class the builder makes and links
//     static std::optional<std::string> defaultStoryboardName() { return "MTDeals"; }
//     ...
//   };
//   class MTDealsInteractor : public MTInteractor<MTDealsInteractorOutputProtocol, MTDealsDataManagerInputProtocol>,
//                             public MTDealsInteractorInputProtocol {
//    public:
//     using DataManager = MTDealsDataManager;     // the class the builder makes and links
//   };
//   class MTDealsDataManager : public MTDataManager<MTDealsError>, public MTDealsDataManagerInputProtocol {};
//   class MTDealsViewController : public MTModuleViewController<MTDealsPresenterProtocol>,
//                                 public MTDealsViewProtocol {};
//
// MTDealsPresenter::presenterWithConfiguredDependencies() (MTModuleBuilder::build<P>() for a
// subclass of a concrete presenter) makes one presenter, one interactor
// (the presenter's `Interactor`) and one data manager (the interactor's `DataManager`) and links
// them: presenter → interactor (strong), interactor → presenter (weak), interactor → data manager
// (strong). A presenter without `Interactor`, or an interactor without `DataManager`, is built
// without them and logged, as a module whose classes are missing. The links are checked by the
// compiler: the presenter must derive from the interactor's output protocol, the interactor from
// the presenter's interactor protocol, the data manager from the interactor's data-manager protocol.
//
// The view controller comes from the storyboard scene the presenter names; the scene factory is
// registered once, at start, with ui::Storyboard::registerScene("MTDeals", "deals", factory, true).
// prepareViewForPresentation() links the view controller and the presenter both ways;
// presentViewFromViewController(from, style) shows it. A caller builds, sets what the module
// needs (an identifier, a delegate), then presents; the view controller keeps the module alive.
//
// Errors: the module's error class derives from MTError<MTDealsError> and its data manager names
// it (MTDataManager<MTDealsError>). A retry is a stored call (MTInvocation) that the interactor
// builds for the request it has just sent; the presenter recovers (MTRetryRecovererProtocol) and
// the screen shows the error (KVViewController::showError). Paged lists: derive the presenter from
// MTListPresenter (MTAbstractListPresenter.h).
template <class Self, class ViewProtocol, class InteractorProtocol, class Base = MTAbstractPresenter>
class MTPresenter : public Base {
 public:
  static std::shared_ptr<Self> presenterWithConfiguredDependencies();

  // The view, typed by the module's view protocol (weak; null when the view controller does not
  // adopt the protocol).
  std::shared_ptr<ViewProtocol> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<ui::ViewController>& view) override {
    Base::setView(view);
    if constexpr (!std::is_void_v<ViewProtocol>) view_ = std::dynamic_pointer_cast<ViewProtocol>(view);
  }
  std::shared_ptr<InteractorProtocol> interactor() const { return interactor_; }
  void setInteractor(std::shared_ptr<InteractorProtocol> interactor) { interactor_ = std::move(interactor); }

  std::optional<std::string> storyboardName() const override { return Self::defaultStoryboardName(); }
  std::optional<std::string> storyboardViewIdentifier() const override {
    return Self::defaultStoryboardViewIdentifier();
  }

 private:
  std::weak_ptr<ViewProtocol> view_;
  std::shared_ptr<InteractorProtocol> interactor_;
};

template <class Self, class ViewProtocol, class InteractorProtocol, class Base>
std::shared_ptr<Self> MTPresenter<Self, ViewProtocol, InteractorProtocol, Base>::presenterWithConfiguredDependencies() {
  return MTModuleBuilder::build<Self>();
}
