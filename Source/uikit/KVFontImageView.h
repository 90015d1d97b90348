#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// An image view that shows an icon-font glyph while it has no image.
class KVFontImageView : public ui::ImageView {
 public:
  using ui::ImageView::ImageView;

  const std::string& iconIdentifier() const { return iconIdentifier_; }
  // Stores the glyph and makes it the label's text.
  void setIconIdentifier(const std::string& identifier);
  std::optional<ui::Color> iconColor() const { return iconColor_; }
  // Stores the colour and makes it the label's text colour.
  void setIconColor(std::optional<ui::Color> color);
  // The label that draws the glyph, made on first access.
  std::shared_ptr<ui::Label> defaultView();
  void setDefaultView(std::shared_ptr<ui::Label> label);
  // Sets the image, then hides the glyph exactly when there is an image.
  void setImage(std::shared_ptr<ui::Image> image) override;

 private:
  std::string iconIdentifier_;
  std::optional<ui::Color> iconColor_;
  std::shared_ptr<ui::Label> defaultView_;
};
