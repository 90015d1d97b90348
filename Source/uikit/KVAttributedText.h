#pragma once

#include "Source/shell/KVStyledText.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextStyle.h"

// Styled text (fine print and messages read from HTML) as the toolkit's attributed text.
class KVAttributedText {
 public:
  // Each run gets the application's face for its family and emphasis (bold, italic; families
  // the application does not have become Open Sans), its size, its colour or `textColor`,
  // underline and strike-through; links are drawn in `linkColor` unless they set a colour.
  static ui::AttributedString fromStyledText(const KVStyledText& text, const ui::Color& textColor,
                                             const ui::Color& linkColor);
  // The face name for a family or face name with emphasis ("OpenSans-Light" + bold is
  // "OpenSans-Bold"; there is no bold italic face, so bold wins).
  static std::string faceName(const std::string& family, bool bold, bool italic);
};
