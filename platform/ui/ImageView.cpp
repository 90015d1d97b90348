/*
 * Shows an image, or a placeholder until one has loaded from a URL. Each request or cancel raises
 * loadGeneration_, and an answer is shown only while the number it captured is still current,
 * which keeps a reused view from showing an old picture. Later changes of picture go through
 * showImage, which reports them with contentChanged.
 */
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
  cancelImageLoad();
  imageURL_.reset();
  showImage(std::move(image));
}

void ImageView::showImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  contentChanged();
}

void ImageView::cancelImageLoad() {
  // Raised before the cancel, so the cancelled load's completion finds another number and leaves
  // the view as it is.
  ++loadGeneration_;
  auto pending = load_;
  load_ = {};
  pending.cancel();
}

void ImageView::setImageWithURL(const std::string& url, std::shared_ptr<Image> placeholder,
                                ImageLoader::Completion completion) {
  cancelImageLoad();
  imageURL_ = url;
  showImage(std::move(placeholder));
  auto loader = loader_ ? loader_ : ImageLoader::shared();
  // Read after cancelImageLoad has raised it: if one request captures 1 and the next 2, the first
  // answer no longer matches.
  const std::uint64_t generation = loadGeneration_;
  // Held weakly: a load does not keep the view alive, and the caller's completion is still told
  // once the view has gone.
  std::weak_ptr<ImageView> weak = sharedAs<ImageView>();
  load_ = loader->load(url, [weak, generation, completion = std::move(completion)](
                                std::shared_ptr<Image> image, std::optional<foundation::DomainError> error) {
    auto self = weak.lock();
    // Only the latest request of this view may change what it shows.
    if (self && self->loadGeneration_ == generation) {
      self->load_ = {};
      if (image) self->showImage(image);
    }
    if (completion) completion(std::move(image), std::move(error));
  });
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Size ImageView::intrinsicContentSize() const {
  if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return image_->size();
}

void ImageView::draw(GraphicsContext& context, const Rect&) {
  // Highlighted without a highlighted image falls back to the plain one.
  auto img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!img) return;
  const Rect r = img->isResizable() ? bounds() : GraphicsContext::imageRect(img->size(), bounds(), contentMode());
  context.drawImage(*img, r, tintColor());
}

}  // namespace ui
