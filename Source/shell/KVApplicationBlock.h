#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Alert;

// Posted once lift() has taken a block down and its alert has gone (main thread).
inline constexpr char KVApplicationBlockDidLiftNotification[] = "KVApplicationBlockDidLiftNotification";

// The one place that knows whether a block holds the application: the required update (the back
// end has retired this version) or the country block. A block is up while its alert is presented
// or waits for its turn. Every way a screen can come (a link, a tapped notice, a push, the menu,
// the floating button, a key) asks holds() first, and opens nothing and sends nothing while a
// block is up. Main thread.
class KVApplicationBlock {
 public:
  enum class Kind { requiredUpdate, country };

  // Puts the block's alert up at once over everything, a pop-up or an alert that is up included
  // (first in line only while a screen is on its way out or another block is up); while one of
  // the same kind is up already, that one stays and this one is not shown. True when a block of
  // that kind is up afterwards.
  static bool show(Kind kind, const std::shared_ptr<Alert>& alert);
  // The block that is up, if any.
  static std::optional<Kind> current();
  static bool isUp() { return current().has_value(); }
  // Why nothing opens while it is up, as a later start and the log say it ("this version can no
  // longer be used"); none while no block is up.
  static std::optional<std::string> reason();
  // True while a block is up, with a log line saying that `what` was not opened and why: the
  // caller then opens nothing and sends nothing.
  static bool holds(std::string_view what);

  // Takes the block of that kind down (its alert dismissed, or no longer waiting for its turn),
  // when the reason for it has gone (a status answer names no newer forced version; the country
  // block's decision for the login of now goes with it). Posts
  // KVApplicationBlockDidLiftNotification when one was up. True when one was up.
  static bool lift(Kind kind);

  // Forgets the blocks, the country block's decision for the login of now too (tests).
  static void reset();
};
