#pragma once

#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

class Label;

// A rounded count badge: an unsigned value in a label on a coloured pill. Its layout step sizes
// the pill around the text (at least `minimumSize` high and never narrower than high, `padding`
// around the text) and keeps the badge's centre; subclasses replace layoutBadge() to place it.
class BadgeView : public View {
 public:
  explicit BadgeView(const Rect& frame = {});

  unsigned badgeValue() const { return value_; }
  void setBadgeValue(unsigned value);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color badgeColor() const { return badgeColor_; }
  void setBadgeColor(Color c);
  Color textColor() const { return textColor_; }
  void setTextColor(Color c);
  double minimumSize() const { return minimumSize_; }
  void setMinimumSize(double s) { minimumSize_ = s; changed(); }
  double padding() const { return padding_; }
  void setPadding(double p) { padding_ = p; changed(); }
  // A zero value hides the badge when set.
  bool hidesWhenZero() const { return hidesWhenZero_; }
  void setHidesWhenZero(bool h);

  // The label that shows the value (made on first use).
  std::shared_ptr<Label> valueLabel();
  // The badge's size for the current text.
  Size badgeSize();

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  void layoutSubviews() override;

 protected:
  // The layout step: sizes the badge around its centre, rounds it and centres the label.
  virtual void layoutBadge();

 private:
  void changed();
  void updateHidden();
  unsigned value_ = 0;
  Font font_ = Font::systemFont(12);
  Color badgeColor_ = Color::rgba(1, 0.23, 0.19);
  Color textColor_ = Color::white();
  double minimumSize_ = 20;
  double padding_ = 6;
  bool hidesWhenZero_ = false;
  std::shared_ptr<Label> label_;
};

}  // namespace ui
