#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a person does in the window, given on the command line (--step) so a script can reach a
// screen the way a person would: tap what shows a text, type, press return, choose an alert's
// action, wait.
struct UIStep {
  enum class Kind { Tap, MaybeTap, Scroll, See, Type, Return, Alert, Wait };
  Kind kind = Kind::Wait;
  std::string text;
  double seconds = 0;

  // "tap:TEXT", "maybe:TEXT" (taps TEXT if it shows within a few seconds, else goes on; from then on
  // TEXT is tapped whenever it shows: a pop-up that comes late is dismissed all the same),
  // "scroll:TEXT" (scrolls the topmost list down until TEXT shows), "see:TEXT" (waits until TEXT
  // shows), "type:TEXT", "return", "alert:TITLE", "wait:SECONDS"; nothing and an error text
  // otherwise. A view shows TEXT when its identifier, accessibility label, button title or segment
  // title is TEXT, or a label's text is: its whole text, each line break read as a space, or one of
  // its lines (spaces around them do not count).
  static std::optional<UIStep> parse(const std::string& given, std::string& error);
  std::string describe() const;
};

// Runs steps one after another on the main run loop. A step waits for what it names to show
// (screens load from the network) and gives up after `patience` seconds in which no request was
// in flight: a loaded machine's slow answers do not count against it. Each step after the first
// starts `pause` seconds after the one before, so animations have ended. The texts of the
// `maybe:` steps done so far are tapped whenever they show, before a step and after the last one.
class UIStepRunner {
 public:
  using Completion = std::function<void(bool ok, const std::string& failure)>;

  UIStepRunner(std::vector<UIStep> steps, double pause = 0.8, double patience = 15);
  void start(Completion completion);

  // Whether a pop-up of a `maybe:` step done so far shows now: the runner dismisses it at its next
  // look, so the screen is not as the steps leave it yet.
  bool showsPopUpToDismiss() const;

  // Taps the topmost visible view of the key window that shows `text` (as above); false when none
  // does.
  static bool tapText(const std::string& text);
  // Scrolls the topmost scroll view that can still move down a little further; true once
  // `text` shows.
  static bool scrollToText(const std::string& text);

 private:
  void runStep(std::size_t index, double waited);
  // Taps a pop-up of an earlier `maybe:` step that shows now; true when it did.
  bool dismissPopUp();
  // After the last step: keeps dismissing such pop-ups until the run ends.
  void keepDismissing();

  std::vector<UIStep> steps_;
  double pause_;
  double patience_;
  Completion completion_;
  std::vector<std::string> popUps_;
  // Runs `work` after `seconds` of the loop's clock while the runner still exists.
  void later(double seconds, std::function<void()> work);
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
