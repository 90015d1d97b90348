/*
 * Declares the phone's merchant row, whose variant is fixed by the constructor. The creator must
 * call awakeFromNib after construction, because the labels and the divider are not in the cell
 * before that; setupForMerchantName may then be called again for each reuse.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The phone's merchant row: the name (and, in the identifier variant, the identifier under it)
// over a one-pixel divider.
class KVMerchantSelectorCollectionViewCell : public ui::CollectionViewCell {
 public:
  explicit KVMerchantSelectorCollectionViewCell(bool withIdentifier);
  void awakeFromNib() override;
  void layoutSubviews() override;

  void setupForMerchantName(const std::optional<std::string>& name, const std::optional<std::string>& identifier);

  bool withIdentifier() const { return withIdentifier_; }
  const std::shared_ptr<ui::Label>& merchantNameLabel() const { return merchantNameLabel_; }
  const std::shared_ptr<ui::Label>& merchantIdentifierLabel() const { return merchantIdentifierLabel_; }
  const std::shared_ptr<ui::View>& dividerLineView() const { return dividerLineView_; }

 private:
  // Set once by the constructor; the cell's reuse identifier has to match it, or a dequeued row
  // would have the wrong layout.
  bool withIdentifier_;
  std::shared_ptr<ui::Label> merchantNameLabel_;
  std::shared_ptr<ui::Label> merchantIdentifierLabel_;
  std::shared_ptr<ui::View> dividerLineView_;
};
