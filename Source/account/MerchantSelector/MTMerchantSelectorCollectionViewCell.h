#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The tablet's merchant card: the name, and under it the identifier when the list shows
// identifiers; a grey border, green once selected.
class MTMerchantSelectorCollectionViewCell : public ui::CollectionViewCell {
 public:
  MTMerchantSelectorCollectionViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::string merchantName() const;
  void setMerchantName(const std::optional<std::string>& name);
  std::optional<std::string> merchantIdentifier() const;
  void setMerchantIdentifier(const std::optional<std::string>& identifier);

  const std::shared_ptr<ui::Label>& merchantNameLabel() const { return merchantNameLabel_; }
  const std::shared_ptr<ui::Label>& merchantIdentifierLabel() const { return merchantIdentifierLabel_; }
  // The name's offset from the card's vertical centre: -1 once a card without identifier was laid out.
  double verticalPositionConstant() const { return verticalPositionConstant_; }

  // A card background: the colour, a one-pixel border, the frame given.
  static std::shared_ptr<ui::View> mt_viewWithBackgroundColor(const ui::Color& background, const ui::Color& border,
                                                              const ui::Rect& frame);

 private:
  std::shared_ptr<ui::Label> merchantNameLabel_;
  std::shared_ptr<ui::Label> merchantIdentifierLabel_;
  // With an identifier the name sits half the identifier's height above the centre.
  double verticalPositionConstant_ = -9;
};
