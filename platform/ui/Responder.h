#pragma once

#include <memory>
#include <string>

namespace ui {

class Touch;

enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3,
                          NumberPad = 4, PhonePad = 5, NamePhonePad = 6, EmailAddress = 7,
                          DecimalPad = 8 };
enum class ReturnKeyType { Default = 0, Go = 1, Next = 4, Search = 6, Send = 7, Done = 9 };
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

// Something that can be the first responder and takes part in the responder chain
// (views and view controllers).
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  virtual ~Responder() = default;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Becomes the application's first responder (resigning the current one); shows the keyboard
  // when this responder takes key input.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // Key input: typed text ("\n" is return) and deletion; the keyboard model delivers them.
  virtual bool takesKeyInput() const { return false; }
  virtual void insertText(const std::string& text) { (void)text; }
  virtual void deleteBackward() {}
  virtual bool hasText() const { return false; }
  // What the person typed here and has not sent yet (a field's text, an amount changed in place):
  // Escape and the idiom switch must not drop it.
  virtual bool holdsUnsentText() const { return false; }
  virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
  // Desktop key input: caret moves (extending the selection with shift), forward deletion,
  // the clipboard's operations and an input method's text being composed.
  enum class CaretMove { Left, Right, Up, Down, LineStart, LineEnd };
  virtual bool moveCaret(CaretMove move, bool extendSelection) { (void)move; (void)extendSelection; return false; }
  virtual void deleteForward() {}
  virtual std::string selectedText() const { return {}; }
  virtual void selectAll() {}
  virtual void setMarkedText(const std::string& text) { (void)text; }

  // Touches travel up the responder chain until someone handles them.
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);

 protected:
  // Hooks around first-responder changes.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
  friend class Application;
};

}  // namespace ui
