/*
 * Declares a card view that shows one deal as text labels and a divider, filled by a single setup
 * call. It overrides the layout and superview hooks of ui::View, and keeps its labels as members
 * so that callers can reach them after setup.
 */
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The card of one deal: a coloured status tag, the title, the place and date line, and four
// figures with their captions in two rows.
class UnpauseDealCardView : public ui::View {
 public:
  explicit UnpauseDealCardView(const ui::Rect& frame = {});
  // The figures are counted from 1 here but from 0 in figureTitle() and figureText().
  void setupWithDealStatus(const std::string& status, ui::Color statusColor, const std::string& title,
                           const std::string& location, const std::string& status1Title, const std::string& status1Text,
                           const std::string& status2Title, const std::string& status2Text,
                           const std::string& status3Title, const std::string& status3Text,
                           const std::string& status4Title, const std::string& status4Text);
  void layoutSubviews() override;
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;

  // The label accessors return references to the card's own pointers, so copy the pointer if the
  // label must outlive the card.
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
  // Figure i (0 to 3): caption and value.
  const std::shared_ptr<ui::Label>& figureTitle(int i) const { return figureTitles_[static_cast<std::size_t>(i)]; }
  // The index is not checked: std::array's operator[] makes an i outside 0 to 3 undefined
  // behaviour, and the cast turns -1 into a huge index.
  const std::shared_ptr<ui::Label>& figureText(int i) const { return figureTexts_[static_cast<std::size_t>(i)]; }

 private:
  bool assembled_ = false;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> locationLabel_;
  std::shared_ptr<ui::View> divider_;
  std::array<std::shared_ptr<ui::Label>, 4> figureTitles_;
  std::array<std::shared_ptr<ui::Label>, 4> figureTexts_;
};
