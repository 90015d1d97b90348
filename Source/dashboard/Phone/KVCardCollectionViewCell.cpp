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
  // No appearance call of its own: the card appears (fills itself and sends its request) when
  // its view enters the shown dashboard's window, or with the dashboard when that appears
  // later. Calling its hook here as well sent each card's request twice.
}

void KVCardCollectionViewCell::applyLayoutAttributes(const ui::CollectionViewLayoutAttributes& attributes) {
  ui::CollectionViewCell::applyLayoutAttributes(attributes);
  if (childViewController_) childViewController_->view()->setFrame(ui::Rect(0, 0, attributes.frame.size.width, attributes.frame.size.height));
}

void KVCardCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  if (childViewController_) childViewController_->view()->setFrame(bounds());
}
