#include "platform/ui/WindowHost.h"

#include <SDL.h>
#include <cairo.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DamageTracker.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayChange.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SdlLibrary.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace detail {
int displayConnectionFd(SDL_Window* window);
// 'w' (wheel notch), 'd' / 'u' (first button down / up), 'k' (key) for the display server's
// input events that SDL hands on as system events, with the server's time stamp; else 0.
char inputOfSystemEvent(const SDL_Event& event, std::uint32_t& serverTime);
}

namespace {

constexpr double kFrameInterval = 1.0 / 60;
constexpr double kWheelStep = 40;  // points of content per wheel notch
const Color kLetterbox{0.15, 0.15, 0.16, 1};
const Color kKeyboardPanel{0.82, 0.84, 0.86, 1};

// The main thread's CPU time: a frame's own work, apart from waiting for the display server.
double threadCpuMillis() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CLOCK_MONOTONIC in milliseconds: the clock the X server's time stamps count (in whole
// milliseconds, 32 bits).
double monotonicMillis() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds from a server time stamp to `now` (monotonicMillis()), across the stamp's wrap.
double millisSinceServerTime(std::uint32_t serverTime, double now) {
  const double whole = std::floor(now);
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  return static_cast<double>(static_cast<std::int32_t>(low - serverTime)) + (now - whole);
}

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The on-screen keyboard, drawn with the keys of its type. Typing itself comes from the
// desktop's keyboard; the panel shows what a merchant's device would offer and takes its room.
struct KeyRow {
  std::vector<std::string> keys;
  bool functionEnds = false;  // a wide grey key at each end (shift and delete)
};

std::vector<KeyRow> keyboardRows(KeyboardType type) {
  switch (type) {
    case KeyboardType::NumberPad:
    case KeyboardType::PhonePad:
      return {{{"1", "2", "3"}}, {{"4", "5", "6"}}, {{"7", "8", "9"}}, {{"", "0", "\u232b"}}};
    case KeyboardType::DecimalPad:
      return {{{"1", "2", "3"}}, {{"4", "5", "6"}}, {{"7", "8", "9"}}, {{".", "0", "\u232b"}}};
    case KeyboardType::NumbersAndPunctuation:
      return {{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}},
              {{"-", "/", ":", ";", "(", ")", "$", "&", "@"}},
              {{".", ",", "?", "!", "'"}, true},
              {{"ABC", "space", "return"}}};
    case KeyboardType::EmailAddress:
      return {{{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}},
              {{"a", "s", "d", "f", "g", "h", "j", "k", "l"}},
              {{"z", "x", "c", "v", "b", "n", "m"}, true},
              {{"123", "@", "space", ".", "return"}}};
    case KeyboardType::URL:
      return {{{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}},
              {{"a", "s", "d", "f", "g", "h", "j", "k", "l"}},
              {{"z", "x", "c", "v", "b", "n", "m"}, true},
              {{"123", "/", ".com", "return"}}};
    default:
      return {{{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}},
              {{"a", "s", "d", "f", "g", "h", "j", "k", "l"}},
              {{"z", "x", "c", "v", "b", "n", "m"}, true},
              {{"123", "space", "return"}}};
  }
}

void drawKeyboardPanel(cairo_t* cr, const Rect& frame, KeyboardType type) {
  GraphicsContext ctx(cr);
  ctx.fillRect(frame, kKeyboardPanel);
  ctx.strokeLine({frame.minX(), frame.minY()}, {frame.maxX(), frame.minY()}, 0.5, Color::white(0.6, 1));
  const auto rows = keyboardRows(type);
  const double gap = 6;
  const double rowHeight = (frame.height() - gap * (static_cast<double>(rows.size()) + 1)) / static_cast<double>(rows.size());
  const Color keyColor = Color::white();
  const Color functionColor = Color::white(0.7, 1);
  const Color labelColor = Color::white(0.1, 1);
  const Font letterFont = Font::systemFont(std::min(24.0, rowHeight * 0.45));
  const Font wordFont = Font::systemFont(std::min(16.0, rowHeight * 0.32));
  auto drawKey = [&](const Rect& key, const std::string& label, bool function) {
    if (label.empty()) return;  // a gap in a pad
    ctx.fillRoundedRect(key, 5, function ? functionColor : keyColor);
    const bool word = label.size() > 1 && label != "\u232b";
    ctx.drawText(AttributedString(label == "space" ? std::string() : label), word ? wordFont : letterFont, labelColor,
                 key, TextAlignment::Center, 1, LineBreakMode::TruncateTail);
  };
  const bool pad = rows.front().keys.size() == 3;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const double y = frame.minY() + gap + static_cast<double>(r) * (rowHeight + gap);
    const std::size_t n = row.keys.size();
    if (pad) {
      const double keyWidth = (frame.width() - gap * 4) / 3;
      for (std::size_t k = 0; k < n; ++k) {
        drawKey({frame.minX() + gap + static_cast<double>(k) * (keyWidth + gap), y, keyWidth, rowHeight}, row.keys[k],
                row.keys[k] == "\u232b");
      }
      continue;
    }
    const double keyWidth = (frame.width() - gap * 11) / 10;
    if (r + 1 == rows.size()) {
      // The bottom row: function keys of a fixed share, the space bar takes the rest.
      const double side = frame.width() * 0.16;
      double fixed = 0;
      for (const auto& k : row.keys) fixed += k == "space" ? 0 : (k.size() > 1 ? side : keyWidth);
      const double space = frame.width() - fixed - gap * (static_cast<double>(n) + 1);
      double x = frame.minX() + gap;
      for (const auto& k : row.keys) {
        const double w = k == "space" ? space : (k.size() > 1 ? side : keyWidth);
        drawKey({x, y, w, rowHeight}, k, k.size() > 1 && k != "space");
        x += w + gap;
      }
      continue;
    }
    const double width = static_cast<double>(n) * keyWidth + static_cast<double>(n - 1) * gap;
    const double left = frame.minX() + (frame.width() - width) / 2;
    for (std::size_t k = 0; k < n; ++k) {
      drawKey({left + static_cast<double>(k) * (keyWidth + gap), y, keyWidth, rowHeight}, row.keys[k], false);
    }
    if (row.functionEnds) {
      const double side = left - frame.minX() - 2 * gap;
      if (side > 8) {
        drawKey({frame.minX() + gap, y, side, rowHeight}, "\u21e7", true);
        drawKey({left + width + gap, y, side, rowHeight}, "\u232b", true);
      }
    }
  }
}

}  // namespace

struct WindowHost::Desktop {
  std::weak_ptr<Window> window;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;  // when frames go through a texture
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  // The picture as last drawn, kept: a frame redraws only what changed in it. Where the desktop
  // window's surface can hold it, it is drawn in that surface's own pixels (`frameIn`).
  cairo_surface_t* frame = nullptr;
  unsigned char* frameIn = nullptr;
  DamageTracker damage;
  SDL_Surface* shownSurface = nullptr;  // the desktop window's surface the last frame went to
  std::uint64_t drawnGeneration = ~std::uint64_t{0};
  double drawnKeyboard = -1;
  Size points;       // the window's size when its desktop window was last sized
  double scale = 1;  // pixels per point of the last frame
  SDL_Rect placed{0, 0, 0, 0};
  bool dirty = true;

  ~Desktop() {
    if (frame) cairo_surface_destroy(frame);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdl) SDL_DestroyWindow(sdl);
  }
  // Window coordinates of the desktop window (SDL's) to points of the ui::Window.
  void outputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer) SDL_GetRendererOutputSize(renderer, &w, &h);
    else SDL_GetWindowSizeInPixels(sdl, &w, &h);
  }
  Point toPoints(int x, int y) const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    outputSize(pw, ph);
    const double px = w > 0 ? double(pw) / w : 1, py = h > 0 ? double(ph) / h : 1;
    return {(x * px - placed.x) / scale, (y * py - placed.y) / scale};
  }
};

bool WindowHost::displayAvailable() {
  return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

foundation::Result<std::unique_ptr<WindowHost>> WindowHost::open(WindowHostOptions options) {
  if (!displayAvailable()) return foundation::Error{"no display (DISPLAY is not set)"};
  if (auto sdl = SdlLibrary::load(); !sdl.ok()) return sdl.error();
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A touch screen's finger arrives as the mouse, so it drives the same touches.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return foundation::Error{std::string("the display cannot be opened: ") + SDL_GetError()};
  // With the display named in the environment unreachable, SDL falls back to a driver that shows
  // nothing: that is no window. (A driver asked for by name is taken as asked.)
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (!envSet("SDL_VIDEODRIVER") && name != "x11" && name != "wayland") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string named;
    if (envSet("DISPLAY")) named = std::string("the X display \"") + std::getenv("DISPLAY") + "\"";
    if (envSet("WAYLAND_DISPLAY")) {
      named += (named.empty() ? "" : " nor ") + std::string("the Wayland display \"") + std::getenv("WAYLAND_DISPLAY") + "\"";
    }
    return foundation::Error{"the display cannot be opened: " + named + " does not answer"};
  }
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(options)));
}

WindowHost::WindowHost(WindowHostOptions options) : options_(std::move(options)) {
  router_ = std::make_unique<TouchRouter>();
  if (options_.scale) {
    scale_ = *options_.scale;
  } else if (const char* s = std::getenv("MC_WINDOW_SCALE"); s && *s) {
    scale_ = std::clamp(std::atof(s), 0.5, 4.0);
  } else {
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi > 0) {
      // Whole and half steps over the desktop's 96 dpi.
      scale_ = std::clamp(std::round(dpi / 96.0 * 2) / 2, 1.0, 3.0);
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  // Without a descriptor to wait on, only a driver that takes no outside input may skip polling.
  needsPolling_ = name != "x11" && name != "offscreen" && name != "dummy";
  // Frames reach the display through the desktop window's own surface (only the changed
  // rectangles are sent) unless MC_WINDOW_PRESENT=texture asks for a renderer's texture.
  if (const char* p = std::getenv("MC_WINDOW_PRESENT"); p && (std::string(p) == "texture" || std::string(p) == "gl")) {
    presentThroughSurface_ = false;
  } else {
    // SDL would back the window's surface with a GL texture on X11, which without a GPU is
    // Mesa's software rasteriser on this thread; the X server's own shared-memory images are
    // several times faster (SDL_FRAMEBUFFER_ACCELERATION in the environment still decides).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  checkDamage_ = envSet("MC_WINDOW_CHECK_DAMAGE");
  if (const char* log = std::getenv("MC_FRAME_LOG"); log && *log) frameLog_ = std::fopen(log, "a");
  if (const char* log = std::getenv("MC_INPUT_LOG"); log && *log) {
    inputLog_ = std::fopen(log, "a");
    // The X events themselves, for their time stamps.
    if (inputLog_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  useIdiomOrientation();
  SDL_StartTextInput();
  // What the application copies reaches the desktop's clipboard while the window shows.
  Pasteboard::general().setSystemWriter([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
}

void WindowHost::useIdiomOrientation() {
  auto& app = Application::shared();
  const bool portrait = app.statusBarOrientation() == InterfaceOrientation::Portrait ||
                        app.statusBarOrientation() == InterfaceOrientation::PortraitUpsideDown;
  if (app.isPad() && portrait) app.rotate(InterfaceOrientation::LandscapeRight, 0);
  if (!app.isPad() && !portrait) app.rotate(InterfaceOrientation::Portrait, 0);
}

WindowHost::~WindowHost() {
  Pasteboard::general().setSystemWriter({});
  router_->cancelled();
  router_->endWheelScroll();
  if (haveDisplaySource_) foundation::RunLoop::main().removeEventSource(displaySource_);
  desktops_.clear();
  if (frameLog_) std::fclose(frameLog_);
  if (inputLog_) std::fclose(inputLog_);
  SDL_StopTextInput();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last user of SDL lets it go entirely (its D-Bus connection for input methods too).
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void WindowHost::run() {
  foundation::RunLoop::main().run([this] { pass(); });
}

WindowHost::Desktop* WindowHost::desktopFor(std::uint32_t sdlId) {
  for (auto& d : desktops_) {
    if (d->sdl && SDL_GetWindowID(d->sdl) == sdlId) return d.get();
  }
  return nullptr;
}

std::uint32_t WindowHost::desktopWindowId(const Window& window) const {
  for (const auto& d : desktops_) {
    if (d->window.lock().get() == &window) return SDL_GetWindowID(d->sdl);
  }
  return 0;
}

double WindowHost::drawingScale(const Window& window) const {
  for (const auto& d : desktops_) {
    if (d->window.lock().get() == &window) return d->scale;
  }
  return scale_;
}

void WindowHost::fitToDisplay(SDL_Window* sdl, int displayIndex, Size points, int& width, int& height) const {
  width = static_cast<int>(std::lround(points.width * scale_));
  height = static_cast<int>(std::lround(points.height * scale_));
  // Offscreen there is no screen to fit: its made-up display would only shrink the picture.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "offscreen") return;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  // The window manager's frame comes on top of the window's own size, when it is known.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (sdl && SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const int room = std::max(1, usable.h - top - bottom);
  usable.w = std::max(1, usable.w - left - right);
  if (width <= usable.w && height <= room) return;
  // The whole screen, smaller: the picture is drawn to fit the window at whatever size it gets.
  const double fit = std::min(double(usable.w) / width, double(room) / height);
  const int fittedWidth = std::max(1, static_cast<int>(std::floor(width * fit)));
  const int fittedHeight = std::max(1, static_cast<int>(std::floor(height * fit)));
  foundation::Log::info("window: " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels do not fit the display's usable " + std::to_string(usable.w) + "x" +
                        std::to_string(usable.h) + "; drawn at " + std::to_string(fittedWidth) + "x" +
                        std::to_string(fittedHeight) + " (" + std::to_string(static_cast<int>(std::lround(fit * 100))) +
                        "%)");
  width = fittedWidth;
  height = fittedHeight;
}

void WindowHost::invalidate() {
  for (auto& d : desktops_) d->dirty = true;
}

void WindowHost::sync() {
  auto& app = Application::shared();
  // Desktop windows of windows that went away or were hidden close.
  std::erase_if(desktops_, [](const std::unique_ptr<Desktop>& d) {
    auto w = d->window.lock();
    return !w || w->isHidden();
  });
  for (const auto& w : app.windows()) {
    if (w->isHidden()) continue;
    const bool known = std::any_of(desktops_.begin(), desktops_.end(),
                                   [&](const std::unique_ptr<Desktop>& d) { return d->window.lock() == w; });
    if (known) continue;
    auto d = std::make_unique<Desktop>();
    d->window = w;
    d->points = w->bounds().size;
    int width = 0, height = 0;
    fitToDisplay(nullptr, 0, d->points, width, height);
    d->sdl = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d->sdl) {
      foundation::Log::error(std::string("window: a desktop window could not be made: ") + SDL_GetError());
      continue;
    }
    // Smaller than half the screen's points the picture stops being readable.
    SDL_SetWindowMinimumSize(d->sdl, std::max(1, width / 2), std::max(1, height / 2));
    if (!presentThroughSurface_) {
      d->renderer = SDL_CreateRenderer(d->sdl, -1, SDL_RENDERER_PRESENTVSYNC);
      if (!d->renderer) d->renderer = SDL_CreateRenderer(d->sdl, -1, SDL_RENDERER_SOFTWARE);
      if (!d->renderer) {
        foundation::Log::error(std::string("window: no renderer for the desktop window: ") + SDL_GetError());
        continue;
      }
    }
    if (!haveDisplaySource_) {
      const int fd = detail::displayConnectionFd(d->sdl);
      if (fd >= 0) {
        // Input wakes the loop's wait; the pass after it reads the events.
        displaySource_ = foundation::RunLoop::main().addEventSource(fd, POLLIN, [](short) {});
        haveDisplaySource_ = true;
        needsPolling_ = false;
      }
    }
    desktops_.push_back(std::move(d));
  }
}

void WindowHost::pass() {
  sync();
  const double handleStart = inputLog_ ? monotonicMillis() : 0;
  handleEvents();
  if (closing_) return;
  const double handleEnd = inputLog_ ? monotonicMillis() : 0;
  sync();
  const bool animating = Animator::shared().hasRunningInterpolations();
  // One more frame after an animation ends, so that its end values show.
  const bool force = animating || animatedLastPass_;
  animatedLastPass_ = animating;
  const std::uint64_t framesBefore = frames_;
  layoutMillis_ = 0;
  for (auto& d : desktops_) draw(*d, force);
  if (inputLog_ && !inputs_.empty()) logInputs(handleStart, handleEnd, frames_ != framesBefore);
  // Events SDL read while drawing would not wake the wait: run another pass at once.
  SDL_PumpEvents();
  auto& loop = foundation::RunLoop::main();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    loop.post([] {});
  } else if (animating || needsPolling_) {
    // The next frame of a running animation (or, without a display descriptor, the next look
    // at the input).
    loop.postAfter(kFrameInterval, [] {});
  }
}

void WindowHost::draw(Desktop& d, bool force) {
  auto window = d.window.lock();
  if (!window || !d.sdl) return;
  // The window follows the idiom and the orientation: its desktop window takes the new size.
  const Size points = window->bounds().size;
  if (!(points == d.points)) {
    d.points = points;
    int width = 0, height = 0;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(d.sdl));
    fitToDisplay(d.sdl, display, points, width, height);
    SDL_SetWindowMinimumSize(d.sdl, std::max(1, width / 2), std::max(1, height / 2));
    SDL_SetWindowSize(d.sdl, width, height);
    // A window that grew (the tablet turned upright) is moved back onto the usable area.
    SDL_Rect usable{0, 0, 0, 0};
    int x = 0, y = 0;
    SDL_GetWindowPosition(d.sdl, &x, &y);
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0 &&
        (x < usable.x || y < usable.y || x + width > usable.x + usable.w || y + height > usable.y + usable.h)) {
      SDL_SetWindowPosition(d.sdl, std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - width)),
                            std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - height)));
    }
    d.dirty = true;
  }
  const double layoutStart = inputLog_ ? monotonicMillis() : 0;
  window->layoutIfNeeded();
  if (inputLog_) layoutMillis_ += monotonicMillis() - layoutStart;
  auto& keyboard = Application::shared().keyboard();
  const double keyboardHeight = window->isKeyWindow() ? keyboard.visibleHeight() : 0;
  if (!force && !d.dirty && d.drawnGeneration == display::generation() && d.drawnKeyboard == keyboardHeight) return;

  const auto started = std::chrono::steady_clock::now();
  const double cpuStarted = frameLog_ ? threadCpuMillis() : 0;
  int outW = 0, outH = 0;
  d.outputSize(outW, outH);
  if (outW <= 0 || outH <= 0 || points.width <= 0 || points.height <= 0) return;
  // The largest picture that fits, centred: resizing scales the screen, it keeps its points.
  const double scale = std::min(outW / points.width, outH / points.height);
  const int pw = std::max(1, static_cast<int>(std::floor(points.width * scale)));
  const int ph = std::max(1, static_cast<int>(std::floor(points.height * scale)));
  const int iw = std::max(1, static_cast<int>(std::ceil(points.width * scale)));
  const int ih = std::max(1, static_cast<int>(std::ceil(points.height * scale)));
  bool full = d.dirty || d.drawnKeyboard != keyboardHeight || scale != d.scale;
  const SDL_Rect placed{(outW - pw) / 2, (outH - ph) / 2, pw, ph};
  // Without a renderer the picture is drawn straight into the desktop window's surface when its
  // pixels have the picture's layout: a frame then sends what changed without copying it first.
  SDL_Surface* windowSurface = nullptr;
  unsigned char* direct = nullptr;
  int directStride = 0;
  if (!d.renderer) {
    windowSurface = SDL_GetWindowSurface(d.sdl);
    if (!windowSurface) return;
    // A new surface (the window was resized) holds nothing drawn yet.
    if (windowSurface != d.shownSurface) full = true;
    d.shownSurface = windowSurface;
    const SDL_PixelFormat* f = windowSurface->format;
    const bool sameLayout = f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 &&
                            f->Bmask == 0x000000ff && !SDL_MUSTLOCK(windowSurface);
    if (sameLayout && placed.x >= 0 && placed.y >= 0 && placed.x + iw <= windowSurface->w &&
        placed.y + ih <= windowSurface->h && windowSurface->pitch % 4 == 0) {
      directStride = windowSurface->pitch;
      direct = static_cast<unsigned char*>(windowSurface->pixels) + static_cast<std::ptrdiff_t>(placed.y) * directStride +
               static_cast<std::ptrdiff_t>(placed.x) * 4;
    }
  }
  if (!d.frame || cairo_image_surface_get_width(d.frame) != iw || cairo_image_surface_get_height(d.frame) != ih ||
      d.frameIn != direct) {
    if (d.frame) cairo_surface_destroy(d.frame);
    d.frame = direct ? cairo_image_surface_create_for_data(direct, CAIRO_FORMAT_ARGB32, iw, ih, directStride)
                     : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    d.frameIn = direct;
    full = true;
  }
  if (cairo_surface_status(d.frame) != CAIRO_STATUS_SUCCESS) return;
  if (full) d.damage.reset();
  // The panel is drawn over the views, so their pixels cannot simply be moved under it.
  const auto damage = d.damage.update(*window, scale, iw, ih, keyboardHeight <= 0);
  d.drawnGeneration = display::generation();
  d.drawnKeyboard = keyboardHeight;
  d.dirty = false;
  d.placed = placed;
  d.scale = scale;
  if (damage.isEmpty()) return;
  if (direct && damage.full) {
    // Around the picture: the letterbox (the picture's own pixels are cleared and drawn below).
    SDL_FillRect(windowSurface, nullptr, SDL_MapRGB(windowSurface->format, static_cast<Uint8>(kLetterbox.red * 255),
                                                    static_cast<Uint8>(kLetterbox.green * 255),
                                                    static_cast<Uint8>(kLetterbox.blue * 255)));
  }

  std::vector<SDL_Rect> changed;
  if (damage.move) {
    const auto& to = damage.move->destination;
    changed.push_back({to.x, to.y, to.width, to.height});
  }
  const KeyboardType keyboardType = keyboard.type();
  const Rect keyboardFrame = keyboardHeight > 0 ? window->convertRectFrom(keyboard.frame(), nullptr) : Rect();
  Renderer::renderDamage(*window, d.frame, scale, damage, [&](cairo_t* cr) {
    if (keyboardHeight > 0) drawKeyboardPanel(cr, keyboardFrame, keyboardType);
  });
  if (checkDamage_ && keyboardHeight <= 0) verifyFrame(d, *window, scale);
  for (const auto& r : damage.rects) changed.push_back({r.x, r.y, r.width, r.height});
  present(d, damage.full, changed);
  ++frames_;
  if (frameLog_) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    long long area = 0;
    for (const auto& r : changed) area += static_cast<long long>(r.w) * r.h;
    std::fprintf(frameLog_, "%.3f %zu %lld %d %.3f %.3f\n", ms, changed.size(), area, damage.move ? 1 : 0,
                 threadCpuMillis() - cpuStarted, monotonicMillis());
    std::fflush(frameLog_);
  }
  if (frameObserver_) frameObserver_();
}

void WindowHost::present(Desktop& d, bool full, const std::vector<SDL_Rect>& changed) {
  const int iw = cairo_image_surface_get_width(d.frame), ih = cairo_image_surface_get_height(d.frame);
  const unsigned char* data = cairo_image_surface_get_data(d.frame);
  const int stride = cairo_image_surface_get_stride(d.frame);
  const Uint8 lr = static_cast<Uint8>(kLetterbox.red * 255), lg = static_cast<Uint8>(kLetterbox.green * 255),
              lb = static_cast<Uint8>(kLetterbox.blue * 255);
  if (!d.renderer) {
    SDL_Surface* target = d.shownSurface;
    if (!target) return;
    const SDL_Rect picture = d.placed;
    if (d.frameIn) {
      // Drawn in place: only telling the display what changed is left.
      std::vector<SDL_Rect> shown;
      for (const auto& r : changed) shown.push_back({r.x + picture.x, r.y + picture.y, r.w, r.h});
      if (full) SDL_UpdateWindowSurface(d.sdl);
      else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(d.sdl, shown.data(), static_cast<int>(shown.size()));
      return;
    }
    std::vector<SDL_Rect> rects;
    if (full) {
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, lr, lg, lb));
      rects.push_back({0, 0, std::min(iw, picture.w), std::min(ih, picture.h)});
    } else {
      rects = changed;
    }
    const bool sameLayout = target->format->BytesPerPixel == 4 && target->format->Rmask == 0x00ff0000 &&
                            target->format->Gmask == 0x0000ff00 && target->format->Bmask == 0x000000ff;
    SDL_Surface* source = sameLayout ? nullptr
                                     : SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(data), iw, ih, 32, stride,
                                                                          SDL_PIXELFORMAT_ARGB8888);
    if (source) SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    std::vector<SDL_Rect> shown;
    for (SDL_Rect r : rects) {
      // The picture's pixels that lie in the desktop window.
      r.w = std::min(r.w, std::min(picture.w, target->w - picture.x) - r.x);
      r.h = std::min(r.h, std::min(picture.h, target->h - picture.y) - r.y);
      if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0) continue;
      SDL_Rect at{r.x + picture.x, r.y + picture.y, r.w, r.h};
      if (sameLayout) {
        auto* pixels = static_cast<unsigned char*>(target->pixels);
        for (int row = 0; row < r.h; ++row) {
          std::memcpy(pixels + static_cast<std::ptrdiff_t>(at.y + row) * target->pitch + static_cast<std::ptrdiff_t>(at.x) * 4,
                      data + static_cast<std::ptrdiff_t>(r.y + row) * stride + static_cast<std::ptrdiff_t>(r.x) * 4,
                      static_cast<std::size_t>(r.w) * 4);
        }
      } else if (source) {
        SDL_BlitSurface(source, &r, target, &at);
      }
      shown.push_back(at);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (source) SDL_FreeSurface(source);
    if (full) SDL_UpdateWindowSurface(d.sdl);
    else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(d.sdl, shown.data(), static_cast<int>(shown.size()));
    return;
  }
  if (!d.texture || d.textureWidth != iw || d.textureHeight != ih) {
    if (d.texture) SDL_DestroyTexture(d.texture);
    d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, iw, ih);
    d.textureWidth = iw;
    d.textureHeight = ih;
    full = true;
  }
  if (!d.texture) return;
  if (full) {
    SDL_UpdateTexture(d.texture, nullptr, data, stride);
  } else {
    for (const auto& r : changed) {
      SDL_UpdateTexture(d.texture, &r, data + static_cast<std::ptrdiff_t>(r.y) * stride + static_cast<std::ptrdiff_t>(r.x) * 4,
                        stride);
    }
  }
  SDL_SetRenderDrawColor(d.renderer, lr, lg, lb, 255);
  SDL_RenderClear(d.renderer);
  SDL_RenderCopy(d.renderer, d.texture, nullptr, &d.placed);
  SDL_RenderPresent(d.renderer);
}

void WindowHost::logInputs(double handleStart, double handleEnd, bool presented) {
  // One line per input handled in this pass: its kind, then (milliseconds) from its server time
  // stamp to the end of presenting, to the start of handling, the handling, the window's layout
  // and the rest of drawing and presenting ("-" where the pass presented nothing), and the server
  // time stamp itself.
  const double now = monotonicMillis();
  for (const auto& input : inputs_) {
    const double toHandling = millisSinceServerTime(input.serverTime, handleStart);
    if (presented) {
      std::fprintf(inputLog_, "%c %.3f %.3f %.3f %.3f %.3f %u\n", input.kind, millisSinceServerTime(input.serverTime, now),
                   toHandling, handleEnd - handleStart, layoutMillis_, now - handleEnd - layoutMillis_, input.serverTime);
    } else {
      std::fprintf(inputLog_, "%c - %.3f %.3f - - %u\n", input.kind, toHandling, handleEnd - handleStart, input.serverTime);
    }
  }
  std::fflush(inputLog_);
  inputs_.clear();
}

void WindowHost::verifyFrame(Desktop& d, Window& window, double scale) {
  // Diagnostics: the kept picture against a whole new one.
  auto fresh = Renderer::render(window, scale);
  if (!fresh || !fresh->surface()) return;
  cairo_surface_t* whole = fresh->surface();
  cairo_surface_flush(whole);
  const int w = std::min(cairo_image_surface_get_width(whole), cairo_image_surface_get_width(d.frame));
  const int h = std::min(cairo_image_surface_get_height(whole), cairo_image_surface_get_height(d.frame));
  const unsigned char* a = cairo_image_surface_get_data(whole);
  const unsigned char* b = cairo_image_surface_get_data(d.frame);
  const int sa = cairo_image_surface_get_stride(whole), sb = cairo_image_surface_get_stride(d.frame);
  long long wrong = 0;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const auto* ra = reinterpret_cast<const std::uint32_t*>(a + static_cast<std::ptrdiff_t>(y) * sa);
    const auto* rb = reinterpret_cast<const std::uint32_t*>(b + static_cast<std::ptrdiff_t>(y) * sb);
    for (int x = 0; x < w; ++x) {
      if (ra[x] == rb[x]) continue;
      ++wrong;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (wrong > 0) {
    foundation::Log::error("window: the kept picture differs from a new one in " + std::to_string(wrong) + " pixels within (" +
                           std::to_string(x0) + "," + std::to_string(y0) + ")-(" + std::to_string(x1) + "," +
                           std::to_string(y1) + ")");
  }
}

std::shared_ptr<Image> WindowHost::capture(const Window& window) {
  for (auto& d : desktops_) {
    if (d->window.lock().get() != &window || !d->sdl) continue;
    draw(*d, true);
    const SDL_Rect r = d->placed;
    if (r.w <= 0 || r.h <= 0) return nullptr;
    const double scale = d->scale;
    return Image::draw({r.w / scale, r.h / scale}, true, scale, [&](cairo_t* cr) {
      cairo_surface_t* target = cairo_get_target(cr);
      cairo_surface_flush(target);
      auto* pixels = cairo_image_surface_get_data(target);
      const int pitch = cairo_image_surface_get_stride(target);
      if (d->renderer) {
        SDL_RenderReadPixels(d->renderer, &r, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
      } else if (SDL_Surface* shown = SDL_GetWindowSurface(d->sdl)) {
        SDL_Surface* into = SDL_CreateRGBSurfaceWithFormatFrom(pixels, r.w, r.h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
        if (into) {
          SDL_Rect from = r;
          SDL_SetSurfaceBlendMode(shown, SDL_BLENDMODE_NONE);
          SDL_BlitSurface(shown, &from, into, nullptr);
          SDL_FreeSurface(into);
        }
      }
      cairo_surface_mark_dirty(target);
    });
  }
  return nullptr;
}

void WindowHost::handleEvents() {
  SDL_Event e;
  while (!closing_ && SDL_PollEvent(&e)) handle(&e);
}

void WindowHost::handle(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  auto windowOf = [this](std::uint32_t id) -> std::pair<Desktop*, std::shared_ptr<Window>> {
    Desktop* d = desktopFor(id);
    return {d, d ? d->window.lock() : nullptr};
  };
  switch (e.type) {
    case SDL_QUIT:
      requestClose();
      break;
    case SDL_SYSWMEVENT: {
      PendingInput input;
      input.kind = detail::inputOfSystemEvent(e, input.serverTime);
      if (inputLog_ && input.kind) inputs_.push_back(input);
      break;
    }
    case SDL_WINDOWEVENT: {
      auto [d, w] = windowOf(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: requestClose(); break;
        // A window that is shown and not minimised is in the foreground, focused or not: under
        // a desktop without a window manager, or beside another program's window, it may never
        // have the focus and is still what the merchant looks at.
        case SDL_WINDOWEVENT_FOCUS_LOST:
          router_->cancelled();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          router_->cancelled();
          enterBackground();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          enterForeground();
          if (w) w->makeKeyWindow();
          if (d) d->dirty = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
          if (d) d->dirty = true;
          break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        auto [d, w] = windowOf(e.button.windowID);
        if (d && w) router_->began(w, d->toPoints(e.button.x, e.button.y), e.button.clicks);
      }
      break;
    case SDL_MOUSEMOTION:
      if ((e.motion.state & SDL_BUTTON_LMASK) && router_->isTracking()) {
        auto [d, w] = windowOf(e.motion.windowID);
        if (d) router_->moved(d->toPoints(e.motion.x, e.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && router_->isTracking()) {
        auto [d, w] = windowOf(e.button.windowID);
        if (d) router_->ended(d->toPoints(e.button.x, e.button.y));
        else router_->cancelled();
      }
      break;
    case SDL_MOUSEWHEEL: {
      auto [d, w] = windowOf(e.wheel.windowID);
      if (!d || !w) break;
      const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      Point delta{e.wheel.preciseX * kWheelStep * flip, -e.wheel.preciseY * kWheelStep * flip};
      if (SDL_GetModState() & KMOD_SHIFT) delta = {delta.y, delta.x};
      router_->scroll(w, d->toPoints(e.wheel.mouseX, e.wheel.mouseY), delta);
      break;
    }
    case SDL_TEXTEDITING:
      if (auto r = Application::shared().keyFocus().editingResponder()) r->setMarkedText(e.edit.text);
      break;
    case SDL_TEXTINPUT: {
      const bool swallow = swallowSpace_ && std::string(e.text.text) == " ";
      swallowSpace_ = false;
      if (swallow) break;
      // Into the field being edited, else letters typed over a list jump to the row that
      // starts with them.
      if (auto r = Application::shared().keyFocus().editingResponder()) r->setMarkedText("");
      Application::shared().keyFocus().typeText(e.text.text);
      break;
    }
    case SDL_KEYDOWN:
      keyDown(&e);
      break;
    default: break;
  }
}

void WindowHost::keyDown(const void* raw) {
  const SDL_KeyboardEvent& k = static_cast<const SDL_Event*>(raw)->key;
  const bool shift = k.keysym.mod & KMOD_SHIFT;
  const bool command = k.keysym.mod & (KMOD_CTRL | KMOD_GUI);
  auto& app = Application::shared();
  auto responder = app.keyFocus().editingResponder();
  const bool editing = responder != nullptr;
  switch (k.keysym.sym) {
    case SDLK_F2: toggleIdiom(); return;
    case SDLK_F3: rotate(); return;
    default: break;
  }
  if (command) {
    switch (k.keysym.sym) {
      case SDLK_w:
      case SDLK_q: requestClose(); return;
      case SDLK_c:
      case SDLK_x:
        if (!editing) return;
        if (const auto text = responder->selectedText(); !text.empty()) {
          // Through the pasteboard, which hands it on to the desktop's clipboard.
          Pasteboard::general().setString(text);
          if (k.keysym.sym == SDLK_x) responder->insertText("");
        }
        return;
      case SDLK_v:
        if (editing && SDL_HasClipboardText()) {
          char* text = SDL_GetClipboardText();
          if (text) {
            std::string pasted(text);
            SDL_free(text);
            // A field of one line takes the text up to its first line break.
            if (!dynamic_cast<const TextView*>(responder.get())) pasted = pasted.substr(0, pasted.find('\n'));
            if (!pasted.empty()) responder->insertText(pasted);
          }
        }
        return;
      case SDLK_a:
        if (editing) responder->selectAll();
        return;
      default: return;
    }
  }
  std::optional<Key> key;
  switch (k.keysym.sym) {
    case SDLK_TAB: key = Key::Tab; break;
    case SDLK_ESCAPE: key = Key::Escape; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key::Return; break;
    case SDLK_SPACE:
      // Typed text while editing (it comes as text input); a press of the focused control else.
      if (!editing) key = Key::Space;
      break;
    case SDLK_BACKSPACE: key = Key::Backspace; break;
    case SDLK_DELETE: key = Key::Delete; break;
    case SDLK_LEFT: key = Key::Left; break;
    case SDLK_RIGHT: key = Key::Right; break;
    case SDLK_UP: key = Key::Up; break;
    case SDLK_DOWN: key = Key::Down; break;
    case SDLK_HOME: key = Key::Home; break;
    case SDLK_END: key = Key::End; break;
    case SDLK_PAGEUP: key = Key::PageUp; break;
    case SDLK_PAGEDOWN: key = Key::PageDown; break;
    default: break;
  }
  if (!key) return;
  // The space that pressed a control also arrives as text: it must not reach a field that the
  // press brought up.
  if (*key == Key::Space) swallowSpace_ = true;
  unsigned modifiers = shift ? KeyModifier::Shift : KeyModifier::None;
  if (k.repeat) modifiers |= KeyModifier::Repeat;
  app.keyFocus().pressKey(*key, modifiers);
}

void WindowHost::toggleIdiom() {
  router_->cancelled();
  std::string refused;
  if (!Application::shared().switchIdiom(&refused)) {
    // Said, as the key seems to do nothing.
    foundation::Log::warning("F2: the idiom stays: ", refused);
    return;
  }
  invalidate();
}

void WindowHost::rotate() {
  auto& app = Application::shared();
  router_->cancelled();
  const bool portrait = app.statusBarOrientation() == InterfaceOrientation::Portrait ||
                        app.statusBarOrientation() == InterfaceOrientation::PortraitUpsideDown;
  app.rotate(portrait ? InterfaceOrientation::LandscapeRight : InterfaceOrientation::Portrait, 0);
  invalidate();
}

void WindowHost::enterBackground() {
  auto& app = Application::shared();
  if (app.applicationState() != ApplicationState::Background) app.enterBackground();
}

void WindowHost::enterForeground() {
  auto& app = Application::shared();
  if (app.applicationState() == ApplicationState::Background) app.enterForeground();
}

void WindowHost::requestClose() {
  if (closing_) return;
  closing_ = true;
  router_->cancelled();
  router_->endWheelScroll();
  if (closeHandler_) {
    closeHandler_();
    return;
  }
  enterBackground();
  foundation::RunLoop::main().stop();
}

}  // namespace ui
