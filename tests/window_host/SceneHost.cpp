// A scene of UI-kit views in a real desktop window, for the window test. It prints one line per
// thing that happens ("name: Helo", "button: Save", "page: 1", ...) and takes commands on its
// standard input ("capture FILE", "compare WINDOW_FILE HEADLESS_FILE", "nest": the paged strip
// into a page that scrolls up and down). Closing the window goes to
// the background, which rolls and uploads the tracking records, and then the process ends.
//
//   window_scene_host --ca-file CA --tracking-url https://127.0.0.1:PORT/tracky --records DIR
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "metrics/KXTrackingFileUploader.h"
#include "metrics/KXTrackingManager.h"
#include "metrics/KXTrackingShutdown.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/TrustPolicy.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

namespace {

// std::endl flushes after every line, so a process reading this output through a pipe gets each
// event as it happens instead of when a buffer fills.
void say(const std::string& line) { std::cout << line << std::endl; }

const ui::Color kPageColors[] = {{0.95, 0.45, 0.35, 1}, {0.35, 0.7, 0.45, 1}, {0.35, 0.5, 0.9, 1}, {0.9, 0.75, 0.3, 1}};

// One object is data source and delegate for both the table and the paged strip, and their scroll
// callbacks arrive at the same methods. Those methods therefore compare the address of the scroll
// view they are given with the members before printing. The frames are fixed and meant for a
// screen 375 wide; the table ends at 320 + 347 = 667.
class Scene : public ui::ViewController,
              public ui::TableViewDataSource,
              public ui::TableViewDelegate,
              public ui::CollectionViewDataSource,
              public ui::CollectionViewDelegate {
 public:
  // Public because the frame observer in main asks the animator where this view is drawn. It is
  // null until viewDidLoad has run.
  std::shared_ptr<ui::View> mover;

  void viewDidLoad() override {
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    name_ = field("name", 40);
    city_ = field("city", 86);

    auto save = std::make_shared<ui::Button>(ui::Rect(20, 132, 160, 44), ui::ButtonType::System);
    save->setTitle("Save");
    save->setBackgroundColor(ui::Color{0.9, 0.93, 1, 1});
    save->setAccessibilityIdentifier("save");
    // The scene keeps the button alive through its view, so a handler holding the scene strongly
    // would close an ownership cycle. shared_from_this also requires the scene to be owned by a
    // shared_ptr already, which SceneDelegate sees to.
    std::weak_ptr<Scene> weak = std::static_pointer_cast<Scene>(shared_from_this());
    save->addTarget(nullptr, [weak](ui::Control&) {
      auto self = weak.lock();
      if (!self) return;
      say("button: Save");
      // Across the row in one second, at an even pace.
      ui::View::animate(1.0, 0, ui::AnimationOption::CurveLinear,
                        [self] { self->mover->setFrame({315, 132, 40, 44}); },
                        [](bool finished) { say(std::string("animation: ") + (finished ? "done" : "stopped")); });
    }, ui::ControlEvent::TouchUpInside);
    root->addSubview(save);

    mover = std::make_shared<ui::View>(ui::Rect(200, 132, 40, 44));
    mover->setBackgroundColor(ui::Color{0.2, 0.6, 0.3, 1});
    root->addSubview(mover);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->scrollDirection = ui::ScrollDirection::Horizontal;
    // Items exactly as wide as the strip, with no spacing, put the four pages at offsets 0, 375,
    // 750 and 1125. Paging stops then coincide with item edges, which the page number in
    // reportPage depends on.
    layout->itemSize = {375, 120};
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    pages_ = std::make_shared<ui::CollectionView>(ui::Rect(0, 190, 375, 120), layout);
    pages_->setPagingEnabled(true);
    pages_->registerCell("page", [] { return std::make_shared<ui::CollectionViewCell>(); });
    // The cast goes down to Scene first and then to the wanted interface, because the interfaces
    // are separate bases of Scene and a static cast cannot go sideways between them.
    pages_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(std::static_pointer_cast<Scene>(shared_from_this())));
    pages_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(std::static_pointer_cast<Scene>(shared_from_this())));
    root->addSubview(pages_);

    table_ = std::make_shared<ui::TableView>(ui::Rect(0, 320, 375, 347));
    table_->setRowHeight(44);
    table_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(std::static_pointer_cast<Scene>(shared_from_this())));
    table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(std::static_pointer_cast<Scene>(shared_from_this())));
    root->addSubview(table_);
  }

  // --- table
  int numberOfRows(ui::TableView&, int) override { return 200; }
  // A recycled cell still shows the row it served before, so the text is set on every call, not
  // only for a new cell. New cells carry the same "row" identifier that the dequeue asks for.
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override {
    auto cell = t.dequeueReusableCell("row");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
    cell->textLabel()->setText("Row " + std::to_string(p.row));
    return cell;
  }
  // --- collection
  int numberOfItems(ui::CollectionView&, int) override { return 4; }
  // The "page" identifier must match the one registered in viewDidLoad. The modulus keeps the
  // index inside the four colours should numberOfItems ever grow.
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override {
    auto cell = c.dequeueReusableCell("page", p);
    cell->setBackgroundColor(kPageColors[p.item() % 4]);
    return cell;
  }
  // --- both scroll
  void scrollViewDidScroll(ui::ScrollView& s) override {
    // The cast drops the fraction, so an offset of 43.9 prints as 43.
    if (&s == table_.get()) say("table offset: " + std::to_string(static_cast<int>(s.contentOffset().y)));
    // Until "nest" has run, page_ is null and this comparison is simply false.
    if (&s == page_.get()) say("page offset: " + std::to_string(static_cast<int>(s.contentOffset().y)));
  }
  // The paged strip moves into a page that scrolls up and down, where it stood ("nest").
  void nestPagesInAPage() {
    // A second "nest" does nothing; without this check the strip would be wrapped in yet another
    // page.
    if (page_) return;
    // The frame is read here, before the strip is moved to the origin below, so the new page takes
    // over the strip's old place at y 190.
    page_ = std::make_shared<ui::ScrollView>(pages_->frame());
    // Content 4 * 120 = 480 high in a view 120 high leaves 360 to scroll vertically. The width
    // equals the view's own, so sideways there is nothing to scroll and only the strip moves that
    // way.
    page_->setContentSize({pages_->width(), pages_->height() * 4});
    page_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(std::static_pointer_cast<Scene>(shared_from_this())));
    pages_->removeFromSuperview();
    // Frames are relative to the parent. Keeping y at 190 would put the strip below the 120
    // visible points of its new page.
    pages_->setFrame({0, 0, pages_->width(), pages_->height()});
    page_->addSubview(pages_);
    view()->addSubview(page_);
    say("nested");
  }
  // If the view is still decelerating, its offset is not final, and scrollViewDidEndDecelerating
  // reports the page instead. A drag thus gives its page number once it has settled.
  void scrollViewDidEndDragging(ui::ScrollView& s, bool decelerate) override {
    if (!decelerate) reportPage(s);
  }
  void scrollViewDidEndDecelerating(ui::ScrollView& s) override { reportPage(s); }

  // The scene must be in a window, since the pointer is dereferenced unchecked. A null image and a
  // failed write both print "failed".
  void captureTo(const std::string& path, ui::WindowHost& host) {
    auto image = host.capture(*view()->window());
    say(std::string("capture: ") + (image && image->writePNG(path) ? "written" : "failed"));
  }
  void compare(const std::string& windowPath, const std::string& headlessPath, ui::WindowHost& host) {
    // The same screen both ways, with nobody editing (no keyboard panel over it).
    view()->window()->endEditing(true);
    auto window = view()->window();
    auto shown = host.capture(*window);
    // Rendering at the host's own drawing scale keeps the two pictures comparable in size.
    auto rendered = ui::Renderer::render(*window, host.drawingScale(*window));
    // Evaluation stops at the first failure, so "failed" can still leave the window picture on
    // disk without its headless partner.
    const bool ok = shown && rendered && shown->writePNG(windowPath) && rendered->writePNG(headlessPath);
    say(std::string("compare: ") + (ok ? "written" : "failed"));
  }

 private:
  // Builds a text field whose events are printed under its id. The handlers copy id, as the
  // reference parameter may not outlive this call, and the editing handler holds the field weakly
  // because the field itself stores that handler. Each edit prints the text first, then the caret.
  std::shared_ptr<ui::TextField> field(const std::string& id, double y) {
    auto f = std::make_shared<ui::TextField>(ui::Rect(20, y, 335, 36));
    f->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    f->setPlaceholder(id);
    f->setAccessibilityIdentifier(id);
    f->setBackgroundColor(ui::Color{0.96, 0.96, 0.96, 1});
    std::weak_ptr<ui::TextField> weak = f;
    f->addTarget(nullptr, [weak, id](ui::Control&) {
      if (auto self = weak.lock()) {
        say(id + ": " + self->text());
        say(id + " caret: " + std::to_string(self->selectedRange().location));
      }
    }, ui::ControlEvent::EditingChanged);
    f->addTarget(nullptr, [id](ui::Control&) { say("editing: " + id); }, ui::ControlEvent::EditingDidBegin);
    view()->addSubview(f);
    return f;
  }
  void reportPage(ui::ScrollView& s) {
    // The table and the nesting page end drags through the same callbacks and are filtered out
    // here. The width check prevents a division by zero.
    if (&s != pages_.get() || s.bounds().width() <= 0) return;
    // Adding 0.5 before truncating rounds to the nearest page: offset 740 gives 740 / 375 + 0.5 =
    // 2.47, so page 2.
    say("page: " + std::to_string(static_cast<int>(s.contentOffset().x / s.bounds().width() + 0.5)));
  }
  std::shared_ptr<ui::TextField> name_, city_;
  std::shared_ptr<ui::CollectionView> pages_;
  std::shared_ptr<ui::ScrollView> page_;
  std::shared_ptr<ui::TableView> table_;
};

class SceneDelegate : public ui::ApplicationDelegate {
 public:
  // Created together with the delegate, so the command handler and the frame observer in main can
  // reach it through the delegate.
  std::shared_ptr<Scene> scene = std::make_shared<Scene>();
  std::shared_ptr<ui::Window> window_;
  bool didFinishLaunching(const std::map<std::string, std::string>&) override {
    window_ = ui::Window::create();
    window_->setRootViewController(scene);
    window_->makeKeyAndVisible();
    return true;
  }
  void didEnterBackground() override { say("application: background"); }
  void willEnterForeground() override { say("application: foreground"); }
  std::shared_ptr<ui::Window> window() const override { return window_; }
};

}  // namespace

// LeakSanitizer looks this function up by its exact name, hence the C linkage. Leaks whose stack
// passes through the two named libraries are left out of its report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  foundation::RunLoop::main().adoptCurrentThreadAsMain();
  std::string caFile, trackingURL, records;
  // Options are read as name and value pairs. The bound i + 1 < argc drops a last name without a
  // value, and an unknown name is skipped along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--ca-file") caFile = argv[i + 1];
    else if (name == "--tracking-url") trackingURL = argv[i + 1];
    else if (name == "--records") records = argv[i + 1];
  }
  if (!caFile.empty() && !net::TrustPolicy::setAdditionalCAFile(caFile).ok()) {
    std::cerr << "the CA file cannot be used\n";
    return 2;
  }
  if (!trackingURL.empty()) KXTrackingFileUploader::setUploadURL(trackingURL);
  std::shared_ptr<KXTrackingManager> tracking;
  // Without --records this stays null, and the "track" command checks for that.
  if (!records.empty()) tracking = KXTrackingManager::create(records);

  auto opened = ui::WindowHost::open({.scale = std::nullopt, .title = "Window scene"});
  if (!opened.ok()) {
    std::cerr << opened.error().message << "\n";
    return 3;
  }
  auto host = std::move(opened.value());
  auto delegate = std::make_shared<SceneDelegate>();

  // The order matters: entering the background starts the final upload work, the wait then gives
  // it a bounded time, and only after the result is printed does the loop stop and let main
  // continue.
  host->setCloseHandler([&] {
    say("closing");
    ui::Application::shared().enterBackground();
    const bool uploaded = KXTrackingShutdown::finishPendingUploads(15);
    say(std::string("tracking upload: ") + (uploaded ? "done" : "unfinished"));
    foundation::RunLoop::main().stop();
  });
  // While the block animation runs, where the mover is drawn at each frame.
  host->setFrameObserver([&] {
    if (ui::Animator::shared().hasRunningInterpolations()) {
      // The presentation value is the drawn position, not the final frame already set on the view.
      // The centre runs from 200 + 20 = 220 to 315 + 20 = 335.
      say("mover x: " + std::to_string(ui::Animator::shared().presentation(*delegate->scene->mover).center.x));
    }
  });

  // Commands arrive on standard input, a source of the same run loop as the window.
  std::string pending;
  // Declared before the source is added because the handler captures it by reference and needs the
  // id to remove itself.
  foundation::EventSourceId input = 0;
  input = foundation::RunLoop::main().addEventSource(STDIN_FILENO, POLLIN, [&](short) {
    char buffer[512];
    const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      // Nobody writes any more: stop watching the closed input.
      foundation::RunLoop::main().removeEventSource(input);
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    // A read may end in the middle of a command or bring several. With "capt" and then "ure
    // a.png\nnest\n", nothing runs after the first read and two commands run after the second; an
    // unfinished tail waits in pending.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      std::vector<std::string> words;
      // Splits at every single space, so a doubled space yields an empty word: "capture  a.png"
      // becomes three words and matches no command. File paths containing spaces cannot be given
      // either.
      for (std::size_t at = 0; at < line.size();) {
        const auto space = line.find(' ', at);
        words.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
        at = space == std::string::npos ? line.size() : space + 1;
      }
      if (words.size() == 2 && words[0] == "capture") delegate->scene->captureTo(words[1], *host);
      if (words.size() == 3 && words[0] == "compare") delegate->scene->compare(words[1], words[2], *host);
      if (words.size() == 1 && words[0] == "nest") delegate->scene->nestPagesInAPage();
      if (words.size() == 1 && words[0] == "alert") {
        auto alert = ui::AlertController::make("Leave?", "Unsaved changes", ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make("Stay", ui::AlertActionStyle::Cancel, [](ui::AlertAction&) { say("alert: cancelled"); }));
        alert->addAction(ui::AlertAction::make("Leave", ui::AlertActionStyle::Destructive, [](ui::AlertAction&) { say("alert: left"); }));
        delegate->scene->present(alert, true, [] { say("alert: shown"); });
      }
      if (words.size() == 2 && words[0] == "track" && tracking) {
        foundation::Json record = {{"event", words[1]}};
        tracking->trackMetricsRecord(record);
        say("tracked: " + words[1]);
      }
    }
  });

  ui::ApplicationMainOptions loop;
  bool announced = false;
  loop.afterEachPass = [&] {
    host->pass();
    // "ready" is printed once, after the first frame has been presented, so whoever drives the
    // scene knows from then on that there is something on screen.
    if (!announced && host->framesPresented() > 0) {
      announced = true;
      say("ready");
    }
  };
  ui::ApplicationMain(delegate, loop);
  // The host goes first, while the delegate its callbacks refer to still exists. Left to the end
  // of main, the delegate would be released before it, as locals are destroyed in reverse order.
  host.reset();
  say("finished");
  return 0;
}
