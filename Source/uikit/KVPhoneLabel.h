#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

// A label that shows a phone number underlined and dials it when tapped.
class KVPhoneLabel : public ui::Label {
 public:
  using ui::Label::Label;
  template <typename T = KVPhoneLabel>
  static std::shared_ptr<T> create(const ui::Rect& frame = {}) {
    auto l = std::make_shared<T>(frame);
    l->awakeFromNib();
    return l;
  }
  // Takes touches and dials on a tap.
  virtual void awakeFromNib();
  void didTapLabelWithGesture(ui::GestureRecognizer& gesture);
  // A plain text becomes an attributed one (underlined).
  void setText(const std::string& text) override;
  // Adds a dotted underline in petrol blue over the whole text; none clears the text.
  void setAttributedText(std::optional<ui::AttributedString> text) override;
};
