#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class Image;

// Shows an image by a content mode; template images take the view's tint colour.
class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = {});
  explicit ImageView(std::shared_ptr<Image> image);

  std::shared_ptr<Image> image() const { return image_; }
  virtual void setImage(std::shared_ptr<Image> image);
  std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; setNeedsDisplay(); }

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace ui
