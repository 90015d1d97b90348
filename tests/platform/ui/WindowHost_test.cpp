#include <gmock/gmock.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowHost.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

// The host on SDL's dummy driver: no display needed, events pushed as the display would
// deliver them, the run loop's manual clock for animations.
class WindowHostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Drawn in memory: no GL driver loaded (and unloaded) under the tests.
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    auto opened = WindowHost::open({.scale = 1.0, .title = "test"});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    host = std::move(opened.value());
    root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::white());
    label = std::make_shared<Label>(Rect(20, 20, 200, 30));
    label->setText("Before");
    root->view()->addSubview(label);
    button = std::make_shared<Button>(Rect(20, 80, 120, 44), ButtonType::System);
    button->setTitle("Go");
    root->view()->addSubview(button);
    field = std::make_shared<TextField>(Rect(20, 140, 300, 36));
    root->view()->addSubview(field);
    window = showWindow(root);
    host->pass();
  }
  void TearDown() override {
    host.reset();
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_RENDER_DRIVER");
    UiTest::TearDown();
  }
  void push(SDL_Event e) {
    SDL_PushEvent(&e);
    host->pass();
  }
  void click(Point p) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = host->desktopWindowId(*window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
  }
  void key(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = host->desktopWindowId(*window);
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    push(e);
  }
  void text(const char* typed) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = host->desktopWindowId(*window);
    std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
    push(e);
  }
  std::unique_ptr<WindowHost> host;
  std::shared_ptr<ViewController> root;
  std::shared_ptr<Label> label;
  std::shared_ptr<Button> button;
  std::shared_ptr<TextField> field;
  std::shared_ptr<Window> window;
};

TEST_F(WindowHostTest, DrawsOnlyWhenSomethingChangedOrMoves) {
  ASSERT_NE(host->desktopWindowId(*window), 0u);
  const auto first = host->framesPresented();
  EXPECT_GE(first, 1u);
  host->pass();
  host->pass();
  EXPECT_EQ(host->framesPresented(), first) << "nothing changed, nothing drawn";
  label->setText("After");
  host->pass();
  EXPECT_EQ(host->framesPresented(), first + 1);

  View::animate(1.0, [&] { label->setAlpha(0.2); });
  host->pass();
  advance(0.5);
  host->pass();
  advance(0.5);
  host->pass();
  EXPECT_EQ(host->framesPresented(), first + 4) << "a frame for each pass while the animation runs";
  host->pass();
  EXPECT_EQ(host->framesPresented(), first + 4);
}

TEST_F(WindowHostTest, ClicksKeysAndTextReachTheViewsAndTheWindowShowsWhatTheRendererDraws) {
  int taps = 0;
  button->addTarget(nullptr, [&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  click({60, 100});
  EXPECT_EQ(taps, 1);

  click({100, 158});
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(Application::shared().keyboard().isVisible());
  text("abc");
  key(SDLK_LEFT);
  key(SDLK_BACKSPACE);
  text("X");
  EXPECT_EQ(field->text(), "aXc");
  key(SDLK_a, KMOD_CTRL);
  EXPECT_EQ(field->selectedText(), "aXc");
  key(SDLK_c, KMOD_CTRL);
  key(SDLK_END);
  key(SDLK_v, KMOD_CTRL);
  EXPECT_EQ(field->text(), "aXcaXc") << "copied and pasted through the clipboard";
  key(SDLK_a, KMOD_CTRL);
  key(SDLK_x, KMOD_CTRL);
  EXPECT_EQ(field->text(), "");
  key(SDLK_v, KMOD_CTRL);
  EXPECT_EQ(field->text(), "aXcaXc");
  key(SDLK_a, KMOD_CTRL);
  key(SDLK_DELETE);
  EXPECT_EQ(field->text(), "");

  // With the keyboard hidden, the window's pixels are the renderer's.
  field->resignFirstResponder();
  auto shown = host->capture(*window);
  auto rendered = Renderer::render(*window, 1);
  ASSERT_TRUE(shown && rendered);
  ASSERT_EQ(shown->pixelWidth(), 375);
  ASSERT_EQ(shown->pixelHeight(), 667);
  for (int y = 0; y < 667; y += 7) {
    for (int x = 0; x < 375; x += 5) {
      const Color a = shown->pixelAt(x, y), b = rendered->pixelAt(x, y);
      ASSERT_NEAR(a.red, b.red, 0.02) << x << "," << y;
      ASSERT_NEAR(a.blue, b.blue, 0.02) << x << "," << y;
    }
  }
}

// Ctrl+C and Ctrl+X put a field's selection on the application's pasteboard (and so on the
// desktop's clipboard), Ctrl+X takes it out of the field, Ctrl+V pastes it back; what the
// application copies itself is pasted the same way. Nothing selected copies nothing.
TEST_F(WindowHostTest, CopyAndCutGoThroughThePasteboardAndPasteTakesItBack) {
  auto& pasteboard = Pasteboard::general();
  pasteboard.setString("before");
  click({100, 158});
  ASSERT_TRUE(field->isFirstResponder());
  text("Blue Door");
  key(SDLK_c, KMOD_CTRL);
  EXPECT_EQ(pasteboard.string(), "before") << "nothing was selected";

  key(SDLK_a, KMOD_CTRL);
  key(SDLK_c, KMOD_CTRL);
  EXPECT_EQ(pasteboard.string(), "Blue Door");
  EXPECT_EQ(field->text(), "Blue Door");

  key(SDLK_a, KMOD_CTRL);
  key(SDLK_x, KMOD_CTRL);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(pasteboard.string(), "Blue Door");
  key(SDLK_v, KMOD_CTRL);
  EXPECT_EQ(field->text(), "Blue Door");

  pasteboard.setString(" Bakery");  // a "Copy" of the application's own
  key(SDLK_END);
  key(SDLK_v, KMOD_RCTRL);
  EXPECT_EQ(field->text(), "Blue Door Bakery");
}

TEST_F(WindowHostTest, IdiomAndRotationKeysResizeTheWindowAndTheKeyboardPanelShows) {
  key(SDLK_F2);
  EXPECT_TRUE(Application::shared().isPad());
  EXPECT_EQ(window->bounds().size, (Size{1024, 768}));
  auto pad = host->capture(*window);
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->pixelWidth(), 1024);
  key(SDLK_F3);
  EXPECT_EQ(window->bounds().size, (Size{768, 1024}));
  key(SDLK_F2);
  EXPECT_FALSE(Application::shared().isPad());
  EXPECT_EQ(window->bounds().size, (Size{375, 667}));

  field->becomeFirstResponder();
  host->pass();
  auto withKeyboard = host->capture(*window);
  ASSERT_TRUE(withKeyboard);
  const Rect panel = Keyboard::shownFrame(KeyboardType::Default);
  const Color inside = withKeyboard->pixelAt(2, static_cast<int>(panel.minY() + 3));
  EXPECT_LT(inside.red, 0.9) << "the panel's grey, not the white screen";
  EXPECT_GT(inside.red, 0.7);
}

// F2 asks the application whether it can build the other idiom's screens now: when it cannot, the
// idiom and the window stay; when it can, it builds them once the window has the new size.
TEST_F(WindowHostTest, TheIdiomKeyLetsTheApplicationKeepOrRebuildItsScreens) {
  std::optional<std::string> refusal = std::string("a field holds typed text");
  std::vector<Size> rebuiltAt;
  Application::IdiomSwitch handlers;
  handlers.refusal = [&refusal] { return refusal; };
  handlers.rebuild = [&] { rebuiltAt.push_back(window->bounds().size); };
  Application::shared().setIdiomSwitch(std::move(handlers));
  key(SDLK_F2);
  EXPECT_FALSE(Application::shared().isPad());
  EXPECT_EQ(window->bounds().size, (Size{375, 667}));
  EXPECT_TRUE(rebuiltAt.empty());
  refusal.reset();
  key(SDLK_F2);
  EXPECT_TRUE(Application::shared().isPad());
  EXPECT_EQ(rebuiltAt, (std::vector<Size>{{1024, 768}}));
  key(SDLK_F2);
  EXPECT_FALSE(Application::shared().isPad());
  EXPECT_EQ(rebuiltAt, (std::vector<Size>{{1024, 768}, {375, 667}}));
  Application::shared().setIdiomSwitch({});
}

// A container that sizes its content from the size it last heard of, as the tablet's split view
// sizes its detail side.
class SizedByTransition : public ViewController {
 public:
  explicit SizedByTransition(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    addChildViewController(content_);
    view()->addSubview(content_->view());
    content_->didMoveToParentViewController(sharedAs<ViewController>());
    width_ = view()->bounds().width();
  }
  void viewWillTransitionToSize(Size size, TransitionCoordinator& coordinator) override {
    ViewController::viewWillTransitionToSize(size, coordinator);
    width_ = size.width;
    view()->setNeedsLayout();
  }
  void viewDidLayoutSubviews() override { content_->view()->setFrame({0, 0, width_, view()->bounds().height()}); }

 private:
  std::shared_ptr<ViewController> content_;
  double width_ = 0;
};

// F2 on the tablet's statement (pushed beside the list) switches to the phone: every shown screen
// hears of the new size, so the container, the stack, its bar and its title are laid out for the
// phone's width, not left at the tablet's (the title cut to "12/14/26").
TEST_F(WindowHostTest, TheIdiomKeyLaysOutTheShownScreensForTheNewSize) {
  key(SDLK_F2);
  ASSERT_TRUE(Application::shared().isPad());
  auto list = std::make_shared<ViewController>();
  auto statement = std::make_shared<ViewController>();
  statement->setTitle("12/14/26 \u2022 $964.00");
  auto navigation = NavigationController::withRoot(list);
  navigation->pushViewController(statement, false);
  window->setRootViewController(std::make_shared<SizedByTransition>(navigation));
  host->pass();
  ASSERT_EQ(navigation->navigationBar()->frame().width(), 1024);

  key(SDLK_F2);
  ASSERT_FALSE(Application::shared().isPad());
  window->layoutIfNeeded();
  EXPECT_EQ(navigation->view()->frame().width(), 375);
  EXPECT_EQ(navigation->navigationBar()->frame().width(), 375);
  const Rect title = navigation->navigationBar()->titleLabel()->frame();
  EXPECT_GE(title.minX(), 0);
  EXPECT_LE(title.maxX(), 375) << "the title is not cut at the right edge";
}

// The tablet upright is taller than the display (the dummy display's 768 lines at one pixel a
// point): its window fits the display's usable area, in the screen's proportions, and the whole
// screen is drawn smaller in it; back on its side it takes its full size again.
TEST_F(WindowHostTest, AScreenTallerThanTheDisplayIsDrawnWholeInAWindowThatFitsIt) {
  SDL_Rect usable{0, 0, 0, 0};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  ASSERT_LT(usable.h, 1024) << "the case needs a display less tall than the upright tablet";
  key(SDLK_F2);
  key(SDLK_F3);
  ASSERT_EQ(window->bounds().size, (Size{768, 1024}));
  SDL_Window* desktop = SDL_GetWindowFromID(host->desktopWindowId(*window));
  ASSERT_TRUE(desktop);
  int width = 0, height = 0;
  SDL_GetWindowSize(desktop, &width, &height);
  EXPECT_LE(height, usable.h);
  EXPECT_LE(width, usable.w);
  EXPECT_NEAR(double(width) / height, 768.0 / 1024.0, 0.01);
  host->pass();
  EXPECT_NEAR(host->drawingScale(*window), double(height) / 1024, 0.01) << "the whole screen, smaller";

  key(SDLK_F3);
  SDL_GetWindowSize(desktop, &width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
}

// Offscreen (benchmarks, no display) there is no screen to fit: the window keeps its full size,
// or what is measured would be a picture at a fraction of the scale asked for.
TEST_F(WindowHostTest, OffscreenTheWindowIsDrawnAtTheScaleAskedFor) {
  host.reset();
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto opened = WindowHost::open({.scale = 2.0, .title = "test"});
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  host = std::move(opened.value());
  host->pass();
  const Size points = window->bounds().size;
  SDL_Window* desktop = SDL_GetWindowFromID(host->desktopWindowId(*window));
  ASSERT_TRUE(desktop);
  int width = 0, height = 0;
  SDL_GetWindowSize(desktop, &width, &height);
  EXPECT_EQ(width, static_cast<int>(points.width * 2));
  EXPECT_EQ(height, static_cast<int>(points.height * 2));
  EXPECT_DOUBLE_EQ(host->drawingScale(*window), 2.0);
}

TEST_F(WindowHostTest, MinimisingGoesToTheBackgroundAndLosingFocusDoesNot) {
  std::vector<std::string> posted;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name : {kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification}) {
    center.addObserver(name, [&posted, name](const foundation::Notification&) { posted.push_back(name); });
  }
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = host->desktopWindowId(*window);
  // A shown window without the focus (another program's window, no window manager) is still
  // what the merchant sees.
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
  EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active);
  EXPECT_TRUE(posted.empty());
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  push(e);
  EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Background);
  push(e);
  e.window.event = SDL_WINDOWEVENT_RESTORED;
  push(e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  push(e);
  EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active);
  EXPECT_EQ(posted, (std::vector<std::string>{kApplicationDidEnterBackgroundNotification,
                                              kApplicationWillEnterForegroundNotification}))
      << "once each, however many events say so";
}

TEST_F(WindowHostTest, ClosingTheWindowRunsTheCloseHandlerOnce) {
  int closes = 0;
  host->setCloseHandler([&] { ++closes; });
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = host->desktopWindowId(*window);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  push(e);
  key(SDLK_q, KMOD_CTRL);
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace ui::testing
