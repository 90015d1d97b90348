#pragma once

#include <memory>
#include <string>

namespace ui {
class Image;
}

// One page of the onboarding tour: an illustration, a title and a subtitle.
class MTOnboardingTileDO {
 public:
  MTOnboardingTileDO(std::string title, std::string subTitle, std::shared_ptr<ui::Image> image)
      : title_(std::move(title)), subtitle_(std::move(subTitle)), image_(std::move(image)) {}
  static std::shared_ptr<MTOnboardingTileDO> onboardingTileDOWithTitle(std::string title, std::string subTitle,
                                                                       std::shared_ptr<ui::Image> image) {
    return std::make_shared<MTOnboardingTileDO>(std::move(title), std::move(subTitle), std::move(image));
  }

  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  // None when the application has no image of the page's name.
  const std::shared_ptr<ui::Image>& image() const { return image_; }

 private:
  std::string title_;
  std::string subtitle_;
  std::shared_ptr<ui::Image> image_;
};
