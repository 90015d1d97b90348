#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/TextStyle.h"

typedef struct _cairo cairo_t;

namespace ui {

// Text measurement and drawing with Pango at 72 dpi (one point is one unit), over the
// application's own faces only, so that sizes are the same on every machine.
class TextLayout {
 public:
  struct Options {
    Size within{0, 0};  // 0 = unlimited in that dimension
    int numberOfLines = 0;  // 0 = as many as needed
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    // With a width and a line limit: text that needs more lines is cut at a character so that
    // it ends with this token ("… more") on the last line, instead of an ellipsis.
    std::optional<AttributedString> truncationToken;
  };

  // The size that the text takes (rounded up to whole points by callers that need it).
  static Size measure(const std::string& text, const Font& font, const Options& options);
  static Size measure(const AttributedString& text, const Font& font, const Options& options);
  // The width of the text on one line.
  static double singleLineWidth(const std::string& text, const Font& font);
  // How many lines the text takes within the width.
  static int lineCount(const std::string& text, const Font& font, double width);

  // Where right-to-left and left-to-right text meet, a place between two characters has two
  // spots on the line: the edge of the character before it and the edge of the one after it.
  // The caret belongs to one of them: the one before (the character just typed, or one clicked
  // on its trailing half) or the one after (clicked on its leading half), and is drawn at that
  // character's edge, where a character typed in its direction shows next. Without one, it is
  // drawn where a character in the line's own direction would go.
  enum class CaretAffinity { Line, Backward, Forward };
  struct Place {
    std::size_t offset = 0;  // UTF-16
    CaretAffinity affinity = CaretAffinity::Line;
  };

  // Where the caret stands before the character at `offset` (UTF-16; the text's length for its
  // end) of the text laid out as drawn with the options: a rect of no width and the line's
  // height, from the layout's top left. It follows the wrapping, so a place on a wrapped line is
  // measured from where that line starts.
  static Rect caretRect(const std::string& text, const Font& font, const Options& options, std::size_t offset,
                        CaretAffinity affinity = CaretAffinity::Line);
  // The place (UTF-16 offset) nearest to a point of the text laid out with the options; a point
  // beside a wrapped line is that line's end, not the start of the next one.
  static std::size_t offsetAt(const std::string& text, const Font& font, const Options& options, Point point);
  // The same, with the character the place belongs to: the one the point is on.
  static Place placeAt(const std::string& text, const Font& font, const Options& options, Point point);
  // Where each line of the text laid out with the options starts (UTF-16 offsets, the first 0).
  static std::vector<std::size_t> lineStarts(const std::string& text, const Font& font, const Options& options);

  // The text of each line as laid out with the options (after any truncation).
  static std::vector<std::string> lines(const AttributedString& text, const Font& font, const Options& options);
  // The text as it is laid out: the truncation token applied where the text overflows.
  static AttributedString displayed(const AttributedString& text, const Font& font, const Options& options);
  // The families the glyphs come from, in order of first use ("Open Sans", and the fallback
  // face for characters the application's faces lack).
  static std::vector<std::string> families(const AttributedString& text, const Font& font);

  // The layouts made so far in this process, the bytes of text they held and the largest one
  // (tests count the work a screen's text costs; resetWork() starts the count again).
  struct Work {
    std::uint64_t layouts = 0;
    std::uint64_t bytes = 0;
    std::size_t largest = 0;
  };
  static Work work();
  static void resetWork();

  // What was drawn, for tests and snapshots.
  struct DrawnRun {
    std::string text;
    std::string fontName;
    double pointSize = 0;
    Color color;
    Rect rect;  // in the drawing's coordinates (device units before scale)
  };
  // Draws within `rect`, vertically centred (as labels draw), clipped to the rect height.
  static void draw(cairo_t* cr, const AttributedString& text, const Font& font, const Color& color,
                   const Rect& rect, const Options& options, bool centerVertically = true);
};

}  // namespace ui
