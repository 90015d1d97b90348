#pragma once

#include <memory>

#include "Source/deals/DealDetail/DealDetailOptionDO.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class DealDetailOptionTableViewCell;

// What an option row's fine-print toggle calls (the screen, which reloads the row).
class DealDetailOptionTableViewCellDelegate {
 public:
  virtual ~DealDetailOptionTableViewCellDelegate() = default;
  virtual void expandFinePrint(DealDetailOptionTableViewCell& cell) = 0;
  virtual void collapseFinePrint(DealDetailOptionTableViewCell& cell) = 0;
};

// One option of the deal: title, unredeemed vouchers, sales against cap, expiration, the fine
// print (shown when expanded, read through the restricted HTML reader, which loads and opens
// nothing), and four large figures.
class DealDetailOptionTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_optionDetail";

  DealDetailOptionTableViewCell();

  void setup(const DealDetailOptionDO& option, bool expanded,
             const std::shared_ptr<DealDetailOptionTableViewCellDelegate>& delegate);
  void toggleFinePrint();
  void awakeFromNib() override;
  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

  const std::shared_ptr<ui::Label>& titlelLabel() const { return titlelLabel_; }
  const std::shared_ptr<ui::Label>& unredeemedTitleLabel() const { return unredeemedTitleLabel_; }
  const std::shared_ptr<ui::Label>& unredeemedValueLabel() const { return unredeemedValueLabel_; }
  const std::shared_ptr<ui::Label>& salesCapTitleLabel() const { return salesCapTitleLabel_; }
  const std::shared_ptr<ui::Label>& salesCapValueLabel() const { return salesCapValueLabel_; }
  const std::shared_ptr<ui::Label>& expirationTitleLabel() const { return expirationTitleLabel_; }
  const std::shared_ptr<ui::Label>& expirationValueLabel() const { return expirationValueLabel_; }
  const std::shared_ptr<ui::Label>& finePrintTitleLabel() const { return finePrintTitleLabel_; }
  const std::shared_ptr<ui::Button>& finePrintButton() const { return finePrintButton_; }
  const std::shared_ptr<ui::Label>& finePrintValueLabel() const { return finePrintValueLabel_; }
  const std::shared_ptr<ui::Label>& soldTitleLabel() const { return soldTitleLabel_; }
  const std::shared_ptr<ui::Label>& soldValueLabel() const { return soldValueLabel_; }
  const std::shared_ptr<ui::Label>& redeemedTitleLabel() const { return redeemedTitleLabel_; }
  const std::shared_ptr<ui::Label>& redeemedValueLabel() const { return redeemedValueLabel_; }
  const std::shared_ptr<ui::Label>& billTitleLabel() const { return billTitleLabel_; }
  const std::shared_ptr<ui::Label>& billValueLabel() const { return billValueLabel_; }
  const std::shared_ptr<ui::Label>& earningsTitleLabel() const { return earningsTitleLabel_; }
  const std::shared_ptr<ui::Label>& earningsValueLabel() const { return earningsValueLabel_; }
  // Whether the fine print is shown (its label has text).
  bool isExpanded() const;

 private:
  double finePrintHeight(double width) const;
  double titleHeight(double width) const;

  std::shared_ptr<ui::Label> titlelLabel_;
  std::shared_ptr<ui::Label> unredeemedTitleLabel_, unredeemedValueLabel_;
  std::shared_ptr<ui::Label> salesCapTitleLabel_, salesCapValueLabel_;
  std::shared_ptr<ui::Label> expirationTitleLabel_, expirationValueLabel_;
  std::shared_ptr<ui::Label> finePrintTitleLabel_;
  std::shared_ptr<ui::Button> finePrintButton_;
  std::shared_ptr<ui::Label> finePrintValueLabel_;
  std::shared_ptr<ui::Label> soldTitleLabel_, soldValueLabel_;
  std::shared_ptr<ui::Label> redeemedTitleLabel_, redeemedValueLabel_;
  std::shared_ptr<ui::Label> billTitleLabel_, billValueLabel_;
  std::shared_ptr<ui::Label> earningsTitleLabel_, earningsValueLabel_;
  std::shared_ptr<ui::View> separator_;
  std::weak_ptr<DealDetailOptionTableViewCellDelegate> delegate_;
  // The cell's own views, built with the cell and put into its content view once it is owned.
  std::shared_ptr<ui::View> body_ = std::make_shared<ui::View>();
};
