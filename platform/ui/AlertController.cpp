#include "platform/ui/AlertController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/foundation/NotificationCenter.h"

namespace ui {

void AlertAction::setEnabled(bool e) {
  enabled_ = e;
  if (auto a = alert_.lock()) {
    if (auto b = a->buttonForAction(shared_from_this())) b->setEnabled(e);
  }
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
  setTitle(alertTitle_.value_or(""));
  const bool popover = style == AlertControllerStyle::ActionSheet && Application::shared().isPad();
  setModalPresentationStyle(popover ? ModalPresentationStyle::Popover : ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
  if (!action) return;
  action->alert_ = sharedAs<AlertController>();
  actions_.push_back(action);
  rebuild();
}

void AlertController::addTextField(const std::function<void(TextField&)>& configuration) {
  if (style_ != AlertControllerStyle::Alert) return;
  auto field = std::make_shared<TextField>(Rect(0, 0, 238, 24));
  field->setFont(Font::systemFont(13));
  field->setBorderStyle(TextBorderStyle::Line);
  textFields_.push_back(field);
  field->setDelegate(sharedAs<AlertController>());
  std::weak_ptr<AlertController> weakSelf = sharedAs<AlertController>();
  field->addTarget(nullptr, [weakSelf](Control&) {
    if (auto self = weakSelf.lock()) self->chooseListedAction(self->defaultAction());
  }, ControlEvent::EditingDidEndOnExit);
  if (configuration) configuration(*field);
  rebuild();
}

bool AlertController::textFieldShouldReturn(TextField&) {
  const auto action = defaultAction();
  return action && action->isEnabled();
}

void AlertController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  answered_ = false;
}

void AlertController::dismissAnswered(bool animated, std::function<void()> completion) {
  answered_ = true;
  dismiss(animated, std::move(completion));
}

void AlertController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (textFields_.empty() || textFields_.front()->isFirstResponder()) return;
  auto before = Application::shared().firstResponder();
  if (!textFields_.front()->becomeFirstResponder()) return;
  typingBefore_ = before;
  // The keyboard may have come up with the field: the alert stays above it.
  keepAboveKeyboard();
}

void AlertController::keepAboveKeyboard() {
  const bool popover = modalPresentationStyle() == ModalPresentationStyle::Popover && Application::shared().isPad();
  if (!box_ || style_ != AlertControllerStyle::Alert || popover) return;
  const Rect f = box_->frame();
  box_->setFrame({f.minX(), centredTop(f.height()), f.width(), f.height()});
}

double AlertController::centredTop(double height) const {
  // An alert sits in the middle of what the keyboard leaves free, so that its field and its
  // buttons show above it.
  const Rect screen = box_ && box_->superview() ? box_->superview()->bounds() : Application::shared().screenBounds();
  auto& keyboard = Application::shared().keyboard();
  const double free = keyboard.isVisible() ? std::min(screen.height(), keyboard.frame().minY()) : screen.height();
  return std::max(0.0, std::floor((free - height) / 2));
}

void AlertController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  bool hadTyping = false;
  for (const auto& field : textFields_) {
    if (field->isFirstResponder()) hadTyping = field->resignFirstResponder();
  }
  auto before = std::exchange(typingBefore_, {}).lock();
  if (!hadTyping || !before || Application::shared().firstResponder()) return;
  // Only to what is still on screen.
  if (auto view = std::dynamic_pointer_cast<View>(before); view && !view->window()) return;
  before->becomeFirstResponder();
}

std::shared_ptr<Button> AlertController::buttonForAction(const std::shared_ptr<AlertAction>& action) {
  for (auto& [a, b] : buttons_) {
    if (a.lock() == action) return b;
  }
  return nullptr;
}

std::shared_ptr<AlertAction> AlertController::defaultAction() const {
  if (auto preferred = preferred_.lock()) return preferred;
  std::shared_ptr<AlertAction> cancel, other;
  std::size_t others = 0;
  for (const auto& a : actions_) {
    if (a->style() == AlertActionStyle::Cancel) {
      if (!cancel) cancel = a;
    } else if (++others == 1) {
      other = a;
    }
  }
  // A sheet's cancel stands apart as its way out; an alert's one choice besides cancel is what
  // it asks for, unless it destroys something (then the cancel is). Two choices and no preferred
  // one: neither is the default.
  if (style_ == AlertControllerStyle::ActionSheet) return cancel;
  if (others == 1) return other->style() == AlertActionStyle::Destructive ? cancel : other;
  return others == 0 ? cancel : nullptr;
}

bool AlertController::chooseAction(std::size_t index) {
  if (index >= actions_.size()) return false;
  auto action = actions_[index];
  if (!action->isEnabled()) return false;
  auto keep = sharedAs<AlertController>();
  auto companion = keepAliveWhilePresented().lock();  // alive until the handler has run
  if (presentingViewController() && !action->keepsAlertUp()) dismissAnswered(false);
  if (action->handler()) action->handler()(*action);
  return true;
}

void AlertController::chooseListedAction(const std::shared_ptr<AlertAction>& action) {
  if (!action) return;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i] == action) chooseAction(i);
  }
}

bool AlertController::chooseAction(const std::string& title) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i]->title() == title) return chooseAction(i);
  }
  return false;
}

namespace {

// The dimmed screen around a sheet's box: a tap that goes down and up on it (not on the box)
// is a tap outside.
class SheetBackdrop : public View {
 public:
  using View::View;
  std::function<void()> tappedOutside;
  void touchesBegan(const Touch& touch) override {
    down_ = touch.view().get() == this;
    View::touchesBegan(touch);
  }
  void touchesEnded(const Touch& touch) override {
    View::touchesEnded(touch);
    if (std::exchange(down_, false) && touch.view().get() == this && tappedOutside) tappedOutside();
  }
  void touchesCancelled(const Touch& touch) override {
    down_ = false;
    View::touchesCancelled(touch);
  }

 private:
  bool down_ = false;
};

// The phone sheet's two boxes in one group over the whole screen: only the boxes take touches,
// the screen between and around them is the backdrop's.
class SheetGroup : public View {
 public:
  using View::View;
  std::shared_ptr<View> hitTest(Point p) override {
    auto hit = View::hitTest(p);
    return hit.get() == this ? nullptr : hit;
  }
};

}  // namespace

bool AlertController::escapePressed() {
  if (!presentingViewController() || isBeingDismissed() || isModalInPopover()) return false;
  // What was typed in its field and not sent is not dropped by a key: the alert stays with it.
  if (std::any_of(textFields_.begin(), textFields_.end(), [](const auto& f) { return f->holdsUnsentText(); })) return true;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i]->style() == AlertActionStyle::Cancel) return chooseAction(i);
  }
  // No cancel: an acknowledgement is what the merchant would press to go on, and its handler
  // may be what carries the flow on; a lone button that acts is never pressed by a way out.
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i]->acknowledges() && actions_[i]->isEnabled()) return chooseAction(i);
  }
  if (actions_.size() == 1) return false;
  auto keep = sharedAs<AlertController>();
  dismissAnswered(false);
  return true;
}

void AlertController::loadView() {
  auto v = std::make_shared<SheetBackdrop>(Application::shared().screenBounds());
  v->setBackgroundColor(Color::white(0, 0.4));
  std::weak_ptr<AlertController> weakSelf = sharedAs<AlertController>();
  v->tappedOutside = [weakSelf] {
    auto self = weakSelf.lock();
    // A centred alert asks for an answer (or Escape); a sheet is left by a tap beside it.
    if (!self || self->style_ != AlertControllerStyle::ActionSheet) return;
    if (self->modalPresentationStyle() == ModalPresentationStyle::Popover && Application::shared().isPad()) return;
    self->escapePressed();
  };
  setView(v);
  rebuild();
  // A keyboard that comes, goes or turns while the alert is up (the screen under it gave a
  // field the typing) would otherwise cover its buttons.
  auto& center = foundation::NotificationCenter::defaultCenter();
  auto self = sharedAs<AlertController>();
  center.addObserver(self, kKeyboardWillShowNotification, &AlertController::keyboardMoved);
  center.addObserver(self, kKeyboardWillHideNotification, &AlertController::keyboardMoved);
}

void AlertController::keyboardMoved(const foundation::Notification&) { keepAboveKeyboard(); }

namespace {

std::shared_ptr<Label> makeLabel(const std::string& text, const Font& font, double width) {
  auto label = std::make_shared<Label>();
  label->setText(text);
  label->setFont(font);
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setTextColor(Color::black());
  const Size s = label->sizeThatFits({width, 1e7});
  label->setFrame({0, 0, width, s.height});
  return label;
}

}  // namespace

void AlertController::rebuild() {
  if (!isViewLoaded()) return;
  auto root = view();
  if (box_) box_->removeFromSuperview();
  buttons_.clear();
  const bool sheet = style_ == AlertControllerStyle::ActionSheet;
  const bool popover = modalPresentationStyle() == ModalPresentationStyle::Popover && Application::shared().isPad();
  root->setBackgroundColor(popover ? Color::clear() : Color::white(0, 0.4));
  const Rect screen = root->bounds();
  const double width = popover ? 320 : sheet ? std::min(screen.width() - 16, 359.0) : 270;
  auto box = std::make_shared<View>();
  box->setBackgroundColor(Color::white(0.97, 1));
  box->layer()->setCornerRadius(popover ? 0 : 13);
  box->setClipsToBounds(true);
  double y = 0;
  const bool hasHeader = (alertTitle_ && !alertTitle_->empty()) || (message_ && !message_->empty());
  if (hasHeader) y += sheet ? 14 : 20;
  if (alertTitle_ && !alertTitle_->empty()) {
    auto l = makeLabel(*alertTitle_, sheet ? Font::boldSystemFont(13) : Font::boldSystemFont(17), width - 32);
    if (sheet) l->setTextColor(Color::gray());
    l->setOrigin({16, y});
    box->addSubview(l);
    y += l->height() + 4;
  }
  if (message_ && !message_->empty()) {
    auto l = makeLabel(*message_, Font::systemFont(13), width - 32);
    if (sheet) l->setTextColor(Color::gray());
    l->setOrigin({16, y});
    box->addSubview(l);
    y += l->height();
  }
  if (hasHeader) y += sheet ? 14 : 16;
  for (auto& field : textFields_) {
    field->setFrame({16, y, width - 32, 24});
    box->addSubview(field);
    y += 28;
  }
  if (!textFields_.empty()) y += 8;
  // Cancel goes last (alone at the bottom of a sheet), or left of a pair in an alert.
  std::vector<std::shared_ptr<AlertAction>> ordered;
  std::shared_ptr<AlertAction> cancel;
  for (auto& a : actions_) {
    if (a->style() == AlertActionStyle::Cancel && !cancel) cancel = a;
    else ordered.push_back(a);
  }
  const bool pair = !sheet && actions_.size() == 2;
  if (cancel) {
    if (pair) ordered.insert(ordered.begin(), cancel);
    else if (!(sheet && !popover)) ordered.push_back(cancel);
  }
  const std::shared_ptr<AlertAction> returnAction = defaultAction();
  auto makeButton = [this, returnAction](const std::shared_ptr<AlertAction>& a) {
    auto b = Button::create(ButtonType::System);
    b->setTitle(a->title());
    // The one drawn as the default is the one Return presses.
    b->titleLabel()->setFont(a == returnAction ? Font::boldSystemFont(17) : Font::systemFont(17));
    if (a->style() == AlertActionStyle::Destructive) b->setTitleColor(Color::rgba(1, 59 / 255.0, 48 / 255.0));
    b->setEnabled(a->isEnabled());
    b->setAccessibilityLabel(a->title());
    // The desktop keys: Return presses the default action, Escape the cancel action (the
    // window's Escape finds it when it also takes Return, or when the alert has a field, so
    // that typed text keeps it).
    if (a == returnAction) b->setKeyEquivalent(Key::Return);
    else if (a->style() == AlertActionStyle::Cancel && textFields_.empty()) b->setKeyEquivalent(Key::Escape);
    std::weak_ptr<AlertController> weakSelf = sharedAs<AlertController>();
    std::weak_ptr<AlertAction> weakAction = a;
    b->addTarget(nullptr, [weakSelf, weakAction](Control&) {
      if (auto self = weakSelf.lock()) self->chooseListedAction(weakAction.lock());
    }, ControlEvent::TouchUpInside);
    buttons_.emplace_back(a, b);
    return b;
  };
  if (pair) {
    auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
    line->setBackgroundColor(Color::white(0.8, 1));
    box->addSubview(line);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      auto b = makeButton(ordered[i]);
      b->setFrame({i * width / 2, y, width / 2, 44});
      box->addSubview(b);
    }
    y += 44;
  } else {
    for (auto& a : ordered) {
      auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
      line->setBackgroundColor(Color::white(0.8, 1));
      box->addSubview(line);
      auto b = makeButton(a);
      b->setFrame({0, y, width, sheet ? 57.0 : 44.0});
      box->addSubview(b);
      y += sheet ? 57.0 : 44.0;
    }
  }
  double boxY;
  if (popover) boxY = 0;
  else if (sheet) boxY = screen.height() - 8 - y - (cancel ? 57 + 8 : 0);
  else boxY = centredTop(y);
  box->setFrame({std::floor((screen.width() - width) / 2), boxY, width, y});
  box->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                           Autoresizing::FlexibleTopMargin | Autoresizing::FlexibleBottomMargin);
  if (sheet && !popover && cancel) {
    // The sheet's cancel button stands apart below the other actions; both live in one group.
    auto group = std::make_shared<SheetGroup>(screen);
    group->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    group->setOpaque(false);
    auto cancelBox = std::make_shared<View>(Rect(box->left(), screen.height() - 8 - 57, width, 57));
    cancelBox->setBackgroundColor(Color::white());
    cancelBox->layer()->setCornerRadius(13);
    cancelBox->setClipsToBounds(true);
    auto b = makeButton(cancel);
    b->setFrame({0, 0, width, 57});
    cancelBox->addSubview(b);
    group->addSubview(box);
    group->addSubview(cancelBox);
    root->addSubview(group);
    box_ = group;
  } else {
    root->addSubview(box);
    box_ = box;
  }
  if (popover) setPreferredContentSize({320, y});
}

void ActivityViewController::choose(const std::string& activityType) {
  auto keep = sharedAs<ActivityViewController>();
  // The sheet's going reports what was chosen, not a cancel.
  chosen_ = activityType;
  if (presentingViewController()) dismiss(false);
  report(activityType);
}

void ActivityViewController::report(const std::string& activityType) {
  if (reported_) return;
  reported_ = true;
  auto completion = std::move(completion_);
  completion_ = {};
  if (completion) completion(activityType, !activityType.empty());
}

void ActivityViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  report(chosen_.value_or(""));
}

bool ActivityViewController::escapePressed() {
  if (!presentingViewController() || isBeingDismissed()) return false;
  choose("");
  return true;
}

std::string ActivityViewController::text() const {
  std::string joined;
  for (const auto& item : items_) joined += (joined.empty() ? "" : "\n\n") + item;
  return joined;
}

void ActivityViewController::loadView() {
  auto v = std::make_shared<SheetBackdrop>(Application::shared().screenBounds());
  const bool popover = modalPresentationStyle() == ModalPresentationStyle::Popover && Application::shared().isPad();
  v->setBackgroundColor(popover ? Color::white(0.97, 1) : Color::white(0, 0.4));
  std::weak_ptr<ActivityViewController> weakSheet = sharedAs<ActivityViewController>();
  // A tap beside the phone's sheet cancels it, as its cancel button does.
  if (!popover) {
    v->tappedOutside = [weakSheet] {
      if (auto self = weakSheet.lock()) self->escapePressed();
    };
  }
  setView(v);
  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::white(0.97, 1));
  box_->layer()->setCornerRadius(popover ? 0 : 13);
  box_->setClipsToBounds(true);
  v->addSubview(box_);
  auto label = [&](const std::string& shown, const Font& font, const Color& color, const std::string& id) {
    auto l = std::make_shared<Label>();
    l->setText(shown);
    l->setFont(font);
    l->setTextColor(color);
    l->setAccessibilityIdentifier(id);
    box_->addSubview(l);
    return l;
  };
  title_ = label(labels_.title, Font::boldSystemFont(13), Color::gray(), "share_title");
  title_->setTextAlignment(TextAlignment::Center);
  text_ = label(text(), Font::systemFont(15), Color::black(), "share_text");
  text_->setLineBreakMode(LineBreakMode::TruncateTail);
  line_ = std::make_shared<View>();
  line_->setBackgroundColor(Color::white(0.8, 1));
  box_->addSubview(line_);
  std::weak_ptr<ActivityViewController> weak = sharedAs<ActivityViewController>();
  auto button = [&](const std::string& title, const std::string& id, std::function<void(ActivityViewController&)> act) {
    auto b = Button::create(ButtonType::System);
    b->setTitle(title);
    b->titleLabel()->setFont(Font::systemFont(17));
    b->setAccessibilityIdentifier(id);
    b->setAccessibilityLabel(title);
    b->addTarget(nullptr, [weak, act](Control&) {
      if (auto self = weak.lock(); self && self->presentingViewController() && !self->isBeingDismissed()) act(*self);
    }, ControlEvent::TouchUpInside);
    return b;
  };
  copy_ = button(labels_.copy, "share_copy", [](ActivityViewController& self) {
    Pasteboard::general().setString(self.text());
    self.choose("copy");
  });
  box_->addSubview(copy_);
  cancel_ = button(labels_.cancel, "share_cancel", [](ActivityViewController& self) { self.choose(""); });
  if (popover) {
    box_->addSubview(cancel_);
    cancelLine_ = std::make_shared<View>();
    cancelLine_->setBackgroundColor(Color::white(0.8, 1));
    box_->addSubview(cancelLine_);
  } else {
    // The cancel button stands apart below the sheet, as an action sheet's does.
    cancelBox_ = std::make_shared<View>();
    cancelBox_->setBackgroundColor(Color::white());
    cancelBox_->layer()->setCornerRadius(13);
    cancelBox_->setClipsToBounds(true);
    cancelBox_->addSubview(cancel_);
    v->addSubview(cancelBox_);
  }
  viewDidLayoutSubviews();
}

void ActivityViewController::viewDidLayoutSubviews() {
  if (!box_) return;
  const bool popover = !cancelBox_;
  const Rect screen = view()->bounds();
  const double width = popover ? 320 : std::min(screen.width() - 16, 359.0);
  const double kButton = popover ? 44 : 57;
  double y = 14;
  title_->setFrame({16, y, width - 32, std::ceil(title_->sizeThatFits({width - 32, 1e7}).height)});
  y += title_->height() + 8;
  // A long text shows its first lines: the buttons stay on the screen. A pop-over shortened to
  // fit beside its anchor keeps its buttons too.
  const Font font = Font::systemFont(15);
  double room = popover ? 220 : std::max(font.lineHeight(), screen.height() * 0.45);
  if (popover && preferredContentSize().height > 0 && screen.height() < preferredContentSize().height) {
    room = std::min(room, screen.height() - (y + 14 + 2 * kButton));
  }
  const int lines = std::max(1, static_cast<int>(room / font.lineHeight()));
  text_->setNumberOfLines(lines);
  const double textHeight = std::ceil(text_->sizeThatFits({width - 32, 1e7}).height);
  text_->setFrame({16, y, width - 32, textHeight});
  y += textHeight + 14;
  copy_->setFrame({0, y, width, kButton});
  line_->setFrame({0, y, width, 0.5});
  y += kButton;
  if (popover) {
    cancelLine_->setFrame({0, y, width, 0.5});
    cancel_->setFrame({0, y, width, kButton});
    y += kButton;
    box_->setFrame({0, 0, width, y});
    // The natural size, once: a pop-over shortened to fit does not shrink what it asks for.
    if (preferredContentSize().height <= 0) setPreferredContentSize({width, y});
    return;
  }
  const double left = std::floor((screen.width() - width) / 2);
  cancelBox_->setFrame({left, screen.height() - 8 - kButton, width, kButton});
  cancel_->setFrame({0, 0, width, kButton});
  box_->setFrame({left, screen.height() - 8 - kButton - 8 - y, width, y});
}

}  // namespace ui
