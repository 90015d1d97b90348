#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace ui {

class AlertController;
class Button;
class Label;
class TextField;

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

// A button of an alert: title, style, handler, enabled.
class AlertAction : public std::enable_shared_from_this<AlertAction> {
 public:
  using Handler = std::function<void(AlertAction&)>;
  AlertAction(std::string title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
  virtual ~AlertAction() = default;
  static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
  }
  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  const Handler& handler() const { return handler_; }
  // Pressing it only says the alert has been read (an "OK" or "Dismiss" that carries the flow on,
  // not one that opens, sends or changes anything): in an alert without a cancel action, Escape
  // goes through it. Unmarked, a lone button is taken to act, and Escape leaves its alert open.
  bool acknowledges() const { return acknowledges_; }
  void setAcknowledges(bool a) { acknowledges_ = a; }
  // Pressing it does its work and leaves the alert up (a block's own button: the alert is what
  // holds the application, and it stays for as long as the block does).
  bool keepsAlertUp() const { return keepsAlertUp_; }
  void setKeepsAlertUp(bool k) { keepsAlertUp_ = k; }

 private:
  friend class AlertController;
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
  bool acknowledges_ = false;
  bool keepsAlertUp_ = false;
  std::weak_ptr<AlertController> alert_;
};

// An alert or action sheet: title, message, actions, text fields. Choosing an action closes
// the alert (unless the action keeps it up) and then runs the action's handler. Return in a field chooses the default action;
// while there is none, or it is disabled, Return does nothing and the field keeps the typing
// (unless the field's configuration gave it a delegate of its own).
class AlertController : public ViewController, public TextFieldDelegate {
 public:
  static std::shared_ptr<AlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                               AlertControllerStyle style);
  AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

  const std::optional<std::string>& alertTitle() const { return alertTitle_; }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> m) { message_ = std::move(m); rebuild(); }
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(const std::shared_ptr<AlertAction>& action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> preferredAction() const { return preferred_.lock(); }
  void setPreferredAction(const std::shared_ptr<AlertAction>& a) { preferred_ = a; rebuild(); }
  // The action drawn as the default (bold) and pressed by Return: the preferred one; else in an
  // alert the only one besides cancel unless it is destructive (else the cancel), in a sheet its
  // cancel. None when the person has to choose.
  std::shared_ptr<AlertAction> defaultAction() const;
  // Adds a field (alerts only) and runs the configuration at once.
  void addTextField(const std::function<void(TextField&)>& configuration);
  bool textFieldShouldReturn(TextField& field) override;
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

  // Choosing as a person would; false for a disabled or unknown action.
  bool chooseAction(std::size_t index);
  bool chooseAction(const std::string& title);
  // The button shown for an action (after the view loaded).
  std::shared_ptr<Button> buttonForAction(const std::shared_ptr<AlertAction>& action);

  void loadView() override;
  // An alert with fields takes the typing in its first one as it shows; Return in a field presses
  // the default action, as Return does elsewhere in the alert. Its fields give the keys back as
  // it goes.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void rebuild();
  // Escape, and a tap outside a sheet (beside its box on the phone; a pop-over's goes as any
  // pop-over's): its cancel action runs when it has one; else the action marked as only
  // acknowledging runs (its handler carries the flow on); else an alert of one button, which
  // acts, stays, and one of several choices closes choosing none. A block (setModalInPopover:
  // the application cannot be used past it) stays, and so does an alert whose field holds
  // typed text. False when it stays without taking the key.
  bool escapePressed() override;
  // Whether the alert went by an answer of its own (a button, Escape, a tap beside it) rather
  // than with the screen it was shown over; cleared each time it shows.
  bool wasAnswered() const { return answered_; }
  // Closes it as answered without a choice (a tap outside its pop-over).
  void dismissAnswered(bool animated, std::function<void()> completion = {});

  // An object kept alive while the alert is presented, so that whoever built the alert need
  // not keep it (held weakly otherwise).
  void keepAliveWhileShown(std::weak_ptr<void> companion) { setKeepAliveWhilePresented(std::move(companion)); }

 private:
  std::optional<std::string> alertTitle_;
  std::optional<std::string> message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::weak_ptr<AlertAction> preferred_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  std::vector<std::pair<std::weak_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
  std::shared_ptr<View> box_;
  // Chooses the action, when it is one of this alert's (none: nothing).
  void chooseListedAction(const std::shared_ptr<AlertAction>& action);
  // The top of the alert's box of that height, in the middle of the screen above the keyboard.
  double centredTop(double height) const;
  // A centred alert's box placed again in the middle of what the keyboard leaves free.
  void keepAboveKeyboard();
  void keyboardMoved(const foundation::Notification& notification);
  // What had the typing before the alert's field took it: it has it back as the alert goes.
  std::weak_ptr<Responder> typingBefore_;
  bool answered_ = false;
};

// The share sheet's texts: its title and its two buttons.
struct ActivityLabels {
  std::string title = "Share";
  std::string copy = "Copy";
  std::string cancel = "Cancel";
};

// The share sheet: the items to share, shown as text, with "Copy" (to the pasteboard) and a
// cancel button; answers which activity was chosen through its completion ("copy", or an empty
// type when cancelled). The caller gives the texts of the title and the two buttons.
class ActivityViewController : public ViewController {
 public:
  using Completion = std::function<void(const std::string& activityType, bool completed)>;
  using Labels = ActivityLabels;
  explicit ActivityViewController(std::vector<std::string> items, Labels labels = {})
      : items_(std::move(items)), labels_(std::move(labels)) {
    setModalPresentationStyle(Application::shared().isPad() ? ModalPresentationStyle::Popover
                                                            : ModalPresentationStyle::OverFullScreen);
  }
  const std::vector<std::string>& activityItems() const { return items_; }
  const Labels& labels() const { return labels_; }
  void setCompletion(Completion c) { completion_ = std::move(c); }
  // A person choosing an activity (or cancelling with an empty type): closes the sheet. The
  // completion hears once: of the choice, or of a cancel when the sheet goes otherwise (a tap
  // outside the tablet's pop-over).
  void choose(const std::string& activityType);
  // The items, one a paragraph, as shown and as copied.
  std::string text() const;
  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;
  // Escape cancels, as the sheet's own cancel does.
  bool escapePressed() override;

 private:
  std::vector<std::string> items_;
  void report(const std::string& activityType);
  Labels labels_;
  Completion completion_;
  std::optional<std::string> chosen_;
  bool reported_ = false;
  std::shared_ptr<View> box_, cancelBox_;
  std::shared_ptr<Label> title_, text_;
  std::shared_ptr<Button> copy_, cancel_;
  std::shared_ptr<View> line_, cancelLine_;
};

}  // namespace ui
