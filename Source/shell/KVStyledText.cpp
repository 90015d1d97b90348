/*
 * Builds text as a list of styled runs, none of them empty: append() skips empty text, and
 * trimming removes the runs it empties.
 */
#include "Source/shell/KVStyledText.h"

void KVStyledText::append(const std::string& text, const KVTextStyle& style) {
  if (text.empty()) return;
  if (!runs_.empty() && runs_.back().style == style) {
    runs_.back().text += text;
    return;
  }
  runs_.push_back({text, style});
}

std::string KVStyledText::string() const {
  std::string out;
  for (const auto& run : runs_) out += run.text;
  return out;
}

void KVStyledText::trimTrailingWhitespace() {
  while (!runs_.empty()) {
    auto& text = runs_.back().text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.pop_back();
    if (!text.empty()) return;
    // Nothing is left of this run, so the trim goes on into the one before.
    runs_.pop_back();
  }
}
