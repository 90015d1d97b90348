/*
 * Stores copied text in one shared object and passes it on when a writer is set.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard;
  return pasteboard;
}

void Pasteboard::setString(const std::string& text) {
  text_ = text;
  if (writer_) writer_(text);
}

void Pasteboard::reset() {
  text_.reset();
  writer_ = {};
}

}  // namespace ui
