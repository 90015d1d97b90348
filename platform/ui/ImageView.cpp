#include "platform/ui/ImageView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace ui {

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : ImageView(Rect({0, 0}, image ? image->size() : Size{})) {
  image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  contentChanged();
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Size ImageView::intrinsicContentSize() const {
  if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return image_->size();
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
  auto img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!img) return;
  const Rect r = img->isResizable() ? bounds() : GraphicsContext::imageRect(img->size(), bounds(), contentMode());
  context.drawImage(*img, r, tintColor());
}

}  // namespace ui
