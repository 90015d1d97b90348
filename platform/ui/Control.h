#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/KeyFocus.h"
#include "platform/ui/View.h"

namespace ui {

namespace ControlEvent {
inline constexpr unsigned TouchDown = 1u << 0;
inline constexpr unsigned TouchDownRepeat = 1u << 1;
inline constexpr unsigned TouchDragInside = 1u << 2;
inline constexpr unsigned TouchDragOutside = 1u << 3;
inline constexpr unsigned TouchDragEnter = 1u << 4;
inline constexpr unsigned TouchDragExit = 1u << 5;
inline constexpr unsigned TouchUpInside = 1u << 6;
inline constexpr unsigned TouchUpOutside = 1u << 7;
inline constexpr unsigned TouchCancel = 1u << 8;
inline constexpr unsigned ValueChanged = 1u << 12;
inline constexpr unsigned PrimaryActionTriggered = 1u << 13;
inline constexpr unsigned EditingDidBegin = 1u << 16;
inline constexpr unsigned EditingChanged = 1u << 17;
inline constexpr unsigned EditingDidEnd = 1u << 18;
inline constexpr unsigned EditingDidEndOnExit = 1u << 19;
inline constexpr unsigned AllTouchEvents = 0x0FFFu;
inline constexpr unsigned AllEditingEvents = 0xF0000u;
inline constexpr unsigned AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

namespace ControlState {
inline constexpr unsigned Normal = 0;
inline constexpr unsigned Highlighted = 1;
inline constexpr unsigned Disabled = 2;
inline constexpr unsigned Selected = 4;
}  // namespace ControlState

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// A view that sends actions for control events (target–action). A touch highlights it and,
// lifted inside, sends touch-up-inside; disabled controls send nothing.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using View::View;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  // A key that presses the control while it is in front: Return for the default button,
  // Escape for the cancel button.
  std::optional<Key> keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::optional<Key> key) { keyEquivalent_ = key; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;
  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

  // An action for the events; `target` only identifies it for removeTarget (may be null).
  void addTarget(const void* target, Action action, unsigned events);
  // A member of a shared target, held weakly: `addTarget(self, &Screen::didTap, TouchUpInside)`.
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(static_cast<const void*>(target.get()),
              [weak, method](Control& c) { if (auto t = weak.lock()) ((*t).*method)(c); }, events);
  }
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(static_cast<const void*>(target.get()),
              [weak, method](Control&) { if (auto t = weak.lock()) ((*t).*method)(); }, events);
  }
  // Removes the target's actions for the events (every target when null).
  void removeTarget(const void* target, unsigned events = ControlEvent::AllEvents);
  bool hasActionsFor(unsigned events) const;
  std::size_t actionCount(unsigned events) const;
  // Sends the actions registered for any of the events, in registration order.
  virtual void sendActionsForControlEvents(unsigned events);

  // How far outside its bounds a touch still counts as inside while it is tracked.
  static constexpr double kTrackingSlop = 70;
  void touchesBegan(const Touch& touch) override;
  // Tracks a drag: highlighted while inside, drag enter/exit when crossing, drag inside/outside.
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  virtual void stateDidChange() { setNeedsLayout(); setNeedsDisplay(); }

 private:
  struct Entry {
    const void* target;
    Action action;
    unsigned events;
  };
  std::vector<Entry> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool trackingInside_ = false;
  std::optional<Key> keyEquivalent_;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
