#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

// A label with a blinking cursor at its right edge while editing (amount entry).
class KVBlinkingLabel : public ui::Label {
 public:
  using ui::Label::Label;
  // Made in code: the label with its cursor, as loading from a scene makes it.
  template <typename T = KVBlinkingLabel>
  static std::shared_ptr<T> create(const ui::Rect& frame = {}) {
    auto l = std::make_shared<T>(frame);
    l->awakeFromNib();
    return l;
  }
  virtual void awakeFromNib();
  void layoutSubviews() override;

  bool editing() const { return editing_; }
  void setEditing(bool editing);
  std::optional<ui::Color> editingTextColor() const { return editingTextColor_; }
  void setEditingTextColor(std::optional<ui::Color> c) { editingTextColor_ = c; }
  std::optional<ui::Color> normalTextColor() const { return normalTextColor_; }
  void setNormalTextColor(std::optional<ui::Color> c) { normalTextColor_ = c; }
  std::shared_ptr<ui::Layer> cursor() const { return cursor_; }
  void setCursor(std::shared_ptr<ui::Layer> c) { cursor_ = std::move(c); }

 protected:
  // Whether the text shows in the editing colour (light, as a placeholder's) rather than the
  // normal one: while editing, by default.
  virtual bool showsEditingColor() const { return editing_; }
  void applyTextColor();

 private:
  ui::Rect cursorFrame() const;
  bool editing_ = false;
  std::optional<ui::Color> editingTextColor_;
  std::optional<ui::Color> normalTextColor_;
  std::shared_ptr<ui::Layer> cursor_;
};
