/*
 * Ties two views together edge by edge with equality constraints of multiplier 1 and constant 0,
 * so that neither an inset nor a scale comes between them.
 */
#include "Source/uikit/UIViewAutoLayout.h"

#include "platform/ui/LayoutConstraint.h"

void UIViewAutoLayout::applyAutoresizingWidthtAndHeightConstraintforSubView(ui::View& view,
                                                                             const std::shared_ptr<ui::View>& subview) {
  auto self = view.sharedAs<ui::View>();
  using A = ui::LayoutAttribute;
  for (A a : {A::Top, A::Bottom, A::Leading, A::Trailing}) {
    view.addConstraint(ui::LayoutConstraint::make(self, a, ui::LayoutRelation::Equal, subview, a, 1, 0));
  }
}
