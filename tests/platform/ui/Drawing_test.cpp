#include <gmock/gmock.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/FontEngine.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Resources.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class DrawingTest : public UiTest {};

const Color kRed = Color::rgba(1, 0, 0);
const Color kBlue = Color::rgba(0, 0, 1);

std::shared_ptr<Image> canvas(Size size, const std::function<void(GraphicsContext&)>& draw) {
  return Image::draw(size, true, 1, [&](cairo_t* cr) {
    GraphicsContext g(cr);
    g.fillRect(Rect({0, 0}, size), Color::white());
    draw(g);
  });
}

StrokeStyle stroke(double width, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter,
                   std::vector<double> dash = {}) {
  StrokeStyle s;
  s.lineWidth = width;
  s.lineCap = cap;
  s.lineJoin = join;
  s.dash = std::move(dash);
  return s;
}

struct Probe {
  Point at;
  Color expected;
};

void expectPixels(const Image& image, std::initializer_list<Probe> probes, double tolerance = 0.02) {
  for (const auto& p : probes) {
    const Color c = image.pixelAt(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
    SCOPED_TRACE(::testing::Message() << "at " << p.at.x << "," << p.at.y << " got " << c << " wanted " << p.expected);
    EXPECT_NEAR(c.red, p.expected.red, tolerance);
    EXPECT_NEAR(c.green, p.expected.green, tolerance);
    EXPECT_NEAR(c.blue, p.expected.blue, tolerance);
  }
}

TEST_F(DrawingTest, ShapesFillWhereTheyLie) {
  const Color w = Color::white();
  // A ring: a full arc stroked 10 wide around (50, 50) with radius 30.
  auto ring = canvas({100, 100}, [](GraphicsContext& g) {
    Path p;
    p.addArc({50, 50}, 30, 0, 2 * M_PI, true);
    g.strokePath(p, stroke(10), kRed);
  });
  expectPixels(*ring, {{{50, 50}, w}, {{80, 50}, kRed}, {{50, 21}, kRed}, {{50, 78}, kRed}, {{19, 50}, kRed},
                       {{50, 13}, w}, {{50, 87}, w}, {{71, 71}, kRed}});

  // A pill: round ends, so the corners of its box stay empty.
  auto pill = canvas({120, 40}, [](GraphicsContext& g) { g.fillPath(Path::pill(Rect(10, 5, 100, 30)), kBlue); });
  expectPixels(*pill, {{{60, 20}, kBlue}, {{11, 6}, w}, {{108, 33}, w}, {{12, 20}, kBlue}, {{25, 6}, kBlue}});

  // A triangle pointing up.
  auto triangle = canvas({100, 100}, [](GraphicsContext& g) {
    g.fillPath(Path::polygon({{50, 10}, {90, 90}, {10, 90}}), kRed);
  });
  expectPixels(*triangle, {{{50, 60}, kRed}, {{50, 15}, kRed}, {{15, 20}, w}, {{85, 20}, w}, {{50, 95}, w}});

  // A chart segment: the quarter from 3 o'clock clockwise to 6 o'clock.
  auto pie = canvas({100, 100}, [](GraphicsContext& g) {
    Path p;
    p.moveTo({50, 50});
    p.addArc({50, 50}, 40, 0, M_PI / 2, true);
    p.close();
    g.fillPath(p, kBlue);
  });
  expectPixels(*pie, {{{70, 70}, kBlue}, {{30, 70}, w}, {{70, 30}, w}, {{30, 30}, w}});
  // The other way round the circle it is the three other quarters.
  auto rest = canvas({100, 100}, [](GraphicsContext& g) {
    Path p;
    p.moveTo({50, 50});
    p.addArc({50, 50}, 40, 0, M_PI / 2, false);
    p.close();
    g.fillPath(p, kBlue);
  });
  expectPixels(*rest, {{{70, 70}, w}, {{30, 70}, kBlue}, {{70, 30}, kBlue}, {{30, 30}, kBlue}});

  // Curves: a quadratic hump bulges up past the chord.
  auto hump = canvas({100, 100}, [](GraphicsContext& g) {
    Path p;
    p.moveTo({10, 80});
    p.quadCurveTo({90, 80}, {50, 0});
    p.close();
    g.fillPath(p, kRed);
  });
  expectPixels(*hump, {{{50, 45}, kRed}, {{50, 35}, w}, {{50, 85}, w}});
}

TEST_F(DrawingTest, EvenOddFillLeavesTheHoleOfARing) {
  Path donut = Path::ellipse(Rect(10, 10, 80, 80));
  donut.addEllipse(Rect(30, 30, 40, 40));
  auto evenOdd = canvas({100, 100}, [&](GraphicsContext& g) { g.fillPath(donut, kRed, FillRule::EvenOdd); });
  auto nonZero = canvas({100, 100}, [&](GraphicsContext& g) { g.fillPath(donut, kRed); });
  expectPixels(*evenOdd, {{{50, 50}, Color::white()}, {{20, 50}, kRed}});
  expectPixels(*nonZero, {{{50, 50}, kRed}, {{20, 50}, kRed}});
  const Rect b = donut.bounds();
  EXPECT_EQ(b, Rect(10, 10, 80, 80));
}

TEST_F(DrawingTest, StrokesHonourCapsJoinsAndDashes) {
  const Color w = Color::white();
  auto line = [](LineCap cap, std::vector<double> dash = {}) {
    return canvas({100, 40}, [&](GraphicsContext& g) {
      Path p;
      p.moveTo({20, 20});
      p.lineTo({80, 20});
      g.strokePath(p, stroke(10, cap, LineJoin::Miter, dash), kBlue);
    });
  };
  // Butt ends stop at the end points; round and square ones reach half the width beyond.
  expectPixels(*line(LineCap::Butt), {{{50, 20}, kBlue}, {{17, 20}, w}, {{82, 20}, w}});
  expectPixels(*line(LineCap::Round), {{{17, 20}, kBlue}, {{82, 20}, kBlue}, {{15, 15}, w}});
  expectPixels(*line(LineCap::Square), {{{17, 20}, kBlue}, {{82, 20}, kBlue}, {{15, 15}, kBlue}});
  // A dash of 10 on, 10 off from x = 20.
  expectPixels(*line(LineCap::Butt, {10, 10}), {{{25, 20}, kBlue}, {{35, 20}, w}, {{45, 20}, kBlue}, {{55, 20}, w}});
  // A zero-only pattern is ignored rather than hiding the line.
  expectPixels(*line(LineCap::Butt, {0, 0}), {{{35, 20}, kBlue}});

  // A right-angle corner: a miter fills the outer corner, a bevel cuts it.
  auto corner = [](LineJoin join) {
    return canvas({100, 100}, [&](GraphicsContext& g) {
      Path p;
      p.moveTo({20, 80});
      p.lineTo({20, 20});
      p.lineTo({80, 20});
      g.strokePath(p, stroke(16, LineCap::Butt, join), kRed);
    });
  };
  expectPixels(*corner(LineJoin::Miter), {{{13, 13}, kRed}});
  expectPixels(*corner(LineJoin::Bevel), {{{13, 13}, w}, {{20, 20}, kRed}});
  expectPixels(*corner(LineJoin::Round), {{{13, 13}, w}, {{15, 15}, kRed}});
}

TEST_F(DrawingTest, ClipsLimitDrawingUntilRestored) {
  auto image = canvas({100, 100}, [](GraphicsContext& g) {
    g.save();
    g.clipToPath(Path::ellipse(Rect(0, 0, 100, 100)));
    g.fillRect(Rect(0, 0, 100, 100), kRed);
    g.restore();
    g.save();
    g.clipToRect(Rect(0, 90, 10, 10));
    g.fillRect(Rect(0, 0, 100, 100), kBlue);
    g.restore();
  });
  expectPixels(*image, {{{50, 50}, kRed}, {{2, 2}, Color::white()}, {{97, 2}, Color::white()}, {{5, 95}, kBlue},
                        {{95, 95}, Color::white()}});
}

TEST_F(DrawingTest, GradientsBlendBetweenTheirStops) {
  // Radial: red at the centre to blue at radius 40.
  auto radial = canvas({100, 100}, [](GraphicsContext& g) {
    g.drawRadialGradient(Gradient::between(kRed, kBlue), {50, 50}, 0, {50, 50}, 40);
  });
  expectPixels(*radial, {{{50, 50}, kRed}, {{70, 50}, Color::rgba(0.5, 0, 0.5)}, {{50, 90}, kBlue}, {{2, 2}, kBlue}},
               0.04);
  // Not extended: nothing beyond the outer circle.
  auto bounded = canvas({100, 100}, [](GraphicsContext& g) {
    g.drawRadialGradient(Gradient::between(kRed, kBlue), {50, 50}, 0, {50, 50}, 40, false);
  });
  expectPixels(*bounded, {{{50, 50}, kRed}, {{2, 2}, Color::white()}});
  // Linear, three stops, left to right, clipped to a ring for a chart's track.
  Gradient three{{{0, kRed}, {0.5, Color::rgba(0, 1, 0)}, {1, kBlue}}};
  auto linear = canvas({100, 20}, [&](GraphicsContext& g) { g.drawLinearGradient(three, {0, 0}, {100, 0}); });
  expectPixels(*linear, {{{0, 10}, kRed}, {{50, 10}, Color::rgba(0, 1, 0)}, {{99, 10}, kBlue},
                         {{25, 10}, Color::rgba(0.5, 0.5, 0)}},
               0.04);
  auto shaped = canvas({100, 100}, [&](GraphicsContext& g) {
    g.save();
    Path ring;
    ring.addArc({50, 50}, 35, 0, 2 * M_PI, true);
    ring.addArc({50, 50}, 25, 2 * M_PI, 0, false);
    g.clipToPath(ring, FillRule::EvenOdd);
    g.drawLinearGradient(Gradient::between(kRed, kBlue), {0, 0}, {100, 0});
    g.restore();
  });
  expectPixels(*shaped, {{{50, 50}, Color::white()}, {{20, 50}, Color::rgba(0.8, 0, 0.2)}, {{50, 20}, Color::rgba(0.5, 0, 0.5)}},
               0.04);
}

// The width of the ink on the picture's middle rows.
double inkWidth(const Image& image) {
  int minX = image.pixelWidth(), maxX = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (image.pixelAt(x, y).alpha > 0.5) minX = std::min(minX, x), maxX = std::max(maxX, x);
    }
  }
  return maxX < minX ? 0 : (maxX - minX + 1) / image.scale();
}

std::string writeSvg(const std::string& name, const std::string& family, const std::string& weight) {
  const auto dir = std::filesystem::temp_directory_path() / ("mc-svg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / (name + ".svg");
  std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"60\">"
                         "<text x=\"10\" y=\"40\" font-family=\"" << family << "\" font-weight=\"" << weight
                      << "\" font-size=\"30\" fill=\"#000\">Merchant Wallet</text></svg>";
  return path.string();
}

TEST_F(DrawingTest, SvgTextIsSetInTheApplicationsFaces) {
  const double regular = TextLayout::singleLineWidth("Merchant Wallet", *Font::named("OpenSans", 30));
  const double bold = TextLayout::singleLineWidth("Merchant Wallet", *Font::named("OpenSans-Bold", 30));
  struct Case {
    const char* name;
    const char* family;
    const char* weight;
    double width;
  };
  // Generic and unknown families end in Open Sans too, whatever the machine maps them to.
  const Case cases[] = {{"open-sans", "Open Sans", "normal", regular},
                        {"sans-serif", "sans-serif", "normal", regular},
                        {"unknown", "Helvetica Neue", "normal", regular},
                        {"serif", "serif", "normal", regular},
                        {"bold", "Open Sans", "bold", bold}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = Image::fromFile(writeSvg(c.name, c.family, c.weight));
    ASSERT_TRUE(image);
    // Ink is a little narrower than the advance widths.
    EXPECT_NEAR(inkWidth(*image), c.width, 4);
  }
  EXPECT_GT(bold - regular, 12);  // the cases tell the faces apart
}

// A drawing loaded by name reports its size at once and is rasterised the first time any copy
// of it is asked for its pixels, to the same pixels as reading the file there and then.
TEST_F(DrawingTest, NamedDrawingsAreRasterisedOnFirstUseToTheSamePixels) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(resourcesRoot() / "images")) {
    if (entry.path().extension() == ".svg") names.push_back(entry.path().stem().string());
  }
  ASSERT_GT(names.size(), 10u);
  Image::clearCache();
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto path = (resourcesRoot() / "images" / (name + ".svg")).string();
    const std::size_t before = Image::vectorRasterisations();
    auto named = Image::named(name);
    ASSERT_TRUE(named);
    auto tinted = named->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
    auto eager = Image::fromFile(path);
    ASSERT_TRUE(eager);
    const std::size_t afterEager = Image::vectorRasterisations();
    EXPECT_EQ(afterEager, before + 1) << "only the file read at once is drawn";
    EXPECT_EQ(named->size(), eager->size());
    EXPECT_EQ(named->scale(), eager->scale());
    EXPECT_EQ(named->pixelWidth(), eager->pixelWidth());
    EXPECT_EQ(named->pixelHeight(), eager->pixelHeight());
    EXPECT_EQ(Image::vectorRasterisations(), afterEager);
    EXPECT_EQ(tinted->pngData(), eager->pngData());
    EXPECT_EQ(named->pngData(), eager->pngData());
    EXPECT_EQ(Image::vectorRasterisations(), afterEager + 1) << "the copies share one drawing";
  }
}

TEST_F(DrawingTest, AnImageDrawnWhenUsedDrawsOnceOnFirstUseLikeOneDrawnAtOnce) {
  int runs = 0;
  const auto paint = [](cairo_t* cr) {
    GraphicsContext g(cr);
    g.fillRect({0, 0, 3, 2}, kRed);
    g.fillRect({3, 0, 2, 2}, kBlue);
  };
  auto later = Image::drawWhenUsed({5, 2}, false, 2, [&runs, paint](cairo_t* cr) {
    ++runs;
    paint(cr);
  });
  auto copy = later->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
  EXPECT_EQ(later->size(), (Size{5, 2}));
  EXPECT_EQ(later->pixelWidth(), 10);
  EXPECT_EQ(later->pixelHeight(), 4);
  EXPECT_EQ(runs, 0);
  auto now = Image::draw({5, 2}, false, 2, paint);
  EXPECT_EQ(copy->pngData(), now->pngData());
  EXPECT_EQ(later->pixelAt(9, 3), kBlue);
  EXPECT_EQ(runs, 1);
}

// The engine's fontconfig holds exactly the application's faces and the fallback face, however
// they were read (fc-cache's record of their folders or the files themselves).
TEST_F(DrawingTest, TheFontEngineHoldsOnlyTheApplicationsFacesAndTheFallback) {
  using detail::FontEngine;
  std::multiset<std::string> expected;
  for (const char* face : {"OpenSans", "OpenSans-Light", "OpenSans-Semibold", "OpenSans-Bold", "OpenSans-Italic",
                           "OpenSansLight-Italic"}) {
    const auto file = FontEngine::fileOf(face);
    ASSERT_TRUE(file) << face;
    expected.insert(*file);
  }
  for (const auto& file : FontEngine::fallbackFiles()) expected.insert(file);
  const auto configured = FontEngine::shared().configuredFiles();
  EXPECT_EQ(std::multiset<std::string>(configured.begin(), configured.end()), expected);
}

// Drawing an SVG with text, then leaving the process the normal way (static destructors and
// all) must exit with status 0: the font engine once tore down cairo's fonts under librsvg's.
TEST_F(DrawingTest, ExitIsCleanAfterDrawingSvgText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string svg = writeSvg("exit", "Open Sans", "normal");
  EXPECT_EXIT(
      {
        auto image = Image::fromFile(svg);
        const double w = TextLayout::singleLineWidth("after", *Font::named("OpenSans", 12));
        std::exit(image && inkWidth(*image) > 50 && w > 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The application's launch makes the font engine on a thread of its own while it builds its
// first screen; the thread that then lays text out and draws SVG text gets the same engine as
// its default font map, and the engine is made once.
TEST_F(DrawingTest, AnEngineMadeInTheBackgroundServesTheThreadThatDrawsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string svg = writeSvg("background", "Open Sans", "normal");
  EXPECT_EXIT(
      {
        using detail::FontEngine;
        FontEngine::prepareInBackground();
        FontEngine::prepareInBackground();  // once per process
        const double w = TextLayout::singleLineWidth("Dashboard", *Font::named("OpenSans", 17));
        auto& engine = FontEngine::shared();
        const bool sameDefault =
            pango_context_get_font_map(engine.context()) == pango_cairo_font_map_get_default();
        auto image = Image::fromFile(svg);
        FontEngine::finishPreparing();
        std::exit(w > 50 && sameDefault && image && inkWidth(*image) > 50 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ui::testing
