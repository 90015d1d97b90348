/*
 * Declares a multi-line text view, editable by default, and the delegate that can veto or follow
 * its edits. The text and selection live in one EditableText, while the font, insets and width
 * decide how it wraps and so how high the scrolled content is. Setters that affect wrapping
 * measure the content again; those that only change the look ask for a redraw.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/EditableText.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextStyle.h"

namespace ui {

// Named ahead because the delegate's methods take the view by reference before the class is
// defined.
class TextView;

class TextViewDelegate : public ScrollViewDelegate {
 public:
  // Returning false keeps the view from becoming first responder. It isn't asked again while the
  // view already is.
  virtual bool textViewShouldBeginEditing(TextView& t) { (void)t; return true; }
  virtual void textViewDidBeginEditing(TextView& t) { (void)t; }
  virtual void textViewDidEndEditing(TextView& t) { (void)t; }
  // Asked before each typed or deleted change, with the range in the text as it still stands;
  // false cancels the change. Text set through setText() doesn't pass here.
  virtual bool shouldChangeTextInRange(TextView& t, Range range, const std::string& replacement) {
    (void)t; (void)range; (void)replacement;
    return true;
  }
  // Called once the new text is in place and the content size is updated, just before the
  // notification is posted.
  virtual void textViewDidChange(TextView& t) { (void)t; }
};

inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

// Several lines of (editable) text in a scroll view.
class TextView : public ScrollView {
 public:
  explicit TextView(const Rect& frame = {});

  const std::string& text() const { return edit_.text; }
  void setText(const std::string& text);
  const Font& font() const { return font_; }
  // Another font wraps differently, so the content height is worked out anew.
  void setFont(const Font& f) { font_ = f; updateContentSize(); }
  // An empty value keeps the current font.
  void setFont(const std::optional<Font>& f) { if (f) setFont(*f); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
  TextAlignment textAlignment() const { return alignment_; }
  // Alignment only shifts lines within the same width, so the content size stays valid.
  void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(EdgeInsets i) { inset_ = i; updateContentSize(); }
  bool isEditable() const { return editable_; }
  void setEditable(bool e) { editable_ = e; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
  // Null when none is set or the delegate is gone, so callers check it on each use.
  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& d) {
    delegate_ = d;
    // The base class gets the same object, as a TextViewDelegate is a ScrollViewDelegate too.
    ScrollView::setDelegate(d);
  }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool takesKeyInput() const override { return editable_; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool hasText() const override { return !edit_.text.empty(); }
  // Text that the user can't edit doesn't count as unsent.
  bool holdsUnsentText() const override { return editable_ && !edit_.text.empty(); }
  bool moveCaret(CaretMove move, bool extendSelection) override;
  void deleteForward() override;
  std::string selectedText() const override;
  void selectAll() override;
  // Where typing goes (UTF-16); the end of the text unless moved.
  Range selectedRange() const;
  void setSelectedRange(std::optional<Range> r) { edit_.select(r); setNeedsDisplay(); }
  // Where the caret is drawn before the character at `offset` (UTF-16) as the text wraps: no
  // width, a line's height, in the view's coordinates.
  Rect caretRect(std::size_t offset) const;

  void touchesEnded(const Touch& touch) override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(Size size) const override;
  void setBounds(const Rect& b) override;
  void setFrame(const Rect& f) override;

 private:
  void replace(Range range, const std::string& replacement);
  // Needed after any change of text, font, insets or width, since textRect() takes its height from
  // the content size.
  void updateContentSize();
  // Where the text is drawn, and how it is laid out there for the caret.
  Rect textRect() const;
  TextLayout::Options caretLayoutOptions() const;
  EditableText edit_;
  Font font_;
  Color textColor_ = Color::black();
  // Natural is laid out as Left, both for drawing and for placing the caret.
  TextAlignment alignment_ = TextAlignment::Natural;
  EdgeInsets inset_{8, 0, 8, 0};
  bool editable_ = true;
  bool selectable_ = true;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  // Doesn't keep the delegate alive; its owner has to.
  std::weak_ptr<TextViewDelegate> delegate_;
  // Set and cleared along with first responder status; draw() shows the caret and selection only
  // while it is true.
  bool editing_ = false;
};

}  // namespace ui
