#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Geometry.h"

struct SDL_Rect;
struct SDL_Window;

namespace ui {

class Image;
class TouchRouter;
class Window;

struct WindowHostOptions {
  // Screen pixels per point; by default from the display's density (MC_WINDOW_SCALE overrides).
  std::optional<double> scale;
  std::string title = "Merchant Companion";
};

// Shows the application's windows on the desktop with SDL2: one desktop window per shown
// `ui::Window`, sized to the idiom's screen (scaled for dense displays; resizing the desktop window
// scales the picture), drawn by the Cairo renderer and uploaded as a texture only when something
// changed or an animation moves. Pointer input becomes touches and gestures (TouchRouter), the
// wheel scrolls, keys and text input reach the first responder, the on-screen keyboard shows as a
// panel of its height. F2 switches the idiom, F3 rotates, Ctrl+W or Ctrl+Q closes.
// The display connection is a source of the main run loop, so one wait covers input, sockets,
// timers and work posted from other threads. Main thread only.
class WindowHost {
 public:
  // Whether a display is configured for this process (X11, Wayland, or a driver named by
  // SDL_VIDEODRIVER).
  static bool displayAvailable();
  // Opens the display; an error text when it cannot be used.
  static foundation::Result<std::unique_ptr<WindowHost>> open(WindowHostOptions options = {});
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // One pass: desktop windows follow the shown windows, pending input is handled and the
  // windows whose content changed are drawn. The run loop calls it after each of its passes.
  void pass();
  // The main run loop with this host, until RunLoop::stop().
  void run();

  // What closing a window (or Ctrl+W / Ctrl+Q) does. By default the application goes to the
  // background and the run loop stops.
  void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  void requestClose();
  // Called after each frame presented.
  void setFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }

  // What the desktop window of `window` shows now, read back from it (none when not shown).
  std::shared_ptr<Image> capture(const Window& window);
  // The desktop window's SDL id (0 when not shown), for tests and benchmarks that push events.
  std::uint32_t desktopWindowId(const Window& window) const;
  // The pixels per point the window is drawn at.
  double drawingScale(const Window& window) const;
  std::uint64_t framesPresented() const { return frames_; }
  // Marks every window to be drawn again on the next pass.
  void invalidate();

  // The phone upright, the tablet on its side, as the window first shows them (call after the
  // idiom changed before launch).
  void useIdiomOrientation();
  // The keys' actions, also for tests.
  void toggleIdiom();
  void rotate();

 private:
  struct Desktop;
  explicit WindowHost(WindowHostOptions options);
  void sync();
  // The desktop window's pixels for a screen of `points` at the chosen scale, scaled down
  // (keeping its proportions) to the usable area of the display, less the window manager's frame
  // of `sdl` when known, so that the whole screen shows.
  void fitToDisplay(::SDL_Window* sdl, int displayIndex, Size points, int& width, int& height) const;
  void handleEvents();
  void handle(const void* event);
  void draw(Desktop& d, bool force);
  void present(Desktop& d, bool full, const std::vector<::SDL_Rect>& changed);
  void verifyFrame(Desktop& d, Window& window, double scale);
  Desktop* desktopFor(std::uint32_t sdlId);
  void keyDown(const void* event);
  void enterBackground();
  void enterForeground();

  WindowHostOptions options_;
  double scale_ = 1;
  std::vector<std::unique_ptr<Desktop>> desktops_;
  std::unique_ptr<TouchRouter> router_;
  std::function<void()> closeHandler_;
  std::function<void()> frameObserver_;
  std::uint64_t displaySource_ = 0;
  bool haveDisplaySource_ = false;
  bool needsPolling_ = false;
  std::uint64_t frames_ = 0;
  bool closing_ = false;
  bool swallowSpace_ = false;
  bool animatedLastPass_ = false;
  bool presentThroughSurface_ = true;
  bool checkDamage_ = false;    // MC_WINDOW_CHECK_DAMAGE: each kept picture compared with a new one
  // MC_FRAME_LOG: one line per frame (milliseconds, rectangles, pixels, moved, main-thread CPU ms,
  // CLOCK_MONOTONIC milliseconds at its end)
  std::FILE* frameLog_ = nullptr;
  // MC_INPUT_LOG: one line per input (wheel notch, key, button) with the time from the display
  // server's time stamp of the event to the end of presenting the frame of the pass that handled
  // it, and where that time went (see bench/window/input_latency.sh).
  struct PendingInput {
    char kind = 0;
    std::uint32_t serverTime = 0;  // the display server's milliseconds
  };
  void logInputs(double handleStart, double handleEnd, bool presented);
  std::FILE* inputLog_ = nullptr;
  std::vector<PendingInput> inputs_;
  double layoutMillis_ = 0;  // the window's layout in the last draw
};

}  // namespace ui
