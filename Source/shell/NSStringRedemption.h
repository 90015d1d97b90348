#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Source/shell/KVStyledText.h"

// Outside HTML (fine print from the back end) as styled text.
class NSStringRedemption {
 public:
  // Reads `html` (UTF-8; invalid bytes become U+FFFD) with the face `fontName` at `pointSize` as
  // the base style, through a subset of HTML of our own: inline emphasis (b, strong, i, em, u,
  // s, del and the "style" attribute's font-weight, font-style, text-decoration, color,
  // font-size, font-family; the font tag's color and face), paragraphs and other blocks as line
  // breaks, br, ul/ol lists with "• " and "1. " markers, named and numeric character references,
  // and white space collapsed as HTML does. Nothing is loaded and nothing runs: script, style,
  // embedded documents and images are dropped with their content, links keep only their text
  // (marked as a link, without the address). The output is bounded: text past a megabyte is left
  // out, and past 128 runs of their own style the rest keeps the last run's style.
  static std::optional<KVStyledText> htmlWithFont(std::string_view html, const std::string& fontName,
                                                  double pointSize);
};
