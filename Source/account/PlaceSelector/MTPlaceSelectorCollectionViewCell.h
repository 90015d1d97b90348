/*
 * Shows a place's name and address in a collection cell, with the two labels themselves as the
 * only store of the text.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// A place card: the place's name over its address lines; a grey border, green once selected.
class MTPlaceSelectorCollectionViewCell : public ui::CollectionViewCell {
 public:
  // Makes the labels at once, so the text can be set and read before awakeFromNib has put them
  // into the content view.
  MTPlaceSelectorCollectionViewCell();
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::string placeName() const { return placeNameLabel_->text(); }
  void setPlaceName(const std::string& name) { placeNameLabel_->setText(name); }
  std::string placeAddress() const { return placeAddressLabel_->text(); }
  void setPlaceAddress(const std::string& address) { placeAddressLabel_->setText(address); }

  const std::shared_ptr<ui::Label>& placeNameLabel() const { return placeNameLabel_; }
  const std::shared_ptr<ui::Label>& placeAddressLabel() const { return placeAddressLabel_; }

 private:
  std::shared_ptr<ui::Label> placeNameLabel_;
  std::shared_ptr<ui::Label> placeAddressLabel_;
};
