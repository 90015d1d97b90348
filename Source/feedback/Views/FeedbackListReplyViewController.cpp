/*
 * Builds a two-row table, the review above and the reply editor below, and shares the screen's
 * height between them. Two stored numbers drive the layout: keyboardHeight_, set from the keyboard
 * notification, and replyEditingCellHeight_, reported by the editor row. A new report of either
 * ends in relayoutRows, which has the heights worked out again through reviewHeight. A press of
 * send goes to the presenter once, and sending_ holds back further presses until
 * showErrorWithError clears it. The item has to be set before localize runs for its user name to
 * become the subtitle.
 */
#include "Source/feedback/Views/FeedbackListReplyViewController.h"

#include <algorithm>

#include "Source/feedback/Views/FeedbackListReplyFeedbackTableViewCell.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

FeedbackListReplyViewController::~FeedbackListReplyViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void FeedbackListReplyViewController::loadView() {
  KVViewController::loadView();
  auto table = std::make_shared<ui::TableView>(view()->bounds());
  table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  table->setAccessibilityIdentifier("reply_table");
  view()->addSubview(table);
  tableView_ = table;
  table->registerCell(FeedbackListReplyFeedbackTableViewCell::kReuseIdentifier,
                      [](const std::string&) { return FeedbackListReplyFeedbackTableViewCell::create(); });
  table->registerCell(FeedbackListReplyEditingTableViewCell::kReuseIdentifier,
                      [](const std::string&) { return FeedbackListReplyEditingTableViewCell::create(); });

  auto& center = foundation::NotificationCenter::defaultCenter();
  // The notification center keeps these callbacks, so they hold the controller weakly. With a
  // strong pointer it would stay alive for as long as it is registered, and the destructor that
  // ends the registration would not run.
  std::weak_ptr<FeedbackListReplyViewController> weak = sharedAs<FeedbackListReplyViewController>();
  center.addObserver(this, ui::kKeyboardWillShowNotification, [weak](const foundation::Notification& note) {
    auto self = weak.lock();
    auto it = note.userInfo.find(ui::kKeyboardFrameEndUserInfoKey);
    if (!self || it == note.userInfo.end()) return;
    // The pointer form of any_cast gives null for a value of another type, so a payload that is
    // not a Rect is ignored instead of throwing.
    if (const auto* frame = std::any_cast<ui::Rect>(&it->second)) self->keyboardWillShow(*frame);
  });
  center.addObserver(this, ui::kKeyboardWillHideNotification, [weak](const foundation::Notification& note) {
    auto self = weak.lock();
    auto it = note.userInfo.find(ui::kKeyboardAnimationDurationUserInfoKey);
    if (!self || it == note.userInfo.end()) return;
    if (const auto* duration = std::any_cast<double>(&it->second)) self->keyboardWillHide(*duration);
  });
}

void FeedbackListReplyViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  auto table = tableView();
  auto self = sharedAs<FeedbackListReplyViewController>();
  table->setDataSource(self);
  table->setDelegate(self);
  table->setAllowsSelection(false);
  table->setScrollEnabled(false);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
}

void FeedbackListReplyViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  // The rows are built again once the screen is up, so their heights use the navigation bar's
  // frame as it is at this moment.
  if (auto table = tableView()) table->reloadData();
}

void FeedbackListReplyViewController::localize() {
  KVViewController::localize();
  navigationTitle_ = KVLocalizationManager::sharedInstance().localizedStringForKey("feedback_reply", "");
  if (itemDO_ && itemDO_->userName()) navigationSubtitle_ = itemDO_->userName();
}

void FeedbackListReplyViewController::customize() {
  KVViewController::customize();
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  // Uses what localize stored; a title not set yet shows as an empty string.
  customizeNavigationTitle(navigationTitle_.value_or(""), navigationSubtitle_);
}

void FeedbackListReplyViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  std::weak_ptr<FeedbackListReplyViewController> weak = sharedAs<FeedbackListReplyViewController>();
  // The rows wait for the second callback, because reviewHeight reads the screen bounds and the
  // navigation bar's frame, and both can change with the turn.
  coordinator.animateAlongside({}, [weak](const ui::TransitionCoordinator&) {
    auto self = weak.lock();
    if (!self) return;
    self->view()->layoutIfNeeded();
    self->relayoutRows();
  });
  KVViewController::viewWillTransitionToSize(size, coordinator);
}

// --- heights

double FeedbackListReplyViewController::reviewHeight() {
  double navigationBar = 0;
  if (auto navigation = navigationController()) navigationBar = navigation->navigationBar()->frame().height();
  const double available = ui::Application::shared().screenBounds().height() - navigationBar - keyboardHeight_;
  double height = available - replyEditingCellHeight_;
  // An editor that leaves the review under 70 is cut back to 100, and the stored height changes
  // with it, so heightForRow afterwards gives 100 for the editor row too. With a screen of 568, a
  // bar of 44 and a keyboard of 250, 274 are available: an editor of 210 would leave 64, so it
  // falls to 100 and the review gets 174. On a very short screen the result can still be under 70.
  if (height < kMinimumReviewHeight) {
    replyEditingCellHeight_ = kMinimumEditingCellHeight;
    height = available - kMinimumEditingCellHeight;
  }
  return height;
}

void FeedbackListReplyViewController::relayoutRows() {
  auto table = tableView();
  if (!table) return;
  // An update block without row changes makes the table ask for the heights again but reloads no
  // cell, so the editor is not rebuilt in the middle of typing. The review cell is resized inside
  // the block, so that it changes together with its row.
  table->beginUpdates();
  if (auto review = std::dynamic_pointer_cast<FeedbackListReplyFeedbackTableViewCell>(
          table->cellForRow(ui::IndexPath::forRow(0, 0)))) {
    review->updateHeightForMaxHeight(reviewHeight());
  }
  table->endUpdates();
}

void FeedbackListReplyViewController::keyboardWillShow(const ui::Rect& endFrameInWindow) {
  auto window = view()->window();
  // The notification gives the frame in window coordinates, so it is converted before its height
  // is taken.
  const ui::Rect frame = view()->convertRectFrom(endFrameInWindow, window.get());
  keyboardHeight_ = frame.height();
  const ui::EdgeInsets insets{0, 0, keyboardHeight_, 0};
  if (auto table = tableView()) {
    table->setContentInset(insets);
    table->setScrollIndicatorInsets(insets);
  }
  relayoutRows();
}

void FeedbackListReplyViewController::keyboardWillHide(double duration) {
  std::weak_ptr<FeedbackListReplyViewController> weak = sharedAs<FeedbackListReplyViewController>();
  // Runs for the keyboard's own duration, so the insets and the rows move along with it.
  ui::View::animate(duration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto table = self->tableView()) {
      table->setContentInset({});
      table->setScrollIndicatorInsets({});
    }
    self->relayoutRows();
  });
}

// --- table

int FeedbackListReplyViewController::numberOfRows(ui::TableView&, int) { return 2; }

std::optional<double> FeedbackListReplyViewController::heightForRow(ui::TableView&, ui::IndexPath path) {
  return path.row == 0 ? reviewHeight() : replyEditingCellHeight_;
}

std::shared_ptr<ui::TableViewCell> FeedbackListReplyViewController::cellForRow(ui::TableView& table, ui::IndexPath path) {
  if (path.row == 0) {
    auto cell = std::dynamic_pointer_cast<FeedbackListReplyFeedbackTableViewCell>(
        table.dequeueReusableCell(FeedbackListReplyFeedbackTableViewCell::kReuseIdentifier, path));
    if (cell) {
      // The row's size is set before the cell is filled, because the review is laid out for that
      // width.
      cell->setFrame(ui::Rect(0, 0, table.bounds().width(), reviewHeight()));
      if (itemDO_) cell->setupWithDO(*itemDO_, reviewHeight());
    }
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(
      table.dequeueReusableCell(FeedbackListReplyEditingTableViewCell::kReuseIdentifier, path));
  if (cell) {
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), replyEditingCellHeight_));
    cell->layoutIfNeeded();
    cell->setup(sharedAs<FeedbackListReplyViewController>());
  }
  return cell;
}

// --- the editor row

void FeedbackListReplyViewController::replyEditingCellDidUpdateHeight(double height) {
  // A report of 60 is stored as 100. A large value can be lowered again by reviewHeight during the
  // relayout.
  replyEditingCellHeight_ = std::max(height, kMinimumEditingCellHeight);
  relayoutRows();
}

void FeedbackListReplyViewController::replyEditingCellDidTapSend(const std::string& text, bool isPublic) {
  auto presenter = this->presenter();
  if (!itemDO_ || !presenter || sending_) return;
  // Set before the call, so that an error reported from inside it can clear the flag without being
  // overwritten afterwards.
  sending_ = true;
  presenter->eventSendReplyWithFeedbackIdentifier(itemDO_->identifier(), text, isPublic);
}

void FeedbackListReplyViewController::showLoadingWithShow(bool show) {
  if (show) {
    // A retry from the error's alert is on its way too.
    sending_ = true;
    KXProgressHUD::show();
  } else {
    // sending_ stays as it was: the end of loading alone does not allow another press.
    KXProgressHUD::dismiss();
  }
}

void FeedbackListReplyViewController::showErrorWithError(const MTAbstractError& error) {
  sending_ = false;
  KVViewController::showError(error);
}
