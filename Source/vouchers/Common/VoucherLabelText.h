#pragma once

#include <optional>
#include <string>

#include "platform/ui/TextStyle.h"

// "Caption value" texts of the voucher rows and the detail's status lines: the caption in its
// attributes, one space and the value in the value attributes. No caption: no text at all.
class VoucherLabelText {
 public:
  static const ui::TextAttributes& captionAttributes();       // semibold 12, dark grey of the palette
  static const ui::TextAttributes& alertCaptionAttributes();  // semibold 12, red
  static const ui::TextAttributes& valueAttributes();         // light 12, the platform's dark grey

  static std::optional<ui::AttributedString> attributedText(const std::optional<std::string>& caption,
                                                            const ui::TextAttributes& captionAttributes,
                                                            const std::optional<std::string>& value,
                                                            const ui::TextAttributes& valueAttributes);
};
