#pragma once

#include <optional>
#include <string>
#include <vector>

// How a run of text looks: the face family and size it was given, and the emphasis on top.
// The UI layer turns this into its own attributed text (bold/italic pick the matching face).
struct KVTextStyle {
  std::string fontName;
  double pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  std::optional<std::string> color;  // "#RRGGBB"
  bool link = false;  // inside a link (shown as one; where it points is not kept)
  bool operator==(const KVTextStyle&) const = default;
};

struct KVTextRun {
  std::string text;  // UTF-8
  KVTextStyle style;
  bool operator==(const KVTextRun&) const = default;
};

// Text in runs of one style each; neighbouring runs of the same style are merged.
class KVStyledText {
 public:
  void append(const std::string& text, const KVTextStyle& style);
  const std::vector<KVTextRun>& runs() const { return runs_; }
  // The plain text of all runs.
  std::string string() const;
  bool empty() const { return runs_.empty(); }
  // Drops trailing white space and line breaks.
  void trimTrailingWhitespace();

 private:
  std::vector<KVTextRun> runs_;
};
