#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"

class QueuedAlertController;

// The application's common dialog: a platform alert controller with a cancel button and its
// own callback, further buttons sharing one callback that receives the tapped button's index
// and the text of the alert's first field, an optional field, and actions that can stay
// disabled while that field is empty. It presents itself on the view controller that the
// shell names as the active modal one.
class Alert : public std::enable_shared_from_this<Alert> {
 public:
  using Title = std::optional<std::string>;
  using CancelBlock = std::function<void()>;
  using TextFieldHandler = std::function<void(ui::TextField&)>;
  using ActionsBlock = std::function<void(long index, const std::string& text)>;
  using ActionTitles = std::optional<std::vector<std::string>>;
  using ActionFactory = std::function<std::shared_ptr<ui::AlertAction>(const std::string& title, ui::AlertActionStyle,
                                                                       ui::AlertAction::Handler)>;

  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, ui::AlertControllerStyle preferredStyle,
                                               bool addTextField, TextFieldHandler textFieldHandler,
                                               bool textDrivenEnableActions, Title cancelTitle, CancelBlock cancelBlock,
                                               ActionTitles actionsTitles, ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, ui::AlertControllerStyle preferredStyle,
                                               bool addTextField, TextFieldHandler textFieldHandler, Title cancelTitle,
                                               CancelBlock cancelBlock, ActionTitles actionsTitles,
                                               ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, ui::AlertControllerStyle preferredStyle,
                                               Title cancelTitle, CancelBlock cancelBlock, ActionTitles actionsTitles,
                                               ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, bool addTextField,
                                               TextFieldHandler textFieldHandler, bool textDrivenEnableActions,
                                               Title cancelTitle, CancelBlock cancelBlock, ActionTitles actionsTitles,
                                               ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, bool addTextField,
                                               TextFieldHandler textFieldHandler, Title cancelTitle,
                                               CancelBlock cancelBlock, ActionTitles actionsTitles,
                                               ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, Title cancelTitle, CancelBlock cancelBlock,
                                               ActionTitles actionsTitles, ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, Title cancelTitle);
  // Only the controller: no button at all, no field; the caller adds its own actions.
  static std::shared_ptr<Alert> initWithTitle(Title title, Title message, ui::AlertControllerStyle preferredStyle);

  // Build, show (ignoring the answer) and return the alert.
  static std::shared_ptr<Alert> showAlertWithTitle(Title title, Title message, Title cancelTitle,
                                                   CancelBlock cancelBlock, ActionTitles actionsTitles,
                                                   ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> showAlertWithTitle(Title title, Title message, ui::AlertControllerStyle preferredStyle,
                                                   Title cancelTitle, CancelBlock cancelBlock,
                                                   ActionTitles actionsTitles, ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> showAlertWithTitle(Title title, Title message, bool addTextField,
                                                   TextFieldHandler textFieldHandler, Title cancelTitle,
                                                   CancelBlock cancelBlock, ActionTitles actionsTitles,
                                                   ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> showAlertWithTitle(Title title, Title message, bool addTextField,
                                                   TextFieldHandler textFieldHandler, bool textDrivenEnableActions,
                                                   Title cancelTitle, CancelBlock cancelBlock,
                                                   ActionTitles actionsTitles, ActionsBlock actionsBlock);
  static std::shared_ptr<Alert> showAlertWithTitle(Title title, Title message, Title cancelTitle);

  // Presents the controller, animated, on the active modal view controller. While another
  // alert is up (or alerts wait before this one, or a screen is on its way out) it waits and is
  // presented when the ones before it have been dismissed, in the order asked; that answers YES.
  // An alert taken down unanswered with the screen under it (a login's finish, a sign-out, a
  // change of business, a new root) comes back over what is on top then, ahead of the others. Answers NO when nothing was
  // presented and nothing waits: an action sheet on a tablet, or no controller to present on.
  bool show();
  // The same for an alert about one screen: presented over what that screen presents, or, when
  // it waits, on that screen when its turn comes (where alerts go when the screen has left).
  bool showFrom(const std::shared_ptr<ui::ViewController>& host);
  // A block the application cannot be used past: presented at once over what is on top, a pop-up
  // or an alert that is up included (they are there again once it has gone); while a screen is on
  // its way out or another block is up, the first in line, ahead of every alert that waits.
  bool showAhead();
  // Whether this alert is a block (shown with showAhead).
  bool isAhead() const { return ahead_; }
  // Whether this alert waits for its turn.
  static bool isWaiting(const ui::AlertController& controller);
  // Takes the alert out of the line when it waits there; true when it did.
  static bool withdraw(const ui::AlertController& controller);
  // A bare controller of the application's alerts (its buttons added by the caller): its
  // dismissal lets the next waiting alert come up.
  static std::shared_ptr<ui::AlertController> makeController(Title title, Title message, ui::AlertControllerStyle style);
  // The application's alert for a controller that a caller built itself (with makeController,
  // its buttons added): shown with show() or showFrom() it takes its turn in the queue.
  static std::shared_ptr<Alert> withController(std::shared_ptr<ui::AlertController> controller);
  // A pop-up of the application's own (a view laid over the whole window, not an alert
  // controller) takes its turn like an alert: `present` puts it up at once when nothing is shown,
  // else once what is shown and the alerts asked for before it have gone. While the view it
  // answers is in a window, alerts and pop-ups asked for after it wait. The view's leaving the
  // window (popupDidLeave) lets the next come up.
  static void showPopup(std::function<std::shared_ptr<ui::View>()> present);
  static void popupDidLeave();
  // Whether one of those pop-ups is up now.
  static bool isPopupShown();
  // Whether an alert or one of those pop-ups is up now: what the merchant has to answer first.
  static bool isAlertOrPopupShown();
  // Posted once an alert or pop-up has gone and none is up after the next waiting one had its
  // turn: what waited behind them (a held banner) looks again.
  static constexpr const char* kAlertsDidGoNotification = "AlertsDidGoNotification";
  // Posted as one of those pop-ups is put up (an alert's coming is the platform's
  // kPresentationDidBeginNotification): what was on screen beneath it is covered now.
  static constexpr const char* kPopupDidComeNotification = "PopupDidComeNotification";
  // The alerts (and pop-ups) waiting for their turn, first first.
  static std::size_t numberOfWaitingAlerts();
  // Forgets the waiting alerts (tests).
  static void discardWaitingAlerts();
  // Marks the button of `actionsTitles` at `index` (the index its block hears) as one that only
  // acknowledges what the alert says: on an alert without a cancel button, Escape goes through
  // it and its block runs. Unmarked, a lone button acts and Escape leaves the alert open.
  void setAcknowledgingAction(long index);
  // The target of the first field's editing-changed event: the enabling rule for that field.
  void textFieldChangedWithSender(ui::TextField& sender);
  std::shared_ptr<ui::AlertController> controller() const { return controller_; }

  // The factory of every button of alerts built afterwards (tests install recording ones).
  static ActionFactory alertActionClass();
  static void setAlertActionClass(ActionFactory factory);

  // Where alerts are presented: the shell's feature router installs its active modal view
  // controller here. Without one, the top of the key window's presentations.
  static void setActiveModalViewControllerProvider(std::function<std::shared_ptr<ui::ViewController>()> provider);
  static std::shared_ptr<ui::ViewController> activeModalViewController();

  Alert() = default;

 private:
  void build(Title title, Title message, ui::AlertControllerStyle style, bool addTextField,
             TextFieldHandler textFieldHandler, bool textDriven, Title cancelTitle, CancelBlock cancelBlock,
             ActionTitles actionsTitles, ActionsBlock actionsBlock);
  void runAction(long index);
  void applyEnablingRule(const std::string& text);
  bool presentNow();
  bool presentOn(const std::shared_ptr<ui::ViewController>& host);
  static void showNextWaiting();
  // An alert taken down with the screen it was shown over goes back in line, first (a block
  // ahead of every other), to come up again over what is on top.
  static void returnToLine(QueuedAlertController& controller);
  static void watchDismissals();
  friend class QueuedAlertController;

  std::shared_ptr<ui::AlertController> controller_;
  ActionsBlock actionsBlock_;
  bool ahead_ = false;
};
