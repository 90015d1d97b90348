#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextLayout.h"

namespace ui {

// The text an editable view holds, with its selection: the editing a one-line field and a
// multi-line view share. Offsets are UTF-16, as the delegates see them.
struct EditableText {
  std::string text;
  std::optional<Range> selection;
  std::optional<std::size_t> anchor;  // the fixed end of a selection extended with the keys
  // The character the caret belongs to where directions meet: the one typed last; a click says
  // which one it put the caret by; anything else leaves it to the line's direction.
  TextLayout::CaretAffinity affinity = TextLayout::CaretAffinity::Line;

  // Sets the text and forgets the selection.
  void assign(const std::string& t);
  // The selection typing replaces; the end of the text unless set (or no longer inside it).
  Range selectedRange() const;
  void select(std::optional<Range> r, TextLayout::CaretAffinity side = TextLayout::CaretAffinity::Line) {
    selection = r;
    anchor.reset();
    affinity = side;
  }
  void selectAll();
  std::string selectedText() const;
  // What a delete key removes: the selection, else the character before / after the caret;
  // none at the start / end.
  std::optional<Range> backwardDeletionRange() const;
  std::optional<Range> forwardDeletionRange() const;
  // Replaces `range` (the delegate agreed) and puts the caret after the replacement.
  void replace(Range range, const std::string& replacement);

  // Where Up, Down, LineStart and LineEnd take the caret from `focus`; the view knows its lines.
  using LineMove = std::function<std::size_t(Responder::CaretMove move, std::size_t focus)>;
  // Moves the caret by a character (Left/Right) or as `lineMove` says; with `extend` the
  // selection grows from its anchor.
  void moveCaret(Responder::CaretMove move, bool extend, const LineMove& lineMove);
};

}  // namespace ui
