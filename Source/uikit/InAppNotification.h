#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/uikit/NotificationView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

// The in-application banner: slides down from the top of the key window, shows an icon and a
// text of one or two lines, runs its action block on a tap and its dismiss block on a tap of the
// handle, an upward swipe or drag, or Escape, and hides itself 3 s after it was shown. Each owner keeps its own;
// one banner shows one message at a time. Main thread.
//
// A banner asked for while something covers it (an alert or a pop-up the merchant has to answer,
// a menu or pop-over open over the screens, or what its owner names: a screen over the
// dashboard) is held, not dropped: it slides in once
// the cover has gone, and its 3 s count from then. One that such a cover comes over is not left
// drawn beneath it: it slides out and waits first in line, and comes again for its whole time once
// the cover has gone. A screen presented over it that is no cover leaves it on top. Banners take
// turns: one asked for while another one is on screen or held waits in line and slides in once
// the one before has gone, so each is seen on its own; one that stays until it is answered gives
// the others their turn (it leaves when one is asked for) and comes back after them. A held
// banner arms no timer: the alert queue's going, a presented screen's going and a menu's closing
// wake it, and so does its owner asking to show it again (its own cover may have gone). On the phone a banner that stays until it is answered
// rests under the top bar, whose buttons it would otherwise keep from the merchant. A banner
// belongs to the business it was asked for: the merchant's confirming a log-out or another
// business takes it off the screen at once and out of the line (its gone block runs), so none
// slides in while the screens leave, and it never shows to another.
class InAppNotification : public NotificationViewDelegate, public std::enable_shared_from_this<InAppNotification> {
 public:
  static constexpr double kHeight = 75;
  static constexpr double kPadWidth = 360;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kAutohideDelay = 3.0;

  using Block = std::function<void()>;

  // Takes the application's key window at this moment; the banner's view is added to it.
  InAppNotification();
  ~InAppNotification() override;

  std::shared_ptr<ui::Window> window() const { return window_.lock(); }
  double height() const { return kHeight; }
  const Block& actionBlock() const { return actionBlock_; }
  void setActionBlock(Block block) { actionBlock_ = std::move(block); }
  const Block& dismissBlock() const { return dismissBlock_; }
  void setDismissBlock(Block block) { dismissBlock_ = std::move(block); }
  // On screen, or held until what covers it goes.
  bool notificationVisible() const { return notificationVisible_ || held_.has_value(); }
  bool notificationHeld() const { return held_.has_value(); }
  // What covers the banner besides alerts and pop-ups (none by default).
  void setCoverCheck(std::function<bool()> check) { coverCheck_ = std::move(check); }
  // Runs each time the banner has been put on screen (after a hold too); a new set-up clears it.
  void setShownBlock(Block block) { shownBlock_ = std::move(block); }
  // Runs once, when the banner has left the screen or was let go while held; a new set-up clears it.
  void setGoneBlock(Block block) { goneBlock_ = std::move(block); }
  // Whether the banner would be covered now.
  bool isCovered() const;
  void setNotificationVisible(bool visible) { notificationVisible_ = visible; }
  const std::shared_ptr<NotificationView>& notificationView() const { return notificationView_; }
  void setNotificationView(std::shared_ptr<NotificationView> view) { notificationView_ = std::move(view); }
  // The bottom of the top bar of the window's screens (0 without one): where a banner that stays
  // until it is answered rests on the phone.
  static double topBarBottom(const ui::Window& window);
  // 360 on the pad; elsewhere the key window's width when first asked. Setting it fixes it.
  double width();
  void setWidth(double width) { width_ = width; }

  // A new view for the text and icon, and the blocks; shows nothing.
  void setupNotificationWithTitle(const std::string& title, const std::string& imageName, Block actionBlock,
                                  Block dismissBlock);
  // Slides the prepared view in, or holds it while it is covered or another banner has its turn;
  // nothing when there is none or the banner is visible. Asked again while held, it looks
  // whether its turn has come (its owner's cover may have gone).
  void showNotificationWithAutohide(bool autohide);
  // Set up and shown with autohide, unless visible or held (then the request is dropped).
  void presentNotificationWithTitle(const std::string& title, const std::string& imageName, Block actionBlock);
  // Slides the view out; once that finished the view leaves the window and the banner is hidden.
  // A held banner is let go without showing.
  void hideNotification();

  // The view's taps: slide out, and at once the action or dismiss block.
  void didTapActionButton() override;
  void didTapDismissButton() override;

 protected:
  void slideOut();
  // On screen for the merchant: not held (a banner sent back in line takes no tap on its way out).
  bool takesTaps() const { return notificationVisible_; }

 private:
  std::shared_ptr<ui::Window> currentWindow();
  void slideIn(bool autohide);
  // On screen in the key window: sliding in, shown, or on its way out.
  bool isOnScreen() const;
  void autohideWhenUncovered(std::uint64_t showing);
  using Handler = void (InAppNotification::*)(const foundation::Notification&);
  template <std::size_t N>
  void listen(bool& listening, const std::array<const char*, N>& names, Handler handler);
  template <std::size_t N>
  void stopListening(bool& listening, const std::array<const char*, N>& names);
  // While it is on screen or held: the end of its business's notices withdraws it.
  void watchBusiness();
  void stopWatchingBusiness();
  void businessDidEnd(const foundation::Notification&);
  // Off the screen at once (no slide over the next business's screens) and out of the line.
  void withdraw();
  // Slides the view out (it takes no touch meanwhile); `gone` runs once that has finished.
  void animateOut(std::function<void(InAppNotification*, NotificationView&)> gone);
  // Hears what may have uncovered banners (an alert or pop-up gone, a presented screen gone)
  // while it is held.
  void watchCover();
  void stopWatchingCover();
  void coverMayHaveGone(const foundation::Notification&);
  // While it is on screen: an alert, pop-up or screen put up over it sends it back in line.
  void watchCoverComing();
  void stopWatchingCoverComing();
  void coverMayHaveCome(const foundation::Notification&);
  // Leaves the screen and waits in line again: first (a cover came over it: drawn beneath it, it
  // would be neither seen nor reachable, and it comes again for its whole time once uncovered),
  // or in its place (one that stays until it is answered gives another its turn).
  void goBackInLine(bool first);
  // Takes its place in line: those that stay until they are answered wait behind the others.
  void enterLine();
  // Slides in the first held banner that nothing covers, unless a banner is on screen.
  static void showNextInLine();
  std::function<bool()> coverCheck_;
  Block shownBlock_;
  Block goneBlock_;
  void runGoneBlock();
  // While held: whether it hides itself once shown.
  std::optional<bool> held_;
  bool watching_ = false;
  bool watchingComing_ = false;
  bool watchingBusiness_ = false;
  // Sliding out for good (hidden, tapped): no longer sent back in line.
  bool leaving_ = false;
  // Whether the showing on screen hides itself.
  bool autohides_ = true;
  // Where the view rests on screen: 0, or under the phone's top bar for one that stays.
  double restingTop_ = 0;
  // Counts the showings: an autohide belongs to the showing that asked for it.
  std::uint64_t showing_ = 0;
  std::weak_ptr<ui::Window> window_;
  Block actionBlock_;
  Block dismissBlock_;
  bool notificationVisible_ = false;
  std::shared_ptr<NotificationView> notificationView_;
  std::optional<double> width_;
};

// The older screens' name of the banner.
using MTInAppNotification = InAppNotification;
