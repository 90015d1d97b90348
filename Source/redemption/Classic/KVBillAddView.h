#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/redemption/Classic/KVBillAddViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

// The bill total and tip of a voucher, two boxes whose amounts are typed digit by digit in minor
// units on the screen's own number keyboard, into the voucher or where the screen keeps them. The first digit typed after a box shows a stored
// amount replaces it; every later digit appends.
class KVBillAddView : public ui::View {
 public:
  // An amount whose formatted text would be longer is refused.
  static constexpr std::size_t kMaxFormattedLength = 9;

  static std::shared_ptr<KVBillAddView> create(const ui::Rect& frame = {});
  explicit KVBillAddView(const ui::Rect& frame = {});
  void layoutSubviews() override;

  void billTotalAction();
  void tipAction();
  void insertText(const std::string& text) override;
  void deleteBackward() override;

  bool editingTotalBill() const { return editingTotalBill_; }
  bool editingTip() const { return editingTip_; }
  // An amount was typed here: it is sent only by the screen's button.
  bool amountsTyped() const { return amountsTyped_; }
  bool holdsUnsentText() const override { return amountsTyped_; }
  std::weak_ptr<KVBillAddViewDelegate> delegate() const { return delegate_; }
  void setDelegate(const std::shared_ptr<KVBillAddViewDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<ui::Button>& totalBillView() const { return totalBillView_; }
  const std::shared_ptr<ui::Button>& tipBillView() const { return tipBillView_; }
  const std::shared_ptr<ui::Label>& totalBillTitleLabel() const { return totalBillTitleLabel_; }
  const std::shared_ptr<ui::Label>& totalBillAmountLabel() const { return totalBillAmountLabel_; }
  const std::shared_ptr<ui::Label>& tipBillTitleLabel() const { return tipBillTitleLabel_; }
  const std::shared_ptr<ui::Label>& tipBillAmountLabel() const { return tipBillAmountLabel_; }

 private:
  void awake();
  std::string formatted(std::int64_t amount) const;
  void store(std::int64_t amount);
  // The amount of the box being edited (or of the tip box), where the delegate keeps it.
  std::int64_t amount(bool tip) const;

  bool editingTotalBill_ = false;
  bool editingTip_ = false;
  // The box shows the stored amount: the next digit starts a fresh one.
  bool freshEntry_ = false;
  bool amountsTyped_ = false;
  std::weak_ptr<KVVoucher> voucher_;
  std::weak_ptr<KVBillAddViewDelegate> delegate_;
  std::shared_ptr<ui::Button> totalBillView_;
  std::shared_ptr<ui::Button> tipBillView_;
  std::shared_ptr<ui::Label> totalBillTitleLabel_;
  std::shared_ptr<ui::Label> totalBillAmountLabel_;
  std::shared_ptr<ui::Label> tipBillTitleLabel_;
  std::shared_ptr<ui::Label> tipBillAmountLabel_;
};
