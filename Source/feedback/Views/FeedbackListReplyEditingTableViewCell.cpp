/*
 * Runs the row in which a merchant types a reply, chooses whether it is public and sends it.
 * Creation builds the views and wires the buttons; setup() then attaches the delegate and starts
 * the editing. From there the editor's callbacks drive the row: before a change the new text is
 * measured and a new row height may be reported, and after it the send button is shown or hidden.
 * The cell does not resize itself but leaves that to the delegate, which also receives the text
 * and the public flag on send.
 */
#include "Source/feedback/Views/FeedbackListReplyEditingTableViewCell.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

}  // namespace

FeedbackListReplyEditingTableViewCell::FeedbackListReplyEditingTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<FeedbackListReplyEditingTableViewCell> FeedbackListReplyEditingTableViewCell::create() {
  // loadContent registers the cell as the buttons' target through a shared pointer to itself, so
  // the cell must already be owned by one.
  auto cell = std::make_shared<FeedbackListReplyEditingTableViewCell>();
  cell->loadContent();
  return cell;
}

void FeedbackListReplyEditingTableViewCell::loadContent() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = contentView();
  auto box = std::make_shared<ui::View>();
  auto editor = std::make_shared<ui::TextView>();
  auto check = std::make_shared<ui::Button>();
  auto send = std::make_shared<ui::Button>();
  for (const std::shared_ptr<ui::View>& view : std::vector<std::shared_ptr<ui::View>>{box, check, send}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(view);
  }
  editor->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The editor goes into the frame and not into the content view, so its constraints are added to
  // the frame below.
  box->addSubview(editor);
  editor->setAccessibilityIdentifier("reply_editor");
  check->setAccessibilityIdentifier("reply_public_check");
  send->setAccessibilityIdentifier("reply_send");
  replyView_ = box;
  replyTextLabel_ = editor;
  publicCheckButton_ = check;
  sendButton_ = send;
  // The editor fills its frame; the row is the editor plus 60 pt of frame, check box and margins.
  const std::map<std::string, std::shared_ptr<ui::View>> views{
      {"box", box}, {"editor", editor}, {"check", check}, {"send", send}};
  content->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-(16)-[box]-(16)-|", 0, {}, views));
  // Without a height of its own, the frame takes what the row leaves: a row of 100 gives an editor
  // of 100 - 60 = 40, the minimum. This is why the row's height controls the editor's.
  content->addConstraints(
      ui::LayoutConstraint::constraintsWithVisualFormat("V:|-(8)-[box]-(8)-[check(28)]-(16)-|", 0, {}, views));
  // The centre alignment gives the send button its vertical place, as the vertical rule names just
  // the check box.
  content->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
      "H:|-(16)-[check]-(>=8)-[send]-(16)-|", ui::LayoutFormat::AlignAllCenterY, {}, views));
  box->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[editor]|", 0, {}, views));
  box->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[editor]|", 0, {}, views));

  auto self = sharedAs<FeedbackListReplyEditingTableViewCell>();
  check->addTarget(self, &FeedbackListReplyEditingTableViewCell::publicCheckTouchUp, ui::ControlEvent::TouchUpInside);
  send->addTarget(self, &FeedbackListReplyEditingTableViewCell::sendButtonAction, ui::ControlEvent::TouchUpInside);

  send->setTitle(KVLocalizedString("feedback_reply"), ui::ControlState::Normal);
  check->setTitle(KVLocalizedString("feedback_reply_public_response"), ui::ControlState::Normal);
  editor->setTextColor(UIColorMerchant::MTDarkGrayColor());
  editor->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  send->setBackgroundColor(ui::Color::clear());
  send->setTitleColor(UIColorMerchant::MTKolvaneGreenColor(), ui::ControlState::Normal);
  send->titleLabel()->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(16));
  check->setBackgroundColor(ui::Color::clear());
  check->setTitleColor(UIColorMerchant::MTMediumGrayColor(), ui::ControlState::Normal);
  check->titleLabel()->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  check->titleLabel()->setNumberOfLines(1);
  check->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  // Opposite insets move the image 4 to the left and the title 4 to the right, which opens a gap
  // of 8 without changing their sizes. The content insets below add 4 on each side to make room
  // for that shift.
  check->setImageEdgeInsets({0, -4, 0, 4});
  check->setTitleEdgeInsets({0, 4, 0, -4});
  check->setContentEdgeInsets({0, 4, 0, 4});
  box->layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  box->layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  box->setBackgroundColor(ui::Color::white());
  setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  content->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
}

void FeedbackListReplyEditingTableViewCell::setup(
    const std::shared_ptr<FeedbackListReplyEditingTableViewCellDelegate>& delegate) {
  delegate_ = delegate;
  // The button comes back through textViewDidChange, once there is text to send.
  if (auto send = sendButton()) send->setHidden(true);
  // Every new reply starts public.
  publicReply_ = false;
  // Flips the false set above to true and draws the box in the same step, so the flag and the
  // image agree from the start.
  publicCheckTouchUp();
  if (auto editor = replyTextLabel()) {
    // Set before the editor takes the focus, so that editing callbacks reach this cell from the
    // first key.
    editor->setDelegate(sharedAs<FeedbackListReplyEditingTableViewCell>());
    editor->becomeFirstResponder();
  }
}

void FeedbackListReplyEditingTableViewCell::publicCheckTouchUp() {
  publicReply_ = !publicReply_;
  applyCheckState();
}

// The flag is the source and the image follows it, so call this after any change of publicReply_.
void FeedbackListReplyEditingTableViewCell::applyCheckState() {
  auto check = publicCheckButton();
  if (!check) return;
  check->setImage(ui::Image::named(publicReply_ ? "check-on" : "check-off"), ui::ControlState::Normal);
  check->imageView()->setTintColor(publicReply_ ? UIColorMerchant::MTKolvaneGreenColor()
                                                : UIColorMerchant::MTMediumGrayColor());
}

void FeedbackListReplyEditingTableViewCell::sendButtonAction() {
  auto delegate = delegate_.lock();
  auto editor = replyTextLabel();
  // The text goes out as typed, without trimming, and nothing is reset here after sending.
  if (delegate && editor) delegate->replyEditingCellDidTapSend(editor->text(), publicReply_);
}

void FeedbackListReplyEditingTableViewCell::textViewDidChange(ui::TextView& textView) {
  // Tests for empty text alone, so a single space is enough to show the button.
  if (auto send = sendButton()) send->setHidden(textView.text().empty());
}

// Every path returns true: the callback never refuses an edit and serves to measure the text
// before the change is applied.
bool FeedbackListReplyEditingTableViewCell::shouldChangeTextInRange(ui::TextView& textView, ui::Range,
                                                                    const std::string& replacement) {
  const double line = textView.font().lineHeight();
  const double limit = kMaximumEditorLines * line;
  const auto inset = textView.textContainerInset();
  // The content size includes the container's insets, so they are taken off before the comparison.
  // When the text already fills the limit, measuring is skipped and the row keeps its height.
  if (textView.contentSize().height - inset.top - inset.bottom >= limit) return true;
  // The edited range stays in: a deletion is measured on the text before it.
  const std::string text = textView.text() + replacement;
  // A throwaway editor does the measuring, because the visible one does not hold the new text yet
  // and must not be altered from here. Its font has to match the one set in loadContent.
  auto measure = std::make_shared<ui::TextView>();
  measure->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  measure->setText(text);
  const double fitting = measure->sizeThatFits({textView.frame().width(), 0}).height;
  // Keeps the height between the minimum and five lines. With a line height of 20 the limit is
  // 100, so a fitting height of 36 gives 40, 76 stays 76 and 130 gives 100.
  const double height = std::min(std::max(fitting, kMinimumEditorHeight), limit);
  if (height == textView.frame().height()) return true;
  if (auto delegate = delegate_.lock()) {
    // The delegate gets the height of the whole row, not of the editor: for an editor going from
    // 40 to 76 in a row of 100 it is 76 - 40 + 100 = 136.
    delegate->replyEditingCellDidUpdateHeight(height - textView.frame().height() + contentView()->frame().height());
  }
  return true;
}
