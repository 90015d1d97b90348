/*
 * Takes a module from its presenter to the screen. presentViewFromViewController wraps the work in
 * a block that unlessBlocked guards, and hands it to preparePresenterWithViewPresentationBlock,
 * which an override may use to delay it. When the block runs, prepareViewForPresentation loads the
 * view controller and links it with the presenter, and showViewController picks the way to show
 * it. A failed load travels on as a null view, which shows nothing but still lets the completion
 * run.
 */
#include "Source/shell/module/MTAbstractPresenter.h"

#include <typeinfo>

#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTSubviewPresentable.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

// typeid on the dereferenced object gives the dynamic type, so a subclass gets its own name
// without overriding this.
std::string MTAbstractPresenter::className() const { return MTClassRegistry::className(typeid(*this)); }

void MTAbstractPresenter::configureDependenciesForView(const std::shared_ptr<ui::ViewController>& view) {
  if (auto moduleView = std::dynamic_pointer_cast<MTAbstractViewController>(view)) {
    moduleView->setPresenter(shared_from_this());
  } else {
    foundation::Log::warning(className(), " cannot set presenter");
  }
  // Runs even when the cast failed or the view is null, so viewController() follows the latest
  // call; only a module view gets the presenter in return.
  setView(view);
}

bool MTAbstractPresenter::eventDismissView() {
  // The view is held weakly, so a view already gone fails the cast just as one of another type
  // does, and the answer is false.
  if (auto moduleView = std::dynamic_pointer_cast<MTAbstractViewController>(viewController())) {
    return moduleView->dismissModalView();
  }
  return false;
}

std::shared_ptr<ui::ViewController> MTAbstractPresenter::prepareViewForPresentation() {
  const auto name = storyboardName();
  auto storyboard = name ? ui::Storyboard::named(*name) : nullptr;
  if (!storyboard) {
    foundation::Log::error(className(), " has no storyboard named '", name.value_or(""), "'");
    return nullptr;
  }
  const auto identifier = storyboardViewIdentifier();
  auto view = identifier ? storyboard->instantiateViewController(*identifier)
                         : storyboard->instantiateInitialViewController();
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(view)) {
    // Nothing holds a freshly loaded scene but its caller: keep the navigation controller until
    // this pass of the main loop ends, so that the screen can still be shown in it.
    foundation::RunLoop::main().post([navigation] {});
    auto stack = navigation->viewControllers();
    // From here on the first screen is the module's view and gets the presenter, not the
    // navigation controller around it. An empty stack gives null, which is linked and returned as
    // such.
    view = stack.empty() ? nullptr : stack.front();
  }
  configureDependenciesForView(view);
  return view;
}

void MTAbstractPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  if (block) block();
}

MTAbstractPresenter::PresentationBlock MTAbstractPresenter::unlessBlocked(std::string what, PresentationBlock block,
                                                                          std::function<void()> held) {
  return [what = std::move(what), block = std::move(block), held = std::move(held)] {
    // Checked when the block runs, not when it is made, because the application may become blocked
    // between the two.
    if (KVApplicationBlock::holds(what)) {
      if (held) held();
      return;
    }
    if (block) block();
  };
}

void MTAbstractPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                        MTPresentationStyle style, std::function<void()> completion) {
  // showViewController has no case for the default style and would show nothing, so it is mapped
  // first.
  if (style == MTPresentationStyleDefault) style = MTPresentationStyleModal;
  // The block owns the presenter: before the view is linked nothing else here keeps it alive, and
  // the block may run long after this returns.
  auto self = shared_from_this();
  preparePresenterWithViewPresentationBlock(unlessBlocked(
      className(),
      [self, viewController, style, completion] {
        auto view = self->prepareViewForPresentation();
        showViewController(view, viewController, style);
        // The completion is also passed as the held callback; the two paths exclude each other, so
        // one run of the block calls it once.
        if (completion) completion();
      },
      completion));
}

void MTAbstractPresenter::showViewController(const std::shared_ptr<ui::ViewController>& view,
                                             const std::shared_ptr<ui::ViewController>& from,
                                             MTPresentationStyle style) {
  switch (style) {
    case MTPresentationStyleRoot:
      MTAbstractViewController::presentRootViewController(view);
      break;
    case MTPresentationStyleModal:
      MTAbstractViewController::presentModalViewController(view, from, true);
      break;
    case MTPresentationStyleModalNotAnimated:
      MTAbstractViewController::presentModalViewController(view, from, false);
      break;
    case MTPresentationStylePush:
      MTAbstractViewController::stackViewController(view, from, true);
      break;
    case MTPresentationStylePushNotAnimated:
      MTAbstractViewController::stackViewController(view, from, false);
      break;
    case MTPresentationStyleSubview:
      if (auto popup = std::dynamic_pointer_cast<MTSubviewPresentable>(view)) {
        // The view has to implement MTSubviewPresentable as well; the check on view below keeps a
        // null one from being dereferenced for the log line.
        popup->presentAsSubviewFromViewController(from, false);
      } else if (view) {
        foundation::Log::error(view->className(), " cannot be presented as a subview");
      }
      break;
    default:
      break;
  }
}
