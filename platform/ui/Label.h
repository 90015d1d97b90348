#pragma once

#include <optional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/View.h"

namespace ui {

enum class BaselineAdjustment { AlignBaselines = 0, AlignCenters = 1, None = 2 };

// Static text: plain or attributed, one face and colour, alignment, lines and truncation,
// shrinking to fit. Labels take no touches unless told to.
class Label : public View {
 public:
  explicit Label(const Rect& frame = {});

  const std::string& text() const { return text_; }
  virtual void setText(const std::string& text);
  // Empty when the label shows plain text.
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  virtual void setAttributedText(std::optional<AttributedString> text);
  // The text the label shows, with its own font and colour where the runs set none.
  AttributedString displayedText() const;

  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; contentChanged(); }
  void setFont(const std::optional<Font>& f) { if (f) setFont(*f); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; setNeedsDisplay(); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; setNeedsDisplay(); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n) { lines_ = n; contentChanged(); }
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode m) { lineBreak_ = m; contentChanged(); }
  bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; setNeedsDisplay(); }
  double minimumScaleFactor() const { return minimumScale_; }
  void setMinimumScaleFactor(double s) { minimumScale_ = s; setNeedsDisplay(); }
  BaselineAdjustment baselineAdjustment() const { return baseline_; }
  void setBaselineAdjustment(BaselineAdjustment b) { baseline_ = b; }
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> c) { shadowColor_ = c; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; }
  // Ends text cut to the line limit with this ("… more") instead of an ellipsis.
  const std::optional<AttributedString>& truncationToken() const { return token_; }
  void setTruncationToken(std::optional<AttributedString> token) { token_ = std::move(token); contentChanged(); }
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double w) { preferredMaxWidth_ = w; contentChanged(); }

  // The font the label draws with in its current width (smaller when shrinking to fit).
  Font effectiveFont() const;
  // The colour the label draws plain text with now.
  Color effectiveTextColor() const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  // A label of several lines without a preferred width wraps at the width it is given.
  bool hasWidthDependentIntrinsicHeight() const override { return lines_ != 1 && preferredMaxWidth_ <= 0; }
  Size intrinsicContentSizeForWidth(double width) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  // Where the text is drawn within the bounds.
  virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;

 private:
  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_;
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Natural;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  bool adjustsFont_ = false;
  double minimumScale_ = 0;
  BaselineAdjustment baseline_ = BaselineAdjustment::AlignBaselines;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  double preferredMaxWidth_ = 0;
  std::optional<AttributedString> token_;
  // Recent measurements (layout asks for the same widths pass after pass).
  struct Measured {
    unsigned version = 0;
    double width = -1;
    Size size;
  };
  mutable Measured measured_[4];
  mutable unsigned nextMeasured_ = 0;
};

}  // namespace ui
