// Reference pictures: screens drawn by the toolkit are compared with PNGs kept next to this file
// (reference/<name>.png), so that any change in how the toolkit draws is seen. A failed
// comparison writes the picture drawn and a difference picture to the build folder and names
// them. After looking at a deliberate change, record new references with
// MC_RECORD_REFERENCES=1 and look at each new PNG before committing it.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Path.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "ReferenceScene.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

namespace fs = std::filesystem;

// A pixel differs when one channel is off by more than this (of 255)...
constexpr int kChannelTolerance = 24;
// ...and a picture differs when more than this share of its pixels do (edges of glyphs may
// move by a fraction of a pixel between library versions).
constexpr double kDifferingShare = 0.002;

struct Comparison {
  long differing = 0;
  long total = 0;
  std::shared_ptr<Image> diff;
};

int channel(std::uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xFF); }

// Compares two pictures of the same pixel size; the difference picture shows the reference
// faintly with every differing pixel in red.
Comparison compare(const Image& reference, const Image& actual) {
  Comparison out;
  const int w = reference.pixelWidth(), h = reference.pixelHeight();
  out.total = long(w) * h;
  cairo_surface_t* a = reference.surface();
  cairo_surface_t* b = actual.surface();
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  out.diff = Image::draw({double(w), double(h)}, true, 1, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, a, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_paint(cr);
  });
  cairo_surface_t* d = out.diff->surface();
  cairo_surface_flush(d);
  unsigned char* dd = cairo_image_surface_get_data(d);
  const unsigned char* ad = cairo_image_surface_get_data(a);
  const unsigned char* bd = cairo_image_surface_get_data(b);
  const int as = cairo_image_surface_get_stride(a), bs = cairo_image_surface_get_stride(b),
            ds = cairo_image_surface_get_stride(d);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t pa, pb;
      std::memcpy(&pa, ad + y * as + x * 4, 4);
      std::memcpy(&pb, bd + y * bs + x * 4, 4);
      bool differs = false;
      for (int shift : {0, 8, 16, 24}) differs |= std::abs(channel(pa, shift) - channel(pb, shift)) > kChannelTolerance;
      if (!differs) continue;
      ++out.differing;
      const std::uint32_t red = 0xFFFF0000u;
      std::memcpy(dd + y * ds + x * 4, &red, 4);
    }
  }
  cairo_surface_mark_dirty(d);
  return out;
}

fs::path referencePath(const std::string& name) { return fs::path(MC_REFERENCE_DIR) / (name + ".png"); }
fs::path outputPath(const std::string& name, const char* kind) {
  fs::create_directories(MC_SNAPSHOT_OUTPUT_DIR);
  return fs::path(MC_SNAPSHOT_OUTPUT_DIR) / (name + "." + kind + ".png");
}

// Checks `actual` against the reference of that name (or records it when asked to).
void expectMatchesReference(const Image& actual, const std::string& name) {
  const fs::path reference = referencePath(name);
  const char* record = std::getenv("MC_RECORD_REFERENCES");
  if (record && std::string(record) == "1") {
    ASSERT_TRUE(actual.writePNG(reference.string()));
    GTEST_SKIP() << "recorded " << reference << ": look at it before committing it";
  }
  const fs::path actualPath = outputPath(name, "actual");
  auto expected = Image::fromFile(reference.string(), 1);
  if (!expected) {
    actual.writePNG(actualPath.string());
    FAIL() << "no reference " << reference << "; drawn: " << actualPath
           << " (record with MC_RECORD_REFERENCES=1 after looking at it)";
  }
  if (expected->pixelWidth() != actual.pixelWidth() || expected->pixelHeight() != actual.pixelHeight()) {
    actual.writePNG(actualPath.string());
    FAIL() << name << ": reference is " << expected->pixelWidth() << "x" << expected->pixelHeight() << ", drawn "
           << actual.pixelWidth() << "x" << actual.pixelHeight() << "; drawn: " << actualPath;
  }
  const Comparison c = compare(*expected, actual);
  if (double(c.differing) > kDifferingShare * double(c.total)) {
    const fs::path diffPath = outputPath(name, "diff");
    actual.writePNG(actualPath.string());
    c.diff->writePNG(diffPath.string());
    ADD_FAILURE() << name << ": " << c.differing << " of " << c.total << " pixels differ from " << reference
                  << "\n  drawn: " << actualPath << "\n  difference: " << diffPath;
  }
}

class ReferenceTest : public IdiomTest {};

TEST_P(ReferenceTest, DealSummaryScreenMatchesItsReference) {
  auto window = showReferenceScene(GetParam());
  advance(1);
  Renderer::Report report;
  auto image = Renderer::render(*window, 1, &report);
  ASSERT_TRUE(image);
  // The scene is what the reference shows: its texts in their faces.
  const auto* title = report.findText("Brunch for two");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->fontName, "OpenSans-Bold");
  ASSERT_TRUE(report.findText("Vouchers redeemed"));
  expectMatchesReference(*image, std::string("deal-summary-") + (GetParam() == UserInterfaceIdiom::Pad ? "tablet" : "phone"));
}

TEST_P(ReferenceTest, AChangeInDrawingIsCaught) {
  auto window = showReferenceScene(GetParam());
  advance(1);
  auto image = Renderer::render(*window, 1);
  ASSERT_TRUE(image);
  const std::string name = std::string("deal-summary-") + (GetParam() == UserInterfaceIdiom::Pad ? "tablet" : "phone");
  auto expected = Image::fromFile(referencePath(name).string(), 1);
  if (!expected) GTEST_SKIP() << "no reference recorded yet";
  // One button a little further right is well over the tolerance.
  auto moved = Image::draw(image->size(), true, 1, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_paint(cr);
    GraphicsContext g(cr);
    g.fillRoundedRect(Rect(40, 300, 120, 44), 6, Color::rgba(0.2, 0.6, 0.2));
  });
  EXPECT_GT(compare(*expected, *moved).differing, static_cast<long>(kDifferingShare * expected->pixelWidth() *
                                                                     expected->pixelHeight()));
  EXPECT_EQ(compare(*expected, *expected).differing, 0);
  // The failure names the pictures it wrote.
  const fs::path actualPath = outputPath(name, "actual"), diffPath = outputPath(name, "diff");
  fs::remove(actualPath);
  fs::remove(diffPath);
  EXPECT_NONFATAL_FAILURE(expectMatchesReference(*moved, name), diffPath.string());
  auto written = Image::fromFile(actualPath.string(), 1);
  auto diff = Image::fromFile(diffPath.string(), 1);
  ASSERT_TRUE(written && diff);
  EXPECT_EQ(compare(*moved, *written).differing, 0);
  EXPECT_EQ(diff->pixelAt(100, 320), Color::rgba(1, 0, 0));
  fs::remove(actualPath);
  fs::remove(diffPath);
}

INSTANTIATE_TEST_SUITE_P(Idioms, ReferenceTest, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
                         idiomName);

}  // namespace
}  // namespace ui::testing
