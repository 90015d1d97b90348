#include "Source/dashboard/Phone/KVCardCollectionViewCell.h"

#include "Source/dashboard/Phone/KVDashboardCardViewController.h"

void KVCardCollectionViewCell::setupWithViewController(const std::shared_ptr<KVDashboardCardViewController>& card,
                                                       const std::shared_ptr<ui::ViewController>& parent) {
  if (!childViewController_) addCard(card, parent);
}

void KVCardCollectionViewCell::addCard(const std::shared_ptr<KVDashboardCardViewController>& card,
                                       const std::shared_ptr<ui::ViewController>& parent) {
  if (!card) return;
  if (parent) parent->addChildViewController(card);
  card->view()->setFrame(bounds());
  addSubview(card->view());
  card->didMoveToParentViewController(parent);
  childViewController_ = card;
  // The card's first fill, texts and look (and so its first request).
  card->viewWillAppear(false);
}

void KVCardCollectionViewCell::applyLayoutAttributes(const ui::CollectionViewLayoutAttributes& attributes) {
  ui::CollectionViewCell::applyLayoutAttributes(attributes);
  if (childViewController_) childViewController_->view()->setFrame(ui::Rect(0, 0, attributes.frame.size.width, attributes.frame.size.height));
}

void KVCardCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  if (childViewController_) childViewController_->view()->setFrame(bounds());
}
