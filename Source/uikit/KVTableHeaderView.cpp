/*
 * Builds a section header from a nib registered in code: a title above a thin divider, placed by
 * constraints. Loading instantiates the nib with the header as owner, which fills the header's
 * outlets, then adds the content view and applies colours, font and divider height. The outlets
 * are weak, so the content's view tree must own the label, divider and constraint. Both factories
 * share this path and differ only in whether a frame is given.
 */
#include "Source/uikit/KVTableHeaderView.h"

#include <mutex>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Storyboard.h"

void KVTableHeaderView::registerNib() {
  ui::Nib::registerNib("KVTableHeaderView", [](const std::shared_ptr<void>& owner) {
    auto content = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 30));
    content->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    auto title = std::make_shared<ui::Label>();
    auto divider = std::make_shared<ui::View>();
    for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{title, divider}) {
      // Without this the views' autoresizing masks would become constraints too and clash with the
      // ones added below.
      v->setTranslatesAutoresizingMaskIntoConstraints(false);
      content->addSubview(v);
    }
    using ui::LayoutConstraint;
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"title", title}, {"divider", divider}};
    // With content of 320 by 30 the title is 290 wide and, above a divider of height 1, 29 high.
    content->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-(15)-[title]-(15)-|", 0, {}, views));
    content->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[divider]|", 0, {}, views));
    content->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[title][divider]|", 0, {}, views));
    auto height = LayoutConstraint::make(divider, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, 1);
    divider->addConstraint(height);
    // The owner arrives as an untyped pointer and the cast is unchecked, so whoever instantiates
    // this nib must pass a KVTableHeaderView pointer or null.
    if (auto header = std::static_pointer_cast<KVTableHeaderView>(owner)) {
      header->titleLabel_ = title;
      header->dividerLineView_ = divider;
      header->dividerLineViewHeight_ = height;
    }
    return std::vector<std::shared_ptr<ui::View>>{content};
  });
}

void KVTableHeaderView::loadContent(const ui::Rect* frame) {
  static std::once_flag once;
  // The check runs once per process, however many headers are made, and keeps a nib that is
  // already registered.
  std::call_once(once, [] {
    if (!ui::Nib::exists("KVTableHeaderView")) registerNib();
  });
  // Needs a shared pointer to the view, so the factories call this after construction and not from
  // the constructor.
  auto self = sharedAs<KVTableHeaderView>();
  auto objects = ui::Nib::instantiate("KVTableHeaderView", self);
  if (!objects.empty()) {
    // With no frame the content keeps its own 320 by 30 rectangle.
    if (frame) objects.front()->setFrame(*frame);
    addSubview(objects.front());
  }
  if (frame) setFrame(*frame);
  // Comes last because it styles the outlets, which are empty until the nib has been instantiated.
  customize();
}

std::shared_ptr<KVTableHeaderView> KVTableHeaderView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVTableHeaderView>(frame);
  view->loadContent(&frame);
  return view;
}

std::shared_ptr<KVTableHeaderView> KVTableHeaderView::createFromCoder() {
  auto view = std::make_shared<KVTableHeaderView>();
  view->loadContent(nullptr);
  return view;
}

void KVTableHeaderView::customize() {
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  // Replaces the nib's placeholder height of 1 with a line width that depends on the screen scale.
  // The null checks cover a header whose nib gave no content.
  if (auto h = dividerLineViewHeight()) h->setConstant(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  if (auto d = dividerLineView()) d->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  if (auto t = titleLabel()) {
    t->setTextColor(UIColorMerchant::MTMediumGrayColor());
    t->setFont(UIFontRedemption1::MTRegularFontWithSize(15));
  }
}
