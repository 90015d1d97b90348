#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"

class KVDashboardCardViewController;

// Hosts one card of the phone dashboard as a child of the dashboard screen. A cell keeps its
// first card for good: each card class has a reuse identifier of its own.
class KVCardCollectionViewCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  void setupWithViewController(const std::shared_ptr<KVDashboardCardViewController>& card,
                               const std::shared_ptr<ui::ViewController>& parent);
  void addCard(const std::shared_ptr<KVDashboardCardViewController>& card,
               const std::shared_ptr<ui::ViewController>& parent);
  void applyLayoutAttributes(const ui::CollectionViewLayoutAttributes& attributes) override;
  void layoutSubviews() override;
  const std::shared_ptr<KVDashboardCardViewController>& childViewController() const { return childViewController_; }

 private:
  std::shared_ptr<KVDashboardCardViewController> childViewController_;
};
