// The desktop window's frame time: a full-window render (layout, Cairo drawing, texture upload,
// present), an input event to the next presented frame (typing into a field) and a wheel notch
// over a long table to its frame, on both idioms.
// Runs under Xvfb or any display; without one, on SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

namespace {

// Fields, buttons and a long table filling the screen.
class BenchScene : public ui::ViewController, public ui::TableViewDataSource {
 public:
  std::shared_ptr<ui::TextField> field;
  void viewDidLoad() override {
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    const double w = root->bounds().width();
    field = std::make_shared<ui::TextField>(ui::Rect(20, 40, w - 40, 36));
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setPlaceholder("Voucher code");
    root->addSubview(field);
    for (int i = 0; i < 3; ++i) {
      auto b = std::make_shared<ui::Button>(ui::Rect(20 + i * 110, 90, 100, 40), ui::ButtonType::System);
      b->setTitle("Action " + std::to_string(i + 1));
      b->layer()->setCornerRadius(6);
      b->setBackgroundColor(ui::Color{0.9, 0.93, 1, 1});
      root->addSubview(b);
    }
    auto table = std::make_shared<ui::TableView>(ui::Rect(0, 150, w, root->bounds().height() - 150));
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(std::static_pointer_cast<BenchScene>(shared_from_this())));
    root->addSubview(table);
  }
  int numberOfRows(ui::TableView&, int) override { return 200; }
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override {
    auto cell = t.dequeueReusableCell("row");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "row");
    cell->textLabel()->setText("Voucher " + std::to_string(1000 + p.row));
    return cell;
  }
};

struct Fixture {
  std::unique_ptr<ui::WindowHost> host;
  std::shared_ptr<BenchScene> scene;
  std::shared_ptr<ui::Window> window;
};

std::unique_ptr<Fixture> open(ui::UserInterfaceIdiom idiom, benchmark::State& state) {
  auto& app = ui::Application::shared();
  app.reset();
  app.setIdiom(idiom);
  if (idiom == ui::UserInterfaceIdiom::Pad) app.rotate(ui::InterfaceOrientation::LandscapeRight, 0);
  auto opened = ui::WindowHost::open({.scale = 2.0, .title = "Window benchmark"});
  if (!opened.ok()) {
    state.SkipWithError(opened.error().message.c_str());
    return nullptr;
  }
  auto f = std::make_unique<Fixture>();
  f->host = std::move(opened.value());
  f->scene = std::make_shared<BenchScene>();
  f->window = ui::Window::create();
  f->window->setRootViewController(f->scene);
  f->window->makeKeyAndVisible();
  f->host->pass();
  f->scene->field->becomeFirstResponder();
  f->host->pass();
  return f;
}

void close(std::unique_ptr<Fixture>& f) {
  f->host.reset();
  ui::Application::shared().reset();
  foundation::RunLoop::main().reset();
}

void BM_FullWindowRender(benchmark::State& state) {
  auto f = open(static_cast<ui::UserInterfaceIdiom>(state.range(0)), state);
  if (!f) return;
  for (auto _ : state) {
    f->host->invalidate();
    f->host->pass();
  }
  state.counters["frames"] = static_cast<double>(f->host->framesPresented());
  close(f);
}

// One typed character (or its deletion) pushed as the display would deliver it, to the frame
// that shows it.
void BM_InputToPresentedFrame(benchmark::State& state) {
  auto f = open(static_cast<ui::UserInterfaceIdiom>(state.range(0)), state);
  if (!f) return;
  const std::uint32_t id = f->host->desktopWindowId(*f->window);
  bool type = true;
  for (auto _ : state) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    if (type) {
      e.type = SDL_TEXTINPUT;
      e.text.windowID = id;
      std::strcpy(e.text.text, "7");
    } else {
      e.type = SDL_KEYDOWN;
      e.key.windowID = id;
      e.key.keysym.sym = SDLK_BACKSPACE;
    }
    type = !type;
    const auto before = f->host->framesPresented();
    SDL_PushEvent(&e);
    f->host->pass();
    if (f->host->framesPresented() == before) {
      state.SkipWithError("no frame presented for the input");
      break;
    }
  }
  close(f);
}

// One wheel notch over the table, to the frame that shows it: the rows already drawn move, the
// ones coming into view are drawn.
void BM_WheelScrollFrame(benchmark::State& state) {
  auto f = open(static_cast<ui::UserInterfaceIdiom>(state.range(0)), state);
  if (!f) return;
  f->scene->field->resignFirstResponder();
  f->host->pass();
  const std::uint32_t id = f->host->desktopWindowId(*f->window);
  const double scale = f->host->drawingScale(*f->window);
  int notch = 0;
  for (auto _ : state) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    // Down for 40 notches, then up again.
    e.wheel.y = (notch++ / 40) % 2 == 0 ? -1 : 1;
    e.wheel.preciseY = static_cast<float>(e.wheel.y);
    e.wheel.mouseX = static_cast<int>(100 * scale);
    e.wheel.mouseY = static_cast<int>(400 * scale);
    const auto before = f->host->framesPresented();
    SDL_PushEvent(&e);
    f->host->pass();
    if (f->host->framesPresented() == before) {
      state.SkipWithError("no frame presented for the wheel");
      break;
    }
  }
  close(f);
}

BENCHMARK(BM_WheelScrollFrame)->Arg(0)->Arg(1)->ArgName("pad")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FullWindowRender)->Arg(0)->Arg(1)->ArgName("pad")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_InputToPresentedFrame)->Arg(0)->Arg(1)->ArgName("pad")->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  // Without a display, SDL draws off screen; frames are never held back for the display's refresh.
  if (!ui::WindowHost::displayAvailable()) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // Repetitions of the cases interleaved at random, so that every case sees the same load.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
