#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ui {

// The general pasteboard: the text last copied. While a window shows, what is copied also goes
// to the desktop's clipboard (the window host sets the writer). Main thread only.
class Pasteboard {
 public:
  static Pasteboard& general();

  void setString(const std::string& text);
  const std::optional<std::string>& string() const { return text_; }

  // Where copied text goes besides this pasteboard; none while no window shows.
  void setSystemWriter(std::function<void(const std::string&)> writer) { writer_ = std::move(writer); }
  // Empty, no writer (tests).
  void reset();

 private:
  std::optional<std::string> text_;
  std::function<void(const std::string&)> writer_;
};

}  // namespace ui
