#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/feedback/Views/FeedbackListReplyEditingTableViewCell.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/TableView.h"

class FeedbackListReplyFeedbackTableViewCell;

// The reply to one review: the review on top, scrolling inside its row when long, and the editor
// row under it. The screen never scrolls as a whole: the review takes exactly the height left
// above the editor row and the keyboard.
class FeedbackListReplyViewController : public KVViewController,
                                        public FeedbackReplyViewInputProtocol,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public FeedbackListReplyEditingTableViewCellDelegate {
 public:
  static constexpr double kInitialKeyboardHeight = 250;
  static constexpr double kMinimumEditingCellHeight = 100;
  static constexpr double kMinimumReviewHeight = 70;

  ~FeedbackListReplyViewController() override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }
  bool prefersFloatingActionViewVisible() const override { return false; }

  // FeedbackReplyViewInputProtocol
  std::shared_ptr<FeedbackReplyViewOutputProtocol> presenter() const override { return presenter_.lock(); }
  void setPresenter(const std::shared_ptr<FeedbackReplyViewOutputProtocol>& presenter) override {
    presenter_ = presenter;
  }
  void setupWithDO(const std::shared_ptr<FeedbackListItemDO>& item) override { itemDO_ = item; }
  void showLoadingWithShow(bool show) override;
  void showErrorWithError(const MTAbstractError& error) override;

  // Table.
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath path) override;

  // FeedbackListReplyEditingTableViewCellDelegate
  void replyEditingCellDidUpdateHeight(double height) override;
  void replyEditingCellDidTapSend(const std::string& text, bool isPublic) override;

  // The review row's height: what is left of the screen above the editor row and the keyboard.
  double reviewHeight();
  void keyboardWillShow(const ui::Rect& endFrameInWindow);
  void keyboardWillHide(double duration);

  std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
  double keyboardHeight() const { return keyboardHeight_; }
  double replyEditingCellHeight() const { return replyEditingCellHeight_; }
  const std::shared_ptr<FeedbackListItemDO>& itemDO() const { return itemDO_; }
  const std::optional<std::string>& navigationTitle() const { return navigationTitle_; }
  const std::optional<std::string>& navigationSubtitle() const { return navigationSubtitle_; }

 private:
  void relayoutRows();

  std::weak_ptr<ui::TableView> tableView_;
  double keyboardHeight_ = kInitialKeyboardHeight;
  std::shared_ptr<FeedbackListItemDO> itemDO_;
  // From the press of send until an error lets the merchant try again: after the answer the
  // screen is on its way out, and a press meanwhile would send the reply a second time.
  bool sending_ = false;
  std::optional<std::string> navigationTitle_;
  std::optional<std::string> navigationSubtitle_;
  double replyEditingCellHeight_ = kMinimumEditingCellHeight;
  std::weak_ptr<FeedbackReplyViewOutputProtocol> presenter_;
};
