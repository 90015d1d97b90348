#include "Source/uikit/Alert.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "Source/uikit/UIKitLocalization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

Alert::ActionFactory& factory() {
  static Alert::ActionFactory f;
  static std::once_flag once;
  std::call_once(once, [] {
    f = [](const std::string& title, ui::AlertActionStyle style, ui::AlertAction::Handler handler) {
      return ui::AlertAction::make(title, style, std::move(handler));
    };
  });
  return f;
}

std::function<std::shared_ptr<ui::ViewController>()>& provider() {
  static std::function<std::shared_ptr<ui::ViewController>()> p;
  return p;
}

bool given(const Alert::Title& t) { return t && !t->empty(); }

// Alerts asked for while another was up, in the order asked, each with the window it was
// asked for in: one whose window has gone (or is no longer the key window) is forgotten.
struct Waiting {
  std::shared_ptr<Alert> alert{};  // none for a pop-up of the application's own
  std::function<std::shared_ptr<ui::View>()> popup{};
  std::weak_ptr<ui::Window> window{};
  // The screen that asked (showFrom); none for the active modal view controller.
  std::weak_ptr<ui::ViewController> host{};
  bool hasHost = false;
  // A block: first in line, ahead of every alert that waits.
  bool ahead = false;
};
std::deque<Waiting>& waiting() {
  static std::deque<Waiting> queue;
  return queue;
}

// The pop-up of the application's own that is up, if any.
std::weak_ptr<ui::View>& shownPopup() {
  static std::weak_ptr<ui::View> view;
  return view;
}

bool popupIsUp() {
  auto view = shownPopup().lock();
  auto window = view ? view->window() : nullptr;
  if (!window) return false;
  // It lies over the window's content: a screen presented since covers it, and an alert over
  // that screen stacks on nothing.
  auto root = window->rootViewController();
  return !(root && root->presentedViewController());
}

void popupCameUp(const std::shared_ptr<ui::View>& view) {
  shownPopup() = view;
  foundation::NotificationCenter::defaultCenter().post(Alert::kPopupDidComeNotification);
}

void forgetStale() {
  auto key = ui::Application::shared().keyWindow();
  auto& queue = waiting();
  // A block holds the application, not one window: it waits for whichever window comes.
  std::erase_if(queue, [&key](const Waiting& entry) { return !entry.ahead && (!key || entry.window.lock() != key); });
}

// Whether an alert (or anything else presented over the host) stands in the way of a new one.
bool isCovered(const std::shared_ptr<ui::ViewController>& host) {
  if (popupIsUp()) return true;
  if (!host) return false;
  if (std::dynamic_pointer_cast<ui::AlertController>(host)) return true;
  auto presented = host->presentedViewController();
  return presented != nullptr;
}

// The last of what `host` presents (itself when it presents nothing).
std::shared_ptr<ui::ViewController> topOf(std::shared_ptr<ui::ViewController> host) {
  while (host) {
    auto presented = host->presentedViewController();
    if (!presented || presented == host) break;
    host = std::move(presented);
  }
  return host;
}

bool isAlert(const std::shared_ptr<ui::ViewController>& controller) {
  return std::dynamic_pointer_cast<ui::AlertController>(controller) != nullptr;
}

bool isOnScreen(const std::shared_ptr<ui::ViewController>& controller) {
  return controller && controller->isViewLoaded() && controller->view()->window();
}

// Whether a screen of the key window is on its way out: an alert presented over it now would go
// with it, so alerts wait until the dismissal has ended.
bool screensSettling() {
  auto window = ui::Application::shared().keyWindow();
  for (auto vc = window ? window->rootViewController() : nullptr; vc; vc = vc->presentedViewController()) {
    if (vc->isBeingDismissed()) return true;
    if (vc->presentedViewController() == vc) break;
  }
  return false;
}

}  // namespace

// Every dismissal's end gives the alerts in line another look: one that waited for a screen on
// its way out, or that went down with one, comes up over what is on top now.
void Alert::watchDismissals() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::ViewController::addDismissalObserver([] {
      if (waiting().empty()) return;
      foundation::RunLoop::main().post([] { Alert::showNextWaiting(); });
    });
  });
}

// The controller of the application's alerts: when one goes, the next waiting alert comes up.
class QueuedAlertController : public ui::AlertController {
 public:
  using ui::AlertController::AlertController;
  void viewDidDisappear(bool animated) override {
    ui::AlertController::viewDidDisappear(animated);
    // Not answered, and no longer presented: it went with the screen it was shown over (a login's
    // finish, a sign-out, a change of business). It is not lost: back in line, first.
    if (!wasAnswered() && !presentingViewController()) Alert::returnToLine(*this);
    // After the dismissal has finished (its completion and the action's handler run first).
    foundation::RunLoop::main().post([] { Alert::showNextWaiting(); });
  }
  std::weak_ptr<Alert> owner;
};

namespace {

void setOwner(const std::shared_ptr<ui::AlertController>& controller, const std::shared_ptr<Alert>& alert) {
  if (auto queued = std::dynamic_pointer_cast<QueuedAlertController>(controller)) queued->owner = alert;
}

bool isBlockAlert(const std::shared_ptr<ui::ViewController>& controller) {
  auto queued = std::dynamic_pointer_cast<QueuedAlertController>(controller);
  auto owner = queued ? queued->owner.lock() : nullptr;
  return owner && owner->isAhead();
}

}  // namespace

void Alert::returnToLine(QueuedAlertController& controller) {
  auto alert = controller.owner.lock();
  if (!alert) {
    alert = std::make_shared<Alert>();
    alert->controller_ = std::static_pointer_cast<ui::AlertController>(controller.shared_from_this());
  }
  auto window = ui::Application::shared().keyWindow();
  // A block is never dropped: without a window it waits for the next one.
  if (!window && !alert->ahead_) return;
  auto& queue = waiting();
  std::erase_if(queue, [&alert](const Waiting& entry) { return entry.alert == alert; });
  watchDismissals();
  Waiting entry{alert, {}, window};
  entry.ahead = alert->ahead_;
  // A block goes first; any other alert goes right after the blocks that wait.
  auto at = queue.begin();
  if (!entry.ahead) {
    while (at != queue.end() && at->ahead) ++at;
  }
  queue.insert(at, std::move(entry));
}

std::shared_ptr<ui::AlertController> Alert::makeController(Title title, Title message, ui::AlertControllerStyle style) {
  return std::make_shared<QueuedAlertController>(std::move(title), std::move(message), style);
}

std::size_t Alert::numberOfWaitingAlerts() { return waiting().size(); }

void Alert::discardWaitingAlerts() {
  waiting().clear();
  shownPopup().reset();
}

void Alert::showNextWaiting() {
  // Whichever way this ends, what waits behind alerts hears when none is up.
  struct TellWhenClear {
    ~TellWhenClear() {
      if (!Alert::isAlertOrPopupShown()) foundation::NotificationCenter::defaultCenter().post(kAlertsDidGoNotification);
    }
  } tell;
  forgetStale();
  auto& queue = waiting();
  if (screensSettling()) return;  // the dismissal's end tries again
  // A block comes over whatever is up (a pop-up, an alert), only ever behind another block.
  if (!queue.empty() && queue.front().ahead) {
    auto host = activeModalViewController();
    if (!host || isBlockAlert(topOf(host))) return;  // a window to come, the other block's going
    auto next = queue.front().alert;
    queue.pop_front();
    if (next->presentOn(topOf(host))) return;
    foundation::Log::warning("A block could not be shown; it stays in line");
    queue.push_front(Waiting{next, {}, ui::Application::shared().keyWindow(), {}, false, true});
    return;
  }
  if (popupIsUp()) return;  // its leaving tries again
  while (!queue.empty()) {
    auto& front = queue.front();
    if (front.popup) {
      // Only an alert stands in its way (it lies over the screens, whatever they present).
      if (isAlert(topOf(activeModalViewController()))) return;
      auto present = std::move(front.popup);
      queue.pop_front();
      auto view = present();
      if (view && view->window()) {
        popupCameUp(view);
        return;
      }
      continue;
    }
    auto host = front.hasHost ? front.host.lock() : nullptr;
    // A screen that has left since: the alert comes up where the application's alerts do.
    if (front.hasHost && !isOnScreen(host)) host = nullptr;
    if (host ? isAlert(topOf(host)) : isCovered(activeModalViewController())) return;  // the next dismissal tries again
    auto next = front.alert;
    queue.pop_front();
    if (host ? next->presentOn(topOf(host)) : next->presentNow()) return;
    foundation::Log::warning("A waiting alert could not be shown and is dropped");
  }
}

std::shared_ptr<Alert> Alert::withController(std::shared_ptr<ui::AlertController> controller) {
  auto alert = std::make_shared<Alert>();
  alert->controller_ = std::move(controller);
  if (alert->controller_) alert->controller_->keepAliveWhileShown(alert);
  setOwner(alert->controller_, alert);
  return alert;
}

void Alert::showPopup(std::function<std::shared_ptr<ui::View>()> present) {
  if (!present) return;
  forgetStale();
  if (waiting().empty() && !popupIsUp() && !isAlert(topOf(activeModalViewController()))) {
    auto view = present();
    if (view && view->window()) popupCameUp(view);
    return;
  }
  waiting().push_back(Waiting{nullptr, std::move(present), ui::Application::shared().keyWindow()});
}

void Alert::popupDidLeave() {
  if (popupIsUp()) return;
  shownPopup().reset();
  // After the removal has finished (the pop-up's own handler runs first).
  foundation::RunLoop::main().post([] { Alert::showNextWaiting(); });
}

bool Alert::isPopupShown() { return popupIsUp(); }

bool Alert::isAlertOrPopupShown() {
  if (popupIsUp() || isAlert(topOf(activeModalViewController()))) return true;
  // An alert about one screen sits over what that screen presents, the top of the window's.
  auto window = ui::Application::shared().keyWindow();
  return window && isAlert(window->topPresentedViewController());
}

Alert::ActionFactory Alert::alertActionClass() { return factory(); }

void Alert::setAlertActionClass(ActionFactory f) {
  if (f) factory() = std::move(f);
}

void Alert::setActiveModalViewControllerProvider(std::function<std::shared_ptr<ui::ViewController>()> p) {
  provider() = std::move(p);
}

std::shared_ptr<ui::ViewController> Alert::activeModalViewController() {
  if (provider()) return provider()();
  auto window = ui::Application::shared().keyWindow();
  return window ? window->topPresentedViewController() : nullptr;
}

void Alert::build(Title title, Title message, ui::AlertControllerStyle style, bool addTextField,
                  TextFieldHandler textFieldHandler, bool textDriven, Title cancelTitle, CancelBlock cancelBlock,
                  ActionTitles actionsTitles, ActionsBlock actionsBlock) {
  controller_ = std::make_shared<QueuedAlertController>(std::move(title), std::move(message), style);
  controller_->keepAliveWhileShown(weak_from_this());
  setOwner(controller_, shared_from_this());
  actionsBlock_ = std::move(actionsBlock);
  const bool hasActions = actionsTitles && !actionsTitles->empty();
  auto make = alertActionClass();
  // The cancel button first; it holds only its own block.
  if (given(cancelTitle) || !hasActions) {
    const std::string text = given(cancelTitle) ? *cancelTitle
                                                : UIKitLocalization::localizedString("general_general_dismiss");
    controller_->addAction(make(text, ui::AlertActionStyle::Cancel, [cancelBlock](ui::AlertAction&) {
      if (cancelBlock) cancelBlock();
    }));
  }
  if (hasActions) {
    std::weak_ptr<Alert> weak = weak_from_this();
    for (std::size_t i = 0; i < actionsTitles->size(); ++i) {
      const long index = static_cast<long>(i);
      controller_->addAction(make((*actionsTitles)[i], ui::AlertActionStyle::Default, [weak, index](ui::AlertAction&) {
        if (auto self = weak.lock()) self->runAction(index);
      }));
    }
  }
  if (addTextField && style == ui::AlertControllerStyle::Alert) {
    controller_->addTextField([&textFieldHandler](ui::TextField& field) {
      if (textFieldHandler) textFieldHandler(field);
    });
  }
  if (textDriven && !controller_->textFields().empty()) {
    auto field = controller_->textFields().front();
    std::weak_ptr<Alert> weak = weak_from_this();
    field->addTarget(this, [weak](ui::Control& sender) {
      if (auto self = weak.lock()) self->textFieldChangedWithSender(static_cast<ui::TextField&>(sender));
    }, ui::ControlEvent::EditingChanged);
    applyEnablingRule(field->text());
  }
}

void Alert::runAction(long index) {
  std::string text;
  if (controller_ && !controller_->textFields().empty()) text = controller_->textFields().front()->text();
  if (actionsBlock_) actionsBlock_(index, text);
}

void Alert::setAcknowledgingAction(long index) {
  if (!controller_ || index < 0) return;
  long seen = 0;
  for (const auto& action : controller_->actions()) {
    if (action->style() == ui::AlertActionStyle::Cancel) continue;
    if (seen++ == index) action->setAcknowledges(true);
  }
}

void Alert::applyEnablingRule(const std::string& text) {
  for (const auto& action : controller_->actions()) {
    if (action->style() != ui::AlertActionStyle::Cancel) action->setEnabled(!text.empty());
  }
}

void Alert::textFieldChangedWithSender(ui::TextField& sender) {
  if (!controller_ || controller_->textFields().empty() || controller_->textFields().front().get() != &sender) return;
  applyEnablingRule(sender.text());
}

bool Alert::show() {
  if (controller_->preferredStyle() == ui::AlertControllerStyle::ActionSheet && ui::Application::shared().isPad()) {
    return false;
  }
  if (controller_->presentingViewController()) return true;
  auto host = activeModalViewController();
  if (!host) return false;
  // Behind the alerts already waiting, or behind the one that is up, or until a screen on its way
  // out has gone: shown in its turn.
  forgetStale();
  if (!waiting().empty() || isCovered(host) || screensSettling()) {
    watchDismissals();
    waiting().push_back(Waiting{shared_from_this(), {}, ui::Application::shared().keyWindow()});
    return true;
  }
  return presentNow();
}

bool Alert::presentNow() { return presentOn(activeModalViewController()); }

bool Alert::presentOn(const std::shared_ptr<ui::ViewController>& host) {
  if (!host) return false;
  host->present(controller_, true);
  return controller_->presentingViewController() != nullptr;
}

bool Alert::showFrom(const std::shared_ptr<ui::ViewController>& host) {
  if (!host) return show();
  if (controller_->presentingViewController()) return true;
  forgetStale();
  // Over whatever the screen presents; behind an alert that is up or alerts that wait.
  auto top = topOf(host);
  if (!waiting().empty() || popupIsUp() || isAlert(top) || isAlert(topOf(activeModalViewController())) ||
      screensSettling()) {
    watchDismissals();
    waiting().push_back(Waiting{shared_from_this(), {}, ui::Application::shared().keyWindow(), host, true});
    return true;
  }
  return presentOn(top);
}

bool Alert::showAhead() {
  if (controller_->presentingViewController()) return true;
  auto host = activeModalViewController();
  if (!host) return false;
  ahead_ = true;
  forgetStale();
  auto& queue = waiting();
  std::erase_if(queue, [this](const Waiting& entry) { return entry.alert.get() == this; });
  // Over a pop-up, an alert or a screen that is up, at once: they come back when it goes. Only a
  // screen on its way out (it would take the block with it) or another block keeps it waiting.
  if (screensSettling() || isBlockAlert(topOf(host))) {
    watchDismissals();
    Waiting entry{shared_from_this(), {}, ui::Application::shared().keyWindow()};
    entry.ahead = true;
    queue.push_front(std::move(entry));
    return true;
  }
  return presentOn(topOf(host));
}

bool Alert::isWaiting(const ui::AlertController& controller) {
  const auto& queue = waiting();
  return std::any_of(queue.begin(), queue.end(), [&controller](const Waiting& entry) {
    return entry.alert && entry.alert->controller_.get() == &controller;
  });
}

bool Alert::withdraw(const ui::AlertController& controller) {
  auto& queue = waiting();
  const auto before = queue.size();
  std::erase_if(queue, [&controller](const Waiting& entry) {
    return entry.alert && entry.alert->controller_.get() == &controller;
  });
  return queue.size() != before;
}

// --- initialisers

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, ui::AlertControllerStyle style, bool addTextField,
                                            TextFieldHandler handler, bool textDriven, Title cancelTitle,
                                            CancelBlock cancelBlock, ActionTitles titles, ActionsBlock block) {
  auto alert = std::make_shared<Alert>();
  alert->build(std::move(title), std::move(message), style, addTextField, std::move(handler), textDriven,
               std::move(cancelTitle), std::move(cancelBlock), std::move(titles), std::move(block));
  return alert;
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, ui::AlertControllerStyle style, bool addTextField,
                                            TextFieldHandler handler, Title cancelTitle, CancelBlock cancelBlock,
                                            ActionTitles titles, ActionsBlock block) {
  return initWithTitle(std::move(title), std::move(message), style, addTextField, std::move(handler), false,
                       std::move(cancelTitle), std::move(cancelBlock), std::move(titles), std::move(block));
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, ui::AlertControllerStyle style, Title cancelTitle,
                                            CancelBlock cancelBlock, ActionTitles titles, ActionsBlock block) {
  return initWithTitle(std::move(title), std::move(message), style, false, {}, false, std::move(cancelTitle),
                       std::move(cancelBlock), std::move(titles), std::move(block));
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, bool addTextField, TextFieldHandler handler,
                                            bool textDriven, Title cancelTitle, CancelBlock cancelBlock,
                                            ActionTitles titles, ActionsBlock block) {
  return initWithTitle(std::move(title), std::move(message), ui::AlertControllerStyle::Alert, addTextField,
                       std::move(handler), textDriven, std::move(cancelTitle), std::move(cancelBlock),
                       std::move(titles), std::move(block));
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, bool addTextField, TextFieldHandler handler,
                                            Title cancelTitle, CancelBlock cancelBlock, ActionTitles titles,
                                            ActionsBlock block) {
  return initWithTitle(std::move(title), std::move(message), ui::AlertControllerStyle::Alert, addTextField,
                       std::move(handler), false, std::move(cancelTitle), std::move(cancelBlock), std::move(titles),
                       std::move(block));
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, Title cancelTitle, CancelBlock cancelBlock,
                                            ActionTitles titles, ActionsBlock block) {
  return initWithTitle(std::move(title), std::move(message), ui::AlertControllerStyle::Alert, false, {}, false,
                       std::move(cancelTitle), std::move(cancelBlock), std::move(titles), std::move(block));
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, Title cancelTitle) {
  return initWithTitle(std::move(title), std::move(message), std::move(cancelTitle), {}, std::nullopt, {});
}

std::shared_ptr<Alert> Alert::initWithTitle(Title title, Title message, ui::AlertControllerStyle style) {
  auto alert = std::make_shared<Alert>();
  alert->controller_ = std::make_shared<QueuedAlertController>(std::move(title), std::move(message), style);
  alert->controller_->keepAliveWhileShown(alert);
  setOwner(alert->controller_, alert);
  return alert;
}

// --- class helpers

std::shared_ptr<Alert> Alert::showAlertWithTitle(Title title, Title message, Title cancelTitle, CancelBlock cancelBlock,
                                                 ActionTitles titles, ActionsBlock block) {
  auto alert = initWithTitle(std::move(title), std::move(message), std::move(cancelTitle), std::move(cancelBlock),
                             std::move(titles), std::move(block));
  alert->show();
  return alert;
}

std::shared_ptr<Alert> Alert::showAlertWithTitle(Title title, Title message, ui::AlertControllerStyle style,
                                                 Title cancelTitle, CancelBlock cancelBlock, ActionTitles titles,
                                                 ActionsBlock block) {
  auto alert = initWithTitle(std::move(title), std::move(message), style, std::move(cancelTitle),
                             std::move(cancelBlock), std::move(titles), std::move(block));
  alert->show();
  return alert;
}

std::shared_ptr<Alert> Alert::showAlertWithTitle(Title title, Title message, bool addTextField, TextFieldHandler handler,
                                                 Title cancelTitle, CancelBlock cancelBlock, ActionTitles titles,
                                                 ActionsBlock block) {
  auto alert = initWithTitle(std::move(title), std::move(message), addTextField, std::move(handler),
                             std::move(cancelTitle), std::move(cancelBlock), std::move(titles), std::move(block));
  alert->show();
  return alert;
}

std::shared_ptr<Alert> Alert::showAlertWithTitle(Title title, Title message, bool addTextField, TextFieldHandler handler,
                                                 bool textDriven, Title cancelTitle, CancelBlock cancelBlock,
                                                 ActionTitles titles, ActionsBlock block) {
  auto alert = initWithTitle(std::move(title), std::move(message), addTextField, std::move(handler), textDriven,
                             std::move(cancelTitle), std::move(cancelBlock), std::move(titles), std::move(block));
  alert->show();
  return alert;
}

std::shared_ptr<Alert> Alert::showAlertWithTitle(Title title, Title message, Title cancelTitle) {
  auto alert = initWithTitle(std::move(title), std::move(message), std::move(cancelTitle));
  alert->show();
  return alert;
}
