/*
 * Declares a header whose phone or tablet variant is fixed at construction. It has to be
 * constructed, then woken with awakeFromNib, and only then given its texts, because the labels do
 * not exist earlier.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The title and subtitle of the page in view, floating over the pages.
class MTOnboardingHeaderView : public ui::CollectionReusableView {
 public:
  // "MTOnboardingHeaderView" on the tablet, "..._iPhone" otherwise.
  static std::string nibName();
  static std::string reuseIdentifier() { return "MTOnboardingHeaderView"; }
  static void registerNibs();

  explicit MTOnboardingHeaderView(bool phone) : phone_(phone) { setReuseIdentifier(reuseIdentifier()); }

  void awakeFromNib() override;
  void setup();
  void setupTitleLabel();
  void setupSubtitleLabel();
  void layoutSubviews() override;

  // Returns null before awakeFromNib or once the label is gone, so check the result before using
  // it.
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<ui::Label> subTitleLabel() const { return subTitleLabel_.lock(); }
  std::string title() const;
  void setTitle(const std::string& title);
  std::string subTitle() const;
  void setSubTitle(const std::string& subTitle);

 private:
  // Has no default value; the constructor must set it before setup reads it.
  bool phone_;
  std::weak_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ui::Label> subTitleLabel_;
};
