/*
 * A section header whose one label is built with it but joins the view tree only at layout, so the
 * title can be set before the header is on screen.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The year above a group of deal cards.
class MTDealsCollectionHeaderView : public ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_MTDealsReusableView";

  MTDealsCollectionHeaderView();
  // The label's text.
  std::string title() const { return titleLabel_->text(); }
  void setTitle(const std::string& title) { titleLabel_->setText(title); }
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
};
