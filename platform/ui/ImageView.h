#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageLoader.h"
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

  // Shows the placeholder (or nothing) at once and the image at the URL once it has loaded.
  // A later call, or setImage(), supersedes a load still under way: its answer never shows
  // (a reused cell showing another row's URL keeps its own image). A failed load leaves the
  // placeholder. `completion` is told once, on the main queue (cancelled when superseded).
  void setImageWithURL(const std::string& url, std::shared_ptr<Image> placeholder = nullptr,
                       ImageLoader::Completion completion = {});
  void cancelImageLoad();
  // The URL last asked for, until setImage() replaces it.
  const std::optional<std::string>& imageURL() const { return imageURL_; }
  // The loader to use (the shared one when none).
  void setImageLoader(std::shared_ptr<ImageLoader> loader) { loader_ = std::move(loader); }

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  void showImage(std::shared_ptr<Image> image);
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> highlightedImage_;
  std::optional<std::string> imageURL_;
  ImageLoader::Handle load_;
  std::uint64_t loadGeneration_ = 0;
  std::shared_ptr<ImageLoader> loader_;
  bool highlighted_ = false;
};

}  // namespace ui
