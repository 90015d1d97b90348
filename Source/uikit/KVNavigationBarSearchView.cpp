/*
 * Lays out a search field beside a cancel button and turns the field's editing callbacks into
 * calls on a delegate held weakly. The view is itself the field's delegate, so typing, return and
 * clear pass through it first, and the owner's answers decide whether text changes and whether
 * return ends editing. A flag records whether the latest edit was cancelled: beginning to edit
 * resets it and the cancel button sets it. Objects are to be made through the factory method,
 * since the field and button do not exist before it runs.
 */
#include "Source/uikit/KVNavigationBarSearchView.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

std::shared_ptr<KVNavigationBarSearchView> KVNavigationBarSearchView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVNavigationBarSearchView>();
  view->setFrame(frame);
  if (ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad) view->setBackgroundColor(ui::Color::white());
  const double buttonWidth = 70;
  // Leaves 8 points on both sides of the field: for a width of 320 it spans 8 to 242 and the
  // button 250 to 320. The masks set here let the field take up later changes in width while the
  // button keeps to the right edge.
  view->searchTextField_ = std::make_shared<ui::TextField>(ui::Rect(8, 7, frame.size.width - buttonWidth - 16, 30));
  view->searchTextField_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  view->searchTextField_->setAccessibilityIdentifier("search_field");
  view->addSubview(view->searchTextField_);
  view->cancelButton_ = ui::Button::create(ui::ButtonType::Custom, {frame.size.width - buttonWidth, 0, buttonWidth, 44});
  view->cancelButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
  view->cancelButton_->setAccessibilityIdentifier("search_cancel");
  view->addSubview(view->cancelButton_);
  // The view owns the button and the button keeps this handler, so a strong pointer here would
  // form a cycle and the view would never be freed.
  std::weak_ptr<KVNavigationBarSearchView> weak = view;
  view->cancelButton_->addTarget(view.get(), [weak](ui::Control&) {
    if (auto self = weak.lock()) self->cancelSearchAction();
  }, ui::ControlEvent::TouchUpInside);
  view->searchTextField_->setDelegate(view);
  view->customize();
  return view;
}

void KVNavigationBarSearchView::customize() {
  // An empty view 22 points wide indents the text; the mode Always keeps that indent whether or
  // not the field is being edited.
  searchTextField_->setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, 22, 5)));
  searchTextField_->setLeftViewMode(ui::TextFieldViewMode::Always);
  searchTextField_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(13)) searchTextField_->setFont(*font);
  if (auto font = UIFontRedemption1::MTRegularFontWithSize(15)) cancelButton_->titleLabel()->setFont(*font);
  cancelButton_->setTitle(KVLocalizationManager::sharedInstance().localizedStringForKey("general_general_cancel"));
  cancelButton_->setTitleColor(UIColorMerchant::MTDarkGrayColor());
}

void KVNavigationBarSearchView::cancelSearchAction() {
  // Set before focus is given up, so an owner told that editing ended can already see from
  // cancelled() that it was a cancel.
  cancelled_ = true;
  searchTextField_->resignFirstResponder();
  if (auto delegate = delegate_.lock()) delegate->searchViewTextDidCancelEditing(*this);
}

std::optional<std::string> KVNavigationBarSearchView::searchTerm() const {
  const auto& text = searchTextField_->text();
  if (text.empty()) return std::nullopt;
  return text;
}

// Asks the delegate first; no delegate or no answer refuses the change. After a yes the field
// still holds its old text, so the coming text is worked out here and reported before the field
// itself changes.
bool KVNavigationBarSearchView::shouldChangeCharactersInRange(ui::TextField& f, ui::Range range,
                                                              const std::string& replacement) {
  auto delegate = delegate_.lock();
  const auto answer = delegate ? delegate->searchViewShouldChangeCharactersInRange(*this, range, replacement)
                               : std::nullopt;
  if (!answer) return false;
  if (*answer) {
    std::u16string text = foundation::Text::toUtf16(f.text());
    // The range is applied in UTF-16 units and clamped to the text: with "shoe", location 9 and
    // length 2 become 4 and 0, so the replacement is appended instead of replace throwing.
    const std::size_t start = std::min(range.location, text.size());
    const std::size_t length = std::min(range.length, text.size() - start);
    text.replace(start, length, foundation::Text::toUtf16(replacement));
    delegate->searchViewTextDidChange(*this, foundation::Text::toUtf8(text));
  }
  return *answer;
}

void KVNavigationBarSearchView::textFieldDidBeginEditing(ui::TextField&) {
  cancelled_ = false;
  if (auto delegate = delegate_.lock()) delegate->searchViewTextDidBeginEditing(*this);
}

void KVNavigationBarSearchView::textFieldDidEndEditing(ui::TextField&) {
  if (auto delegate = delegate_.lock()) delegate->searchViewTextDidEndEditing(*this);
}

bool KVNavigationBarSearchView::textFieldShouldReturn(ui::TextField& f) {
  auto delegate = delegate_.lock();
  // Focus is given up only on a clear yes from the delegate; a missing answer counts as no and
  // keeps the field in editing.
  if (delegate && delegate->searchViewShouldReturnSearchTerm(*this, f.text()).value_or(false)) f.resignFirstResponder();
  return false;
}

bool KVNavigationBarSearchView::textFieldShouldClear(ui::TextField& f) {
  // The field is emptied by hand before focus goes, so an end-of-editing listener reads no search
  // term; returning false leaves nothing more for the field to clear.
  f.setText("");
  f.resignFirstResponder();
  return false;
}
