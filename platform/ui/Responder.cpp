/*
 * Moves first-responder status between responders and passes touches up the chain. A responder
 * that wants the status makes the current one resign first, then registers with the application,
 * settles the keyboard and runs its hook. The handingOver flag links the two halves, so a
 * resignation inside a hand-over leaves the keyboard alone.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Application.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

Point Touch::locationInView(const View* view) const {
  auto w = window_.lock();
  // Without a view the answer stays in window coordinates.
  if (!view) return location_;
  return view->convertPointFrom(location_, w.get());
}

bool Responder::isFirstResponder() const {
  return Application::shared().firstResponder().get() == this;
}

namespace {
// Set while one responder hands over to another, so that the keyboard stays up.
bool handingOver = false;
}  // namespace

bool Responder::becomeFirstResponder() {
  auto& app = Application::shared();
  auto self = weak_from_this().lock();
  if (!self) return false;  // only shared responders take part
  if (app.firstResponder() == self) return true;
  if (!canBecomeFirstResponder()) return false;
  if (auto current = app.firstResponder()) {
    handingOver = true;
    const bool resigned = current->resignFirstResponder();
    handingOver = false;
    // A true result is not enough: an override may return true while the application still names
    // it as first responder.
    if (!resigned || app.firstResponder() == current) return false;
  }
  app.setFirstResponder(self);
  // The resignation left the keyboard up, so a responder without key input must take it down here.
  if (takesKeyInput()) app.keyboard().show(keyboardType());
  else app.keyboard().hide();
  didBecomeFirstResponder();
  app.keyFocus().responderChanged();
  return true;
}

bool Responder::resignFirstResponder() {
  auto& app = Application::shared();
  // Nothing to give up counts as success, and no hook runs.
  if (app.firstResponder().get() != this) return true;
  if (!canResignFirstResponder()) return false;
  app.setFirstResponder(nullptr);
  if (!handingOver) app.keyboard().hide();
  didResignFirstResponder();
  return true;
}

// An override handles a touch by not calling this; at the end of the chain the touch is dropped.
void Responder::touchesBegan(const Touch& touch) {
  if (auto next = nextResponder()) next->touchesBegan(touch);
}

void Responder::touchesMoved(const Touch& touch) {
  if (auto next = nextResponder()) next->touchesMoved(touch);
}

void Responder::touchesEnded(const Touch& touch) {
  if (auto next = nextResponder()) next->touchesEnded(touch);
}

void Responder::touchesCancelled(const Touch& touch) {
  if (auto next = nextResponder()) next->touchesCancelled(touch);
}

}  // namespace ui
