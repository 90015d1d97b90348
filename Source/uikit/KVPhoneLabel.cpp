/*
 * Underlines whatever text the label is given and, on a tap, opens a telprompt URL built from that
 * text. Plain and attributed text both go through the attributed setter, so neither misses the
 * underline.
 */
#include "Source/uikit/KVPhoneLabel.h"

#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"

void KVPhoneLabel::awakeFromNib() {
  setUserInteractionEnabled(true);
  // The label keeps the recognizer, so its handler holds the label weakly to avoid a cycle.
  // Getting the shared pointer needs a label already owned by one, which is why this cannot run
  // from a constructor.
  std::weak_ptr<KVPhoneLabel> weak = sharedAs<KVPhoneLabel>();
  addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto self = weak.lock()) self->didTapLabelWithGesture(g);
  }));
}

void KVPhoneLabel::didTapLabelWithGesture(ui::GestureRecognizer&) {
  const std::string& t = text();
  // Only the ends are trimmed of what is not a decimal digit; inner characters stay.
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t begin = 0, end = t.size();
  while (begin < end && !isDigit(t[begin])) ++begin;
  while (end > begin && !isDigit(t[end - 1])) --end;
  const std::string url = "telprompt://" + t.substr(begin, end - begin);
  if (!foundation::Url::parse(url)) return;
  ui::Application::shared().openURL(url);
}

void KVPhoneLabel::setText(const std::string& text) { setAttributedText(ui::AttributedString(text)); }

void KVPhoneLabel::setAttributedText(std::optional<ui::AttributedString> text) {
  if (!text) {
    ui::Label::setAttributedText(std::nullopt);
    return;
  }
  // The underline goes onto a copy, over its full length, and only the copy reaches the base
  // label.
  ui::AttributedString copy = *text;
  ui::TextAttributes underline;
  underline.underlineStyle = ui::UnderlineStyle::Single | ui::UnderlineStyle::PatternDot;
  underline.underlineColor = UIColorMerchant::MTPetrolBlueColor();
  copy.addAttributes(underline, 0, copy.length());
  ui::Label::setAttributedText(copy);
}
