#include "app/UISteps.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kRetryInterval = 0.2;
constexpr double kMaybePatience = 4;
// What shows by itself (a banner after a push) may take its time.
constexpr double kSeePatience = 30;

// Texts compare without the spaces around them, as a person reads them.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// A text shows `wanted` when one of its lines is `wanted`, or the whole of it is, read as a person
// reads it across its lines: each line break one space (a banner's two lines are one sentence).
bool readsAs(const std::string& text, const std::string& wanted) {
  if (trimmed(text) == wanted) return true;
  std::string whole;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const std::string line = trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (line == wanted) return true;
    if (!line.empty()) whole += (whole.empty() ? "" : " ") + line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return whole == wanted;
}

// Where `view` shows `text`, in the view's own coordinates: the whole view, or one segment of a
// segmented control.
std::optional<ui::Rect> showsAt(const ui::View& view, const std::string& text) {
  if (view.accessibilityIdentifier() == text || view.accessibilityLabel() == text) return view.bounds();
  if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
    if (readsAs(label->text(), text)) return view.bounds();
  } else if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
    if (trimmed(button->currentTitle().value_or("")) == text) return view.bounds();
  } else if (const auto* segments = dynamic_cast<const ui::SegmentedControl*>(&view)) {
    for (int i = 0; i < segments->numberOfSegments(); ++i) {
      if (trimmed(segments->titleForSegment(i)) == text) return segments->segmentRect(i);
    }
  }
  return std::nullopt;
}

// The window's child that holds `view`: the screen, presentation or overlay it is part of.
std::shared_ptr<ui::View> layerOf(const std::shared_ptr<ui::Window>& window, std::shared_ptr<ui::View> view) {
  while (view) {
    auto parent = view->superview();
    if (parent == window) return view;
    view = parent;
  }
  return nullptr;
}

// Depth first in drawing order, so the last match is the one drawn on top. A text under another
// screen or overlay does not count: a tap at its place must land in the same one.
void collect(const std::shared_ptr<ui::Window>& window, const std::shared_ptr<ui::View>& view, const std::string& text,
             std::optional<ui::Point>& found) {
  if (view->isHidden() || view->alpha() <= 0.01) return;
  if (const auto area = showsAt(*view, text)) {
    const ui::Rect frame = view->convertRectTo(*area, nullptr);
    const ui::Point centre{frame.midX(), frame.midY()};
    if (window->bounds().contains(centre)) {
      const auto hit = window->hitTest(centre);
      if (!hit || layerOf(window, hit) == layerOf(window, view)) found = centre;
    }
  }
  for (const auto& child : view->subviews()) collect(window, child, text, found);
}

}  // namespace

std::optional<UIStep> UIStep::parse(const std::string& given, std::string& error) {
  UIStep step;
  const auto colon = given.find(':');
  const std::string verb = given.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : given.substr(colon + 1);
  if (verb == "return" && colon == std::string::npos) {
    step.kind = Kind::Return;
    return step;
  }
  if (colon == std::string::npos || rest.empty()) {
    error = "a step is tap:TEXT, maybe:TEXT, scroll:TEXT, see:TEXT, type:TEXT, return, alert:TITLE or wait:SECONDS, not \"" + given + "\"";
    return std::nullopt;
  }
  if (verb == "tap") {
    step.kind = Kind::Tap;
  } else if (verb == "type") {
    step.kind = Kind::Type;
  } else if (verb == "alert") {
    step.kind = Kind::Alert;
  } else if (verb == "maybe") {
    step.kind = Kind::MaybeTap;
  } else if (verb == "scroll") {
    step.kind = Kind::Scroll;
  } else if (verb == "see") {
    step.kind = Kind::See;
  } else if (verb == "wait") {
    step.kind = Kind::Wait;
    char* end = nullptr;
    step.seconds = std::strtod(rest.c_str(), &end);
    if (!end || *end != '\0' || step.seconds < 0 || step.seconds > 600) {
      error = "wait: needs a number of seconds from 0 to 600";
      return std::nullopt;
    }
    return step;
  } else {
    error = "a step is tap:TEXT, maybe:TEXT, scroll:TEXT, see:TEXT, type:TEXT, return, alert:TITLE or wait:SECONDS, not \"" + given + "\"";
    return std::nullopt;
  }
  // Spaces around a text to find do not count, as around the texts on screen; typed text is
  // typed as given.
  step.text = step.kind == Kind::Type ? rest : trimmed(rest);
  if (step.text.empty()) {
    error = "a step's text is empty: \"" + given + "\"";
    return std::nullopt;
  }
  return step;
}

std::string UIStep::describe() const {
  switch (kind) {
    case Kind::Tap: return "tap:" + text;
    case Kind::Type: return "type:" + text;
    case Kind::Return: return "return";
    case Kind::Alert: return "alert:" + text;
    case Kind::MaybeTap: return "maybe:" + text;
    case Kind::Scroll: return "scroll:" + text;
    case Kind::See: return "see:" + text;
    case Kind::Wait: return "wait:" + std::to_string(seconds);
  }
  return {};
}

UIStepRunner::UIStepRunner(std::vector<UIStep> steps, double pause, double patience)
    : steps_(std::move(steps)), pause_(pause), patience_(patience) {}

void UIStepRunner::later(double seconds, std::function<void()> work) {
  // The runner may be gone by then (the run ended, a test let it go): its work is not done.
  std::weak_ptr<char> alive = alive_;
  foundation::RunLoop::main().postAfter(seconds, [alive, work = std::move(work)] {
    if (!alive.expired()) work();
  });
}

void UIStepRunner::start(Completion completion) {
  completion_ = std::move(completion);
  later(pause_, [this] { runStep(0, 0); });
}

namespace {

std::optional<ui::Point> locate(const std::shared_ptr<ui::Window>& window, const std::string& text) {
  if (!window) return std::nullopt;
  window->layoutIfNeeded();
  std::optional<ui::Point> found;
  collect(window, window, text, found);
  return found;
}

// The scroll view drawn on top that can still move down.
void lastScrollable(const std::shared_ptr<ui::View>& view, std::shared_ptr<ui::ScrollView>& found) {
  if (view->isHidden() || view->alpha() <= 0.01) return;
  if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view)) {
    if (scroll->contentOffset().y < scroll->maximumContentOffset().y) found = scroll;
  }
  for (const auto& child : view->subviews()) lastScrollable(child, found);
}

}  // namespace

bool UIStepRunner::tapText(const std::string& text) {
  auto window = ui::Application::shared().keyWindow();
  const auto found = locate(window, text);
  return found && ui::Interaction::tapAt(*found, window);
}

bool UIStepRunner::scrollToText(const std::string& text) {
  auto window = ui::Application::shared().keyWindow();
  if (!window) return false;
  if (locate(window, text)) return true;
  std::shared_ptr<ui::ScrollView> scroll;
  lastScrollable(window, scroll);
  if (!scroll) return false;
  const ui::Point offset = scroll->contentOffset();
  const double next = std::min(scroll->maximumContentOffset().y, offset.y + scroll->bounds().height() * 0.6);
  scroll->setContentOffset({offset.x, next});
  return locate(window, text).has_value();
}

bool UIStepRunner::dismissPopUp() {
  for (const auto& text : popUps_) {
    if (tapText(text)) return true;
  }
  return false;
}

bool UIStepRunner::showsPopUpToDismiss() const {
  const auto window = ui::Application::shared().keyWindow();
  for (const auto& text : popUps_) {
    if (locate(window, text)) return true;
  }
  return false;
}

void UIStepRunner::keepDismissing() {
  // Nothing to look out for: the loop is not woken for it.
  if (popUps_.empty()) return;
  dismissPopUp();
  later(kRetryInterval, [this] { keepDismissing(); });
}

void UIStepRunner::runStep(std::size_t index, double waited) {
  // A pop-up that came late covers the screen: dismissed first, as a person would, and the
  // step tried again once it has gone.
  if (dismissPopUp()) {
    later(pause_, [this, index, waited] { runStep(index, waited); });
    return;
  }
  if (index >= steps_.size()) {
    keepDismissing();
    if (completion_) completion_(true, {});
    return;
  }
  const UIStep& step = steps_[index];
  if (step.kind == UIStep::Kind::MaybeTap &&
      std::find(popUps_.begin(), popUps_.end(), step.text) == popUps_.end()) {
    popUps_.push_back(step.text);
  }
  auto next = [this, index](double after) {
    later(after, [this, index] { runStep(index + 1, 0); });
  };
  bool done = false;
  switch (step.kind) {
    case UIStep::Kind::Wait:
      next(step.seconds);
      return;
    case UIStep::Kind::Tap:
    case UIStep::Kind::MaybeTap: done = tapText(step.text); break;
    case UIStep::Kind::Scroll: done = scrollToText(step.text); break;
    case UIStep::Kind::See: done = locate(ui::Application::shared().keyWindow(), step.text).has_value(); break;
    case UIStep::Kind::Type: done = ui::Interaction::type(step.text); break;
    case UIStep::Kind::Return: done = ui::Interaction::pressReturn(); break;
    case UIStep::Kind::Alert: done = ui::Interaction::chooseAlertAction(step.text); break;
  }
  if (done) {
    next(pause_);
    return;
  }
  // Only time without an answer to come counts: an answer that is slow to come (a loaded
  // machine) is waited for. A push stream's poll, always open, is no answer to wait for.
  const double counted = net::DataTask::awaitedTaskCount() == 0 ? waited + kRetryInterval : waited;
  // Something that may come up (a message, a permission prompt) is waited for a shorter while;
  // if it comes later, it is dismissed then.
  if (step.kind == UIStep::Kind::MaybeTap && counted > kMaybePatience) {
    next(0);
    return;
  }
  const double patience = step.kind == UIStep::Kind::See ? std::max(patience_, kSeePatience) : patience_;
  if (counted <= patience) {
    later(kRetryInterval, [this, index, counted] { runStep(index, counted); });
    return;
  }
  const std::string why = step.kind == UIStep::Kind::Tap || step.kind == UIStep::Kind::Scroll ||
                                  step.kind == UIStep::Kind::See
                              ? "nothing on screen shows \"" + step.text + "\""
                          : step.kind == UIStep::Kind::Alert ? "no alert offers \"" + step.text + "\""
                                                             : "no field takes the keyboard";
  if (completion_) completion_(false, "step " + std::to_string(index + 1) + " (" + step.describe() + "): " + why);
}
