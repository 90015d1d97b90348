#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

namespace ui {
class Button;
class Control;
}  // namespace ui

class FeedbackListReplyEditingTableViewCellDelegate {
 public:
  virtual ~FeedbackListReplyEditingTableViewCellDelegate() = default;
  virtual void replyEditingCellDidUpdateHeight(double height) = 0;
  virtual void replyEditingCellDidTapSend(const std::string& text, bool isPublic) = 0;
};

// The editor row of the reply screen: a framed editor that grows with its text up to five lines,
// the public-response check box and the send button, shown once the editor holds any character.
class FeedbackListReplyEditingTableViewCell : public ui::TableViewCell, public ui::TextViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ruid_reply_editingCell";
  static constexpr double kMinimumEditorHeight = 40;
  static constexpr int kMaximumEditorLines = 5;

  static std::shared_ptr<FeedbackListReplyEditingTableViewCell> create();
  FeedbackListReplyEditingTableViewCell();

  // Prepares the editor for a new reply: public, send hidden, keyboard up.
  void setup(const std::shared_ptr<FeedbackListReplyEditingTableViewCellDelegate>& delegate);
  void publicCheckTouchUp();
  void sendButtonAction();

  // ui::TextViewDelegate
  void textViewDidChange(ui::TextView& textView) override;
  bool shouldChangeTextInRange(ui::TextView& textView, ui::Range range, const std::string& replacement) override;

  std::shared_ptr<ui::Button> publicCheckButton() const { return publicCheckButton_.lock(); }
  std::shared_ptr<ui::TextView> replyTextLabel() const { return replyTextLabel_.lock(); }
  std::shared_ptr<ui::Button> sendButton() const { return sendButton_.lock(); }
  std::shared_ptr<ui::View> replyView() const { return replyView_.lock(); }
  bool publicReply() const { return publicReply_; }

 private:
  void loadContent();
  void applyCheckState();

  std::weak_ptr<ui::Button> publicCheckButton_;
  std::weak_ptr<ui::TextView> replyTextLabel_;
  std::weak_ptr<ui::Button> sendButton_;
  std::weak_ptr<ui::View> replyView_;
  std::weak_ptr<FeedbackListReplyEditingTableViewCellDelegate> delegate_;
  bool publicReply_ = true;
};
