#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/EditableText.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextStyle.h"

namespace ui {

class Button;
class TextField;

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& f) { (void)f; return true; }
  virtual void textFieldDidBeginEditing(TextField& f) { (void)f; }
  virtual bool textFieldShouldEndEditing(TextField& f) { (void)f; return true; }
  virtual void textFieldDidEndEditing(TextField& f) { (void)f; }
  // The UTF-16 range of the current text that `replacement` would replace; false blocks it.
  virtual bool shouldChangeCharactersInRange(TextField& f, Range range, const std::string& replacement) {
    (void)f; (void)range; (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(TextField& f) { (void)f; return true; }
  virtual bool textFieldShouldReturn(TextField& f) { (void)f; return true; }
};

// One line of editable text. Typing (through the keyboard model) asks the delegate for each
// change with its range and replacement, then sends editing-changed.
class TextField : public Control {
 public:
  explicit TextField(const Rect& frame = {});

  const std::string& text() const { return edit_.text; }
  // Sets the text without asking the delegate or sending events, as assigning does.
  virtual void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) {
    placeholder_ = std::move(p);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
  }
  std::optional<AttributedString> attributedPlaceholder() const { return attributedPlaceholder_; }
  void setAttributedPlaceholder(std::optional<AttributedString> p) { attributedPlaceholder_ = std::move(p); setNeedsDisplay(); }
  const Font& font() const { return font_; }
  void setFont(const Font& f) { font_ = f; setNeedsDisplay(); invalidateIntrinsicContentSize(); }
  void setFont(const std::optional<Font>& f) { if (f) setFont(*f); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s) { borderStyle_ = s; setNeedsDisplay(); }

  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool s) { secure_ = s; setNeedsDisplay(); }
  KeyboardType keyboardType() const override { return keyboardType_; }
  void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
  AutocapitalizationType autocapitalizationType() const { return autocap_; }
  void setAutocapitalizationType(AutocapitalizationType a) { autocap_ = a; }
  bool clearsOnBeginEditing() const { return clearsOnBegin_; }
  void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }

  TextFieldViewMode clearButtonMode() const { return clearMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; setNeedsLayout(); }
  std::shared_ptr<View> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> v);
  TextFieldViewMode leftViewMode() const { return leftMode_; }
  void setLeftViewMode(TextFieldViewMode m) { leftMode_ = m; setNeedsLayout(); }
  std::shared_ptr<View> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> v);
  TextFieldViewMode rightViewMode() const { return rightMode_; }
  void setRightViewMode(TextFieldViewMode m) { rightMode_ = m; setNeedsLayout(); }
  // Whether each side view / the clear button shows now (by its mode and the editing state).
  bool isLeftViewShown() const;
  bool isRightViewShown() const;
  bool isClearButtonShown() const;

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }
  bool isEditing() const { return editing_; }
  // The selection typing replaces (UTF-16); the end of the text unless set.
  Range selectedRange() const;
  void setSelectedRange(std::optional<Range> r) { edit_.select(r); setNeedsDisplay(); }

  // The clear button's tap: asks the delegate, empties the text.
  void clear();

  virtual Rect textRectForBounds(const Rect& bounds) const;
  virtual Rect editingRectForBounds(const Rect& bounds) const;
  virtual Rect placeholderRectForBounds(const Rect& bounds) const;
  virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
  virtual Rect leftViewRectForBounds(const Rect& bounds) const;
  virtual Rect rightViewRectForBounds(const Rect& bounds) const;

  // Responder: the field takes key input while enabled.
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool takesKeyInput() const override { return true; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool hasText() const override { return !edit_.text.empty(); }
  // Only what was typed here: a text the program put in (a stored value, a choice from a list) is
  // not the person's to lose.
  bool holdsUnsentText() const override { return typed_ && !edit_.text.empty(); }
  bool moveCaret(CaretMove move, bool extendSelection) override;
  void deleteForward() override;
  // Nothing from a secure field: a password never reaches the clipboard.
  std::string selectedText() const override;
  void selectAll() override;
  // An input method's text being composed, drawn underlined at the caret until typed.
  void setMarkedText(const std::string& text) override;
  const std::string& markedText() const { return marked_; }

  void touchesEnded(const Touch& touch) override;
  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }

  // The text as drawn (bullets when secure).
  std::string displayedText() const;
  // Where the caret is drawn (field coordinates): none while not editing or while a selection
  // shows instead.
  std::optional<Rect> caretRect() const;

 private:
  bool replace(Range range, const std::string& replacement);
  // The text as drawn (bullets when secure) with the input method's composition at the caret:
  // where the caret stands in it and how long the composition is (UTF-16).
  struct Shown {
    std::u16string text;
    std::size_t caret = 0;
    std::size_t marked = 0;
  };
  Shown shown() const;
  // Where the drawn text starts in the rect, as its alignment puts it.
  double textOriginX(const Rect& r, const std::string& drawn) const;
  // The place in the text (UTF-16) nearest a point of the field, as the text is drawn, and the
  // character it belongs to.
  TextLayout::Place placeAt(Point p) const;
  // Key input changed the text (the delegate may have put it in itself, as a formatter does).
  void noteTyped(const std::string& before);
  EditableText edit_;
  std::string placeholder_;
  std::optional<AttributedString> attributedPlaceholder_;
  Font font_;
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  AutocapitalizationType autocap_ = AutocapitalizationType::Sentences;
  bool clearsOnBegin_ = false;
  TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
  std::shared_ptr<View> leftView_;
  TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
  std::shared_ptr<View> rightView_;
  TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
  std::shared_ptr<Button> clearButton_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  // Typed into since the text was last empty.
  bool typed_ = false;
  std::string marked_;
};

}  // namespace ui
