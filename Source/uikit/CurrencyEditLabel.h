#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/uikit/CurrencyEditLabelDelegate.h"
#include "Source/uikit/KVBlinkingLabel.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"

// A label that edits a money amount in place: it takes key input itself, digits enter from the
// right as minor units (1, 2, 3 show 0.01, 0.12, 1.23), and it shows the amount formatted in its
// currency after every key. The amount is an integer of minor units; a key that would overflow
// it, or make the formatted text longer than `maxAllowedDigits` characters, is refused.
class CurrencyEditLabel : public KVBlinkingLabel, public ui::FocusStepping {
 public:
  static constexpr int kDefaultMaxAllowedDigits = 9;

  explicit CurrencyEditLabel(const ui::Rect& frame = {});
  static std::shared_ptr<CurrencyEditLabel> create(const ui::Rect& frame = {}) {
    return KVBlinkingLabel::create<CurrencyEditLabel>(frame);
  }
  void awakeFromNib() override;

  // Replaces the delegate, sets both the amount and the initial amount, the currency and the
  // return key, and shows the amount. The first digit typed after that replaces the amount
  // shown; every later digit appends, whatever the running amount equals. A set-up that changes
  // nothing shown while the merchant types (a table reload) keeps the typing going.
  void setUp(std::int64_t amount, const std::string& currency, const std::shared_ptr<CurrencyEditLabelDelegate>& delegate,
             ui::ReturnKeyType returnType);

  std::shared_ptr<CurrencyEditLabelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CurrencyEditLabelDelegate>& delegate) { delegate_ = delegate; }
  std::int64_t initialAmount() const { return initialAmount_; }
  std::int64_t amount() const { return amount_; }
  void setAmount(std::int64_t amount) { amount_ = amount; }
  const std::string& currency() const { return currency_; }
  void setCurrency(std::string currency) { currency_ = std::move(currency); }
  int maxAllowedDigits() const { return maxAllowedDigits_; }
  void setMaxAllowedDigits(int digits) { maxAllowedDigits_ = digits; }
  // The amount differs from the one given at set-up.
  bool dirty() const { return amount_ != initialAmount_; }

  // The blinking cursor's state; setting it tells the delegate. It does not take the keyboard.
  bool editing() const { return KVBlinkingLabel::editing(); }
  void setEditing(bool editing);

  // --- key input
  bool canBecomeFirstResponder() const override { return true; }
  bool canResignFirstResponder() const override { return true; }
  bool resignFirstResponder() override;
  bool takesKeyInput() const override { return true; }
  bool hasText() const override { return true; }
  // An amount typed and not sent is typed text, though it shows formatted.
  bool holdsUnsentText() const override { return dirty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  ui::KeyboardType keyboardType() const override { return ui::KeyboardType::NumberPad; }
  // Tab from an amount whose return key is "next" moves on as the return key does.
  bool focusNext(bool backwards) override;
  void setKeyboardType(ui::KeyboardType) {}
  ui::ReturnKeyType returnKeyType() const { return returnType_; }
  void setReturnKeyType(ui::ReturnKeyType type) { returnType_ = type; }

 protected:
  // Light only while it shows the amount the first digit replaces; an amount typed is drawn as
  // text.
  bool showsEditingColor() const override { return editing() && freshEntry_; }

 private:
  // The text of an amount; empty when the currency service gives none.
  std::string formatted(std::int64_t amount) const;
  // One digit typed; false when refused.
  bool typeDigit(int digit);

  std::weak_ptr<CurrencyEditLabelDelegate> delegate_;
  std::int64_t initialAmount_ = 0;
  std::int64_t amount_ = 0;
  std::string currency_;
  ui::ReturnKeyType returnType_ = ui::ReturnKeyType::Send;
  int maxAllowedDigits_ = kDefaultMaxAllowedDigits;
  // The amount shown is the one given at set-up: the next digit starts a fresh amount.
  bool freshEntry_ = true;
};
