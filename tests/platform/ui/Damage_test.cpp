#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/DamageTracker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

constexpr double kScale = 2;

// A screen with the kinds of drawing a window has: text, a rounded card with a shadow, a long
// list that scrolls, and a button floating over the list.
class Scene : public ViewController, public TableViewDataSource {
 public:
  std::shared_ptr<Label> title;
  std::shared_ptr<View> card;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Button> floating;
  int rows = 300;
  std::string prefix = "Voucher";

  void viewDidLoad() override {
    auto root = view();
    root->setBackgroundColor(Color::white());
    const double w = root->bounds().width(), h = root->bounds().height();
    title = std::make_shared<Label>(Rect(16, 30, w - 32, 30));
    title->setText("Vouchers of the week");
    root->addSubview(title);
    card = std::make_shared<View>(Rect(16, 70, 160, 60));
    card->setBackgroundColor(Color{0.9, 0.95, 1, 1});
    card->layer()->setCornerRadius(8);
    card->layer()->setShadowOpacity(0.3);
    card->layer()->setShadowRadius(4);
    card->layer()->setShadowOffset({0, 2});
    root->addSubview(card);
    table = std::make_shared<TableView>(Rect(0, 150, w, h - 150));
    table->setBackgroundColor(Color::white());
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
    root->addSubview(table);
    floating = std::make_shared<Button>(Rect(w - 80, h - 80, 56, 56), ButtonType::System);
    floating->setTitle("+");
    floating->setBackgroundColor(Color{0.2, 0.7, 0.3, 1});
    floating->layer()->setCornerRadius(28);
    root->addSubview(floating);
  }
  int numberOfRows(TableView&, int) override { return rows; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
    auto cell = t.dequeueReusableCell("row");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
    cell->textLabel()->setText(prefix + " " + std::to_string(1000 + p.row));
    cell->detailTextLabel()->setText("Redeemed on day " + std::to_string(p.row % 28 + 1));
    return cell;
  }
};

// The picture a window keeps, brought up to date from the tracker's damage only.
struct KeptPicture {
  DamageTracker tracker;
  cairo_surface_t* surface = nullptr;
  DamageTracker::Damage last;
  ~KeptPicture() {
    if (surface) cairo_surface_destroy(surface);
  }
  void frame(View& root) {
    const int w = static_cast<int>(std::ceil(root.bounds().width() * kScale));
    const int h = static_cast<int>(std::ceil(root.bounds().height() * kScale));
    if (!surface) surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    last = tracker.update(root, kScale, w, h);
    Renderer::renderDamage(root, surface, kScale, last);
  }
  long long damagedPixels() const {
    long long area = 0;
    for (const auto& r : last.rects) area += static_cast<long long>(r.width) * r.height;
    return area;
  }
};

// Pixels of the kept picture that differ from a whole new rendering.
long long differingPixels(cairo_surface_t* kept, View& root) {
  auto fresh = Renderer::render(root, kScale);
  cairo_surface_t* whole = fresh->surface();
  cairo_surface_flush(whole);
  cairo_surface_flush(kept);
  const int w = cairo_image_surface_get_width(whole), h = cairo_image_surface_get_height(whole);
  const unsigned char* a = cairo_image_surface_get_data(whole);
  const unsigned char* b = cairo_image_surface_get_data(kept);
  const int sa = cairo_image_surface_get_stride(whole), sb = cairo_image_surface_get_stride(kept);
  long long wrong = 0;
  for (int y = 0; y < h; ++y) {
    const auto* ra = reinterpret_cast<const std::uint32_t*>(a + static_cast<std::ptrdiff_t>(y) * sa);
    const auto* rb = reinterpret_cast<const std::uint32_t*>(b + static_cast<std::ptrdiff_t>(y) * sb);
    for (int x = 0; x < w; ++x) wrong += ra[x] != rb[x];
  }
  return wrong;
}

class DamageTest : public UiTest {
 public:
  using UiTest::advance;  // the cases below step the clock

 protected:
  void SetUp() override {
    UiTest::SetUp();
    scene = std::make_shared<Scene>();
    window = showWindow(scene);
    kept.frame(*window);
    ASSERT_TRUE(kept.last.full) << "the first frame draws everything";
  }

 public:
  long long pictureSize() const {
    return static_cast<long long>(std::ceil(window->bounds().width() * kScale)) *
           static_cast<long long>(std::ceil(window->bounds().height() * kScale));
  }
  std::shared_ptr<Scene> scene;
  std::shared_ptr<Window> window;
  KeptPicture kept;
};

TEST_F(DamageTest, AnUnchangedWindowIsNotDrawnAgainAndAChangedViewOnlyWhereItIs) {
  kept.frame(*window);
  EXPECT_TRUE(kept.last.isEmpty()) << "nothing changed";
  window->setNeedsLayout();
  kept.frame(*window);
  EXPECT_TRUE(kept.last.isEmpty()) << "laid out again to the same places";

  scene->title->setText("Vouchers of the month");
  kept.frame(*window);
  ASSERT_FALSE(kept.last.isEmpty());
  EXPECT_FALSE(kept.last.full);
  EXPECT_FALSE(kept.last.move);
  // The label's box (in pixels, with a small margin) and nothing else.
  const Rect label = scene->title->frame();
  for (const auto& r : kept.last.rects) {
    EXPECT_GE(r.x, (label.minX() - 4) * kScale);
    EXPECT_GE(r.y, (label.minY() - 4) * kScale);
    EXPECT_LE(r.x + r.width, (label.maxX() + 4) * kScale);
    EXPECT_LE(r.y + r.height, (label.maxY() + 4) * kScale);
  }
  EXPECT_EQ(differingPixels(kept.surface, *window), 0);
}

// The focus ring of a card that paints nothing itself (its subviews do) is drawn when Tab puts
// it there and wiped when Tab moves on.
TEST_F(DamageTest, TheFocusRingOfACardThatPaintsNothingItselfComesAndGoesWithTab) {
  auto card = std::make_shared<View>(Rect(190, 70, 110, 60));
  auto text = std::make_shared<Label>(Rect(10, 10, 90, 40));
  text->setText("Bookings");
  card->addSubview(text);
  card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
  scene->view()->addSubview(card);
  kept.frame(*window);
  for (int i = 0; i < 10 && Interaction::focusedView() != card; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_EQ(Interaction::focusedView(), card);
  kept.frame(*window);
  EXPECT_FALSE(kept.last.isEmpty()) << "the ring is drawn";
  EXPECT_EQ(differingPixels(kept.surface, *window), 0);
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_NE(Interaction::focusedView(), card);
  kept.frame(*window);
  EXPECT_EQ(differingPixels(kept.surface, *window), 0) << "the ring is wiped";
}

// The ring around a button as large as its title lies outside the button: the part of the frame
// it covers is drawn when it comes and again when it goes.
TEST_F(DamageTest, TheFocusRingAroundAControlIsDrawnAndWipedOutsideItsBounds) {
  auto hugging = Button::create(ButtonType::System, Rect(200, 100, 70, 22));
  hugging->setTitle("Campaigns");
  hugging->addTarget(nullptr, [](Control&) {}, ControlEvent::TouchUpInside);
  scene->view()->addSubview(hugging);
  kept.frame(*window);
  for (int i = 0; i < 10 && Interaction::focusedView() != hugging; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_EQ(Interaction::focusedView(), hugging);
  kept.frame(*window);
  EXPECT_EQ(differingPixels(kept.surface, *window), 0) << "the whole ring is drawn";
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_NE(Interaction::focusedView(), hugging);
  kept.frame(*window);
  EXPECT_EQ(differingPixels(kept.surface, *window), 0) << "the whole ring is wiped";
}

// Each change, drawn only where the tracker says, gives the same pixels as drawing it all anew.
TEST_F(DamageTest, DrawingOnlyTheDamageGivesTheSamePixelsAsAWholeNewFrame) {
  enum Expect { Partial, Moved, Any };
  struct Case {
    std::string name;
    std::function<void(DamageTest&)> change;
    Expect expect = Partial;
  };
  const std::vector<Case> cases = {
      {"text", [](DamageTest& t) { t.scene->title->setText("Another title"); }},
      {"colour", [](DamageTest& t) { t.scene->card->setBackgroundColor(Color{1, 0.8, 0.8, 1}); }},
      {"moved", [](DamageTest& t) { t.scene->card->setFrame({40, 80, 160, 60}); }},
      {"moved by half a point", [](DamageTest& t) { t.scene->card->setFrame({40.5, 80.25, 160, 60}); }},
      {"hidden", [](DamageTest& t) { t.scene->card->setHidden(true); }},
      {"shown", [](DamageTest& t) { t.scene->card->setHidden(false); }},
      {"shadow", [](DamageTest& t) { t.scene->card->layer()->setShadowRadius(10); }},
      {"added", [](DamageTest& t) {
         auto badge = std::make_shared<View>(Rect(150, 60, 30, 30));
         badge->setBackgroundColor(Color{1, 0, 0, 1});
         badge->setTag(77);
         t.scene->view()->addSubview(badge);
       }},
      {"to the back", [](DamageTest& t) { t.scene->view()->sendSubviewToBack(t.scene->view()->viewWithTag(77)); }},
      {"to the front", [](DamageTest& t) { t.scene->view()->bringSubviewToFront(t.scene->view()->viewWithTag(77)); }},
      {"removed", [](DamageTest& t) { t.scene->view()->viewWithTag(77)->removeFromSuperview(); }},
      {"sublayer", [](DamageTest& t) {
         auto line = std::make_shared<Layer>();
         line->setFrame({10, 50, 100, 2});
         line->setBackgroundColor(Color::black());
         t.scene->card->layer()->addSublayer(line);
       }},
      {"sublayer moved", [](DamageTest& t) { t.scene->card->layer()->sublayers().front()->setFrame({10, 20, 100, 2}); }},
      {"scrolled down", [](DamageTest& t) { t.scene->table->setContentOffset({0, 40}); }, Moved},
      {"scrolled further", [](DamageTest& t) { t.scene->table->setContentOffset({0, 240}); }, Moved},
      {"scrolled back up", [](DamageTest& t) { t.scene->table->setContentOffset({0, 200}); }, Moved},
      {"scrolled a page", [](DamageTest& t) { t.scene->table->setContentOffset({0, 800}); }, Any},
      {"scrolled by a fraction", [](DamageTest& t) { t.scene->table->setContentOffset({0, 833.3}); }, Any},
      {"every row changed", [](DamageTest& t) {
         t.scene->prefix = "Code";
         t.scene->table->reloadData();
       }, Any},
      {"scrolled while a row changes", [](DamageTest& t) {
         t.scene->table->visibleCells().at(3)->textLabel()->setText("Changed");
         t.scene->table->setContentOffset({0, 873.3});
       }, Moved},
      {"floating button moved while scrolling", [](DamageTest& t) {
         t.scene->floating->setFrame(t.scene->floating->frame().offsetBy(0, -30));
         t.scene->table->setContentOffset({0, 953.3});
       }, Moved},
      {"half faded", [](DamageTest& t) {
         View::animate(1.0, [&] { t.scene->table->setAlpha(0.2); });
         t.advance(0.5);
       }, Any},
      {"faded", [](DamageTest& t) { t.advance(0.6); }, Any},
  };
  for (const auto& c : cases) {
    c.change(*this);
    kept.frame(*window);
    EXPECT_FALSE(kept.last.isEmpty()) << c.name;
    if (c.expect != Any) {
      EXPECT_FALSE(kept.last.full) << c.name;
      EXPECT_EQ(kept.last.move.has_value(), c.expect == Moved) << c.name;
    }
    EXPECT_EQ(differingPixels(kept.surface, *window), 0) << c.name;
  }
}

TEST_F(DamageTest, AScrollMovesWhatIsDrawnAndDrawsOnlyWhatComesIntoView) {
  for (int step = 1; step <= 12; ++step) {
    scene->table->setContentOffset({0, 40.0 * step});
    kept.frame(*window);
    ASSERT_TRUE(kept.last.move) << step;
    EXPECT_EQ(kept.last.move->dy, -80) << "40 points up, at two pixels a point";
    // The rows that came in (and the button floating over the list), not the list.
    EXPECT_LT(kept.damagedPixels(), pictureSize() / 4) << step;
    ASSERT_EQ(differingPixels(kept.surface, *window), 0) << step;
  }
}

// A view as large as the window over the list that draws a band across it.
class BandOverlay : public View {
 public:
  using View::View;
  void draw(GraphicsContext& context, const Rect&) override {
    context.fillRect(Rect(0, bounds().height() / 2, bounds().width(), 6), Color{0.8, 0.1, 0.1, 0.5});
  }
};

// The tablet's floating button lives in a transparent view as large as the window. That view
// paints nothing itself: a scroll under it still moves the list's pixels and draws only what
// came into view. One that does paint over the list (its own draw) is drawn again where the
// list moved under it, whatever the frame costs.
TEST_F(DamageTest, AViewOverTheListThatPaintsNothingItselfDoesNotMakeAScrollRedrawTheList) {
  struct Case {
    const char* name;
    bool paints;
  };
  for (const Case c : {Case{"transparent holder", false}, Case{"holder that draws a band", true}}) {
    SCOPED_TRACE(c.name);
    const Rect whole = window->bounds();
    std::shared_ptr<View> holder =
        c.paints ? std::shared_ptr<View>(std::make_shared<BandOverlay>(whole)) : std::make_shared<View>(whole);
    scene->floating->removeFromSuperview();
    holder->addSubview(scene->floating);
    scene->view()->addSubview(holder);
    scene->table->setContentOffset({0, 0});
    kept.frame(*window);
    for (int step = 1; step <= 6; ++step) {
      scene->table->setContentOffset({0, 40.0 * step});
      kept.frame(*window);
      if (!c.paints) {
        ASSERT_TRUE(kept.last.move) << step;
        EXPECT_LT(kept.damagedPixels(), pictureSize() / 4) << step;
      }
      ASSERT_EQ(differingPixels(kept.surface, *window), 0) << step;
    }
    holder->removeFromSuperview();
  }
}

// Rows of a list with no background of its own, each a white panel with its number.
class NumberedRows : public CollectionViewDataSource {
 public:
  int numberOfItems(CollectionView&, int) override { return 200; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("row", p);
    if (cell->subviews().empty()) {
      cell->setBackgroundColor(Color::white());
      auto label = std::make_shared<Label>(Rect(10, 8, 200, 24));
      label->setTag(1);
      cell->addSubview(label);
    }
    std::static_pointer_cast<Label>(cell->viewWithTag(1))->setText("Booking " + std::to_string(p.row));
    return cell;
  }
};

// Rows whose white panel is their background view, and that reload on every layout (a chooser
// of e-mail addresses).
class PanelRows : public CollectionViewDataSource {
 public:
  int numberOfItems(CollectionView&, int) override { return 3; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, IndexPath p) override {
    auto cell = c.dequeueReusableCell("panel", p);
    if (!cell->backgroundView()) {
      auto panel = std::make_shared<View>();
      panel->setBackgroundColor(Color::white());
      cell->setBackgroundView(panel);
      auto label = std::make_shared<Label>(Rect(20, 8, 200, 24));
      label->setTag(1);
      cell->contentView()->addSubview(label);
    }
    std::static_pointer_cast<Label>(cell->contentView()->viewWithTag(1))->setText("m" + std::to_string(p.row) + "@example.com");
    return cell;
  }
};

// The ring Tab puts on such a row shows in the window as in a whole new rendering, and goes
// with the next Tab.
TEST_F(DamageTest, TheFocusRingOfARowFilledByItsBackgroundViewIsDrawnAndWiped) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->itemSize = {300, 60};
  layout->minimumLineSpacing = 0;
  auto list = std::make_shared<CollectionView>(Rect(0, 140, 320, 240), layout);
  list->setBackgroundColor(Color::white());
  list->registerCell("panel", [] { return std::make_shared<CollectionViewCell>(); });
  auto rows = std::make_shared<PanelRows>();
  list->setDataSource(rows);
  scene->view()->addSubview(list);
  kept.frame(*window);
  auto first = list->cellForItem(IndexPath::forItem(0, 0));
  ASSERT_TRUE(first);
  for (int i = 0; i < 20 && Interaction::focusedView() != first; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_EQ(Interaction::focusedView(), first);
  kept.frame(*window);
  EXPECT_EQ(differingPixels(kept.surface, *window), 0) << "the ring is drawn";
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  kept.frame(*window);
  EXPECT_EQ(differingPixels(kept.surface, *window), 0) << "the ring moved";
  list->removeFromSuperview();
}

// A grey area that also draws a band across itself.
class BandedArea : public View {
 public:
  using View::View;
  void draw(GraphicsContext& context, const Rect&) override {
    context.fillRect(Rect(0, 100, bounds().width(), 8), Color{0.2, 0.4, 0.8, 1});
  }
};

// A list without a background (as the booking calendar's month list) shows the area behind it.
// When that area is one flat colour and nothing else lies under the list, a scroll moves the
// list's pixels as for an opaque list; otherwise the list is drawn again. Either way the kept
// picture is the whole new rendering.
TEST_F(DamageTest, AClearListOverAFlatBackdropMovesItsPixelsOnlyWhenNothingElseIsUnderIt) {
  struct Case {
    const char* name;
    bool bandedBackdrop;
    bool viewUnderTheList;
    bool roundedPopover;
    bool moves;
  };
  // In a pop-over with rounded corners (the login's country list) the corners' cut-outs lie over
  // the list's pixels: moved along, they would notch every row that scrolls past them.
  for (const Case c : {Case{"flat backdrop", false, false, false, true}, Case{"backdrop that draws", true, false, false, false},
                       Case{"a view under the list", false, true, false, false},
                       Case{"a pop-over with rounded corners", false, false, true, false}}) {
    SCOPED_TRACE(c.name);
    scene->table->setHidden(true);
    const Rect area(0, 150, window->bounds().width(), window->bounds().height() - 150);
    auto backdrop = c.bandedBackdrop ? std::shared_ptr<View>(std::make_shared<BandedArea>(area)) : std::make_shared<View>(area);
    backdrop->setBackgroundColor(Color{0.94, 0.94, 0.94, 1});
    std::shared_ptr<View> outer = backdrop;
    if (c.roundedPopover) {
      outer = std::make_shared<View>(area);
      outer->layer()->setCornerRadius(14);
      outer->setClipsToBounds(true);
      backdrop->setFrame(Rect(0, 0, area.width(), area.height()));
      outer->addSubview(backdrop);
    }
    scene->view()->insertSubview(outer, 0);
    if (c.viewUnderTheList) {
      auto stripe = std::make_shared<View>(Rect(0, 40, area.width(), 10));
      stripe->setBackgroundColor(Color{0.9, 0.6, 0.2, 1});
      backdrop->addSubview(stripe);
    }
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->itemSize = {area.width() - 20, 40};
    flow->minimumLineSpacing = 10;
    flow->sectionInset = {10, 10, 10, 10};
    auto list = std::make_shared<CollectionView>(Rect(0, 0, area.width(), area.height()), flow);
    list->setBackgroundColor(Color::clear());
    list->registerCell("row", [] { return std::make_shared<CollectionViewCell>(); });
    auto rows = std::make_shared<NumberedRows>();
    list->setDataSource(rows);
    backdrop->addSubview(list);
    list->reloadData();
    kept.frame(*window);
    ASSERT_EQ(differingPixels(kept.surface, *window), 0);
    for (int step = 1; step <= 6; ++step) {
      list->setContentOffset({0, 30.0 * step});
      kept.frame(*window);
      EXPECT_EQ(kept.last.move.has_value(), c.moves) << step;
      if (c.moves) {
        EXPECT_LT(kept.damagedPixels(), pictureSize() / 4) << step;
      }
      ASSERT_EQ(differingPixels(kept.surface, *window), 0) << step;
    }
    outer->removeFromSuperview();
    scene->table->setHidden(false);
    kept.frame(*window);
  }
}

// A view that leaves, or changes, behind an opaque view that stays as it was changes no pixel:
// nothing is drawn for it. Behind a view that lets it show through, or only partly covered, it is.
TEST_F(DamageTest, WhatChangesBehindAnOpaqueViewThatStaysIsNotDrawnAgain) {
  struct Case {
    const char* name;
    Rect cover;          // over the card, in the screen's points
    double coverAlpha;   // of the cover's background colour
    bool drawn;          // whether the card's change is drawn
  };
  const Rect card = scene->card->frame();
  for (const Case c : {Case{"covered whole", card.insetBy(-12, -12), 1, false},
                       Case{"covered by a translucent view", card.insetBy(-12, -12), 0.5, true},
                       Case{"covered in part", card.insetBy(-12, -12).offsetBy(60, 0), 1, true}}) {
    SCOPED_TRACE(c.name);
    auto cover = std::make_shared<View>(c.cover);
    cover->setBackgroundColor(Color{0.3, 0.4, 0.5, c.coverAlpha});
    scene->view()->addSubview(cover);
    kept.frame(*window);
    ASSERT_EQ(differingPixels(kept.surface, *window), 0);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"colour", [&] { scene->card->setBackgroundColor(Color{1, 0.8, 0.8, 1}); }},
        {"moved within", [&] { scene->card->setFrame(card.offsetBy(2, 3)); }},
        {"removed", [&] { scene->card->removeFromSuperview(); }},
        {"back", [&] {
           scene->card->setFrame(card);
           scene->view()->insertSubviewBelow(scene->card, cover);
         }},
    };
    for (const auto& [what, change] : changes) {
      change();
      kept.frame(*window);
      EXPECT_EQ(!kept.last.isEmpty(), c.drawn) << what;
      ASSERT_EQ(differingPixels(kept.surface, *window), 0) << what;
    }
    // The cover itself changes: where it is drawn again, the card under it is not painted.
    cover->setBackgroundColor(Color{0.5, 0.4, 0.3, c.coverAlpha});
    kept.frame(*window);
    const auto& covered = kept.last.covered;
    EXPECT_EQ(std::binary_search(covered.begin(), covered.end(), static_cast<const void*>(scene->card->layer().get())),
              !c.drawn);
    ASSERT_EQ(differingPixels(kept.surface, *window), 0);
    cover->removeFromSuperview();
    kept.frame(*window);
  }
}

// An opaque screen.
class PlainScreen : public ViewController {
 public:
  explicit PlainScreen(std::string text) : text_(std::move(text)) {}
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::white());
    auto label = std::make_shared<Label>(Rect(20, 20, 200, 30));
    label->setText(text_);
    view()->addSubview(label);
    auto band = std::make_shared<View>(Rect(0, 80, 300, 40));
    band->setBackgroundColor(Color{0.2, 0.6, 0.9, 1});
    view()->addSubview(band);
  }

 private:
  std::string text_;
};

// A pushed screen shows at once over the one it leaves; the end of the push's transition, when
// the screen left behind is taken away, draws nothing.
TEST_F(UiTest, TheEndOfAPushDrawsNothingWhereTheNewScreenAlreadyShows) {
  auto navigation = NavigationController::withRoot(std::make_shared<PlainScreen>("Campaigns"));
  auto window = showWindow(navigation);
  KeptPicture kept;
  kept.frame(*window);
  navigation->pushViewController(std::make_shared<PlainScreen>("Vouchers"), true);
  kept.frame(*window);
  EXPECT_FALSE(kept.last.isEmpty());
  ASSERT_EQ(differingPixels(kept.surface, *window), 0);
  advance(NavigationController::kTransitionDuration);
  kept.frame(*window);
  EXPECT_TRUE(kept.last.isEmpty()) << kept.damagedPixels() << " pixels drawn again";
  EXPECT_EQ(differingPixels(kept.surface, *window), 0);
}

}  // namespace
}  // namespace ui::testing
