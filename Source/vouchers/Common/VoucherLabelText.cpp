/*
 * Builds two-part styled strings and supplies the attribute sets meant for their parts. The
 * attribute sets are immutable and handed out by reference, while each string is built anew from
 * whatever attributes the caller passes.
 */
#include "Source/vouchers/Common/VoucherLabelText.h"

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Color.h"

namespace {
ui::TextAttributes attributes(std::optional<ui::Font> font, ui::Color color) {
  ui::TextAttributes made;
  made.font = std::move(font);
  made.foregroundColor = color;
  return made;
}
}  // namespace

// Made once, on first use (thread-safe statics), and shared by every row.
const ui::TextAttributes& VoucherLabelText::captionAttributes() {
  // Font and colour are read once, on the first call, so a later change in either source would not
  // reach this set. The reference stays valid after the call because the object is static.
  static const ui::TextAttributes made =
      attributes(UIFontRedemption1::MTSemiBoldFontWithSize(12), UIColorMerchant::MTDarkGrayColor());
  return made;
}

const ui::TextAttributes& VoucherLabelText::alertCaptionAttributes() {
  static const ui::TextAttributes made = attributes(UIFontRedemption1::MTSemiBoldFontWithSize(12), UIColorMerchant::MTRedColor());
  return made;
}

const ui::TextAttributes& VoucherLabelText::valueAttributes() {
  static const ui::TextAttributes made = attributes(UIFontRedemption1::MTLightFontWithSize(12), ui::Color::darkGray());
  return made;
}

std::optional<ui::AttributedString> VoucherLabelText::attributedText(const std::optional<std::string>& caption,
                                                                     const ui::TextAttributes& captionAttributes,
                                                                     const std::optional<std::string>& value,
                                                                     const ui::TextAttributes& valueAttributes) {
  // Only an absent caption gives no text, and the value is then dropped too. An empty caption
  // still counts as present.
  if (!caption) return std::nullopt;
  ui::AttributedString text(*caption, captionAttributes);
  // The space belongs to the value's run, so a caption without a value has no trailing space:
  // "Code" and "12" give "Code 12", "Code" alone stays "Code".
  if (value) text.append(ui::AttributedString(" " + *value, valueAttributes));
  return text;
}
