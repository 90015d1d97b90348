/*
 * Turns key presses into an integer amount and shows it formatted. Each digit goes through
 * typeDigit, which works out the next amount, checks it and only then stores it, redraws the label
 * and tells the delegate; deleting takes the last digit off in the same order. A flag shared by
 * set-up, typing and colouring marks whether the next digit replaces the amount or extends it.
 */
#include "Source/uikit/CurrencyEditLabel.h"

#include <limits>

#include "Source/shell/KVCurrencyAmount.h"
#include "platform/ui/Text.h"

CurrencyEditLabel::CurrencyEditLabel(const ui::Rect& frame) : KVBlinkingLabel(frame) {}

void CurrencyEditLabel::awakeFromNib() {
  KVBlinkingLabel::awakeFromNib();
  setUserInteractionEnabled(true);
}

void CurrencyEditLabel::setUp(std::int64_t amount, const std::string& currency,
                              const std::shared_ptr<CurrencyEditLabelDelegate>& delegate,
                              ui::ReturnKeyType returnType) {
  delegate_ = delegate;
  // Compared before the fields are overwritten. Set up with 12, then typed 1 and 2, the label
  // holds 12 again; a repeated set-up with 12 leaves the flag alone, so a 3 gives 123 and not 3.
  const bool sameAsShown = !freshEntry_ && amount == amount_ && amount == initialAmount_ && currency == currency_;
  if (!sameAsShown) freshEntry_ = true;
  amount_ = amount;
  initialAmount_ = amount;
  currency_ = currency;
  returnType_ = returnType;
  setText(formatted(amount_));
  applyTextColor();
}

void CurrencyEditLabel::setEditing(bool editing) {
  KVBlinkingLabel::setEditing(editing);
  if (auto d = delegate()) d->currencyLabelDidChangeEditing(*this);
}

bool CurrencyEditLabel::resignFirstResponder() {
  // The delegate hears that editing ended before the base class gives its answer, whatever that
  // answer is.
  KVBlinkingLabel::setEditing(false);
  if (auto d = delegate()) d->currencyLabelDidChangeEditing(*this);
  return KVBlinkingLabel::resignFirstResponder();
}

std::string CurrencyEditLabel::formatted(std::int64_t amount) const {
  return KVCurrencyAmount::formattedCurrency(currency_, static_cast<double>(amount), false);
}

void CurrencyEditLabel::insertText(const std::string& text) {
  if (text == "\n") {
    if (auto d = delegate()) d->currencyLabelDidPressReturn(*this);
    return;
  }
  if (text.empty()) return;
  for (char c : text) {
    // The number pad sends ASCII digits; anything else is no amount.
    if (c < '0' || c > '9') return;
  }
  // A pasted run of digits enters one digit after the other, each checked on its own.
  for (char c : text) {
    // A refused digit ends the run, but the digits entered before it stay.
    if (!typeDigit(c - '0')) return;
  }
}

bool CurrencyEditLabel::typeDigit(int digit) {
  std::int64_t next = 0;
  if (freshEntry_) {
    // The first key after set-up starts a fresh amount; later keys append even where the
    // running amount passes through the stored one.
    next = digit;
  } else {
    if (amount_ > (std::numeric_limits<std::int64_t>::max() - digit) / 10 ||
        amount_ < std::numeric_limits<std::int64_t>::min() / 10) {
      return false;
    }
    // A negative amount grows away from zero: -12 and a 3 give -123.
    next = amount_ * 10 + (amount_ < 0 ? -digit : digit);
  }
  // Checked on the candidate text before anything is stored, so a refused key leaves the amount,
  // the text and the flag as they were.
  const std::string shown = formatted(next);
  if (shown.empty()) return false;
  // The limit covers the whole formatted text, separators included, and counts code points so that
  // a currency sign of several bytes counts once.
  if (ui::text::codePoints(shown).size() > static_cast<std::size_t>(maxAllowedDigits_)) return false;
  amount_ = next;
  freshEntry_ = false;
  setText(shown);
  applyTextColor();
  if (auto d = delegate()) d->currencyLabelDidChangeAmount(*this, amount_);
  return true;
}

void CurrencyEditLabel::deleteBackward() {
  if (amount_ == 0) return;
  // Division drops the last digit, 1234 to 123, and rounds toward zero, so -5 becomes 0. This also
  // works on an amount just set up, and later digits then append to what is left.
  amount_ /= 10;
  freshEntry_ = false;
  setText(formatted(amount_));
  applyTextColor();
  if (auto d = delegate()) d->currencyLabelDidChangeAmount(*this, amount_);
}

bool CurrencyEditLabel::focusNext(bool backwards) {
  if (backwards || returnType_ != ui::ReturnKeyType::Next) return false;
  if (auto d = delegate()) d->currencyLabelDidPressReturn(*this);
  return true;
}
