#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

// A section header: a title and a one-pixel divider, laid out by the nib of the same name.
class KVTableHeaderView : public ui::View {
 public:
  using ui::View::View;
  // Made in code: loads the nib with the view as owner, gives its first object the frame.
  static std::shared_ptr<KVTableHeaderView> create(const ui::Rect& frame);
  // Made from a storyboard: the nib's first object is added as it is.
  static std::shared_ptr<KVTableHeaderView> createFromCoder();
  static void registerNib();

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<ui::View> dividerLineView() const { return dividerLineView_.lock(); }
  std::shared_ptr<ui::LayoutConstraint> dividerLineViewHeight() const { return dividerLineViewHeight_.lock(); }

  void customize();

 private:
  void loadContent(const ui::Rect* frame);
  std::weak_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ui::View> dividerLineView_;
  std::weak_ptr<ui::LayoutConstraint> dividerLineViewHeight_;
};
