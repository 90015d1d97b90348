#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

class MTOnboardingCollectionViewCell;

// Told when a page's done button is tapped (the onboarding screen).
class MTOnboardingCollectionViewCellDelegate {
 public:
  virtual ~MTOnboardingCollectionViewCellDelegate() = default;
  virtual void onboardingCollectionViewCell(MTOnboardingCollectionViewCell& cell, ui::Button& doneButton) = 0;
};

// One page of the tour: its illustration and, on the last page, the done button.
class MTOnboardingCollectionViewCell : public ui::CollectionViewCell {
 public:
  // The cell's file: "MTOnboardingCollectionViewCell" on the tablet, "..._iPhone" otherwise.
  static std::string nibName();
  static std::string reuseIdentifier() { return "MTOnboardingCollectionViewCell"; }
  // Both files, each building the cell for its device.
  static void registerNibs();

  explicit MTOnboardingCollectionViewCell(bool phone);

  void awakeFromNib() override;
  void setup();
  void layoutSubviews() override;

  std::shared_ptr<ui::ImageView> imageview() const { return imageview_.lock(); }
  std::shared_ptr<ui::Button> doneButton() const { return doneButton_.lock(); }
  std::shared_ptr<MTOnboardingCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MTOnboardingCollectionViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ui::Image> image() const;
  void setImage(std::shared_ptr<ui::Image> image);
  bool isDoneButtonShown() const;
  void setShowDoneButton(bool show);
  // Where the illustration may start: below the header that floats over the page.
  void setTopInset(double inset);

  void didTapDoneButton(ui::Control& sender);

  // Resizable fills for the done button, made once and shared by every cell.
  static std::shared_ptr<ui::Image> buttonBackgroundImage();
  static std::shared_ptr<ui::Image> selectedButtonBackgroundImage();
  // A 3 × 3 pt image of the colour, resizable with caps of 1 pt.
  static std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color);

 private:
  bool phone_;
  double topInset_ = 0;
  std::weak_ptr<ui::ImageView> imageview_;
  std::weak_ptr<ui::Button> doneButton_;
  std::weak_ptr<MTOnboardingCollectionViewCellDelegate> delegate_;
};
