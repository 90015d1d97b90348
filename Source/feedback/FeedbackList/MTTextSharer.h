#pragma once

#include <memory>
#include <string>

namespace ui {
class View;
class ViewController;
}  // namespace ui

// Shares a text from a screen: through the toolkit's share sheet, or through a social compose
// sheet, which this platform does not have.
class MTTextSharer {
 public:
  MTTextSharer() = delete;
  // Presents the share sheet with the text to read and copy, anchored at the sender on the tablet;
  // answers whether the sheet was made.
  static bool shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                        const std::shared_ptr<ui::View>& sender);
  // No compose sheet exists here: answers false and shows nothing.
  static bool tweetText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                        const std::shared_ptr<ui::View>& sender);
};
