/*
 * Drives the feedback list: picks the first segment, formats items for display, offers the
 * more-actions menu, and handles sharing and replying. Menu choices come back as
 * eventShareWithItemDO or eventShowReplyWithItemDO, which format the item and, on a tablet, close
 * the popover before opening anything else. A sent reply goes to the interactor, whose outcome
 * returns through didRequestSendReplyWithItemDO or didFailRequestSendReply. replyView_ links these
 * steps: it is set when the reply screen is prepared and receives the loading state and the
 * errors. The two send and load events also serve as the retry of an error.
 */
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"

#include "Source/feedback/FeedbackList/FeedbackListObjectCreator.h"
#include "Source/feedback/Views/FeedbackListActionsViewController.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace {

// Null for an empty std::any or one of another type. The result shares the caller's object, so
// formatting it changes the item that the list shows.
std::shared_ptr<FeedbackListItemDO> itemOf(const std::any& object) {
  if (const auto* item = std::any_cast<std::shared_ptr<FeedbackListItemDO>>(&object)) return *item;
  return nullptr;
}

}  // namespace

// The device kind is read once here and later decides between action sheet and popover.
FeedbackListPresenter::FeedbackListPresenter()
    : creator_(std::make_shared<FeedbackListObjectCreator>()), interfaceIdiom_(ui::Application::shared().idiom()) {}

void FeedbackListPresenter::setInitialSegment(int segment) {
  // The upper bound is the last filter, so 0 to 2 are taken and -1 or 3 falls back to all; a
  // filter added after negative needs this bound moved.
  initialSegment_ = segment >= 0 && segment <= static_cast<int>(FeedbackListFilterType::negative)
                        ? static_cast<FeedbackListFilterType>(segment)
                        : FeedbackListFilterType::all;
}

std::optional<std::string> FeedbackListPresenter::currentContentKey() const {
  const auto& keys = displayedContentKeys();
  // Before any content is displayed there is no key, and the callers then do nothing.
  if (keys.empty()) return std::nullopt;
  return keys.front();
}

// --- start, segments, refresh

void FeedbackListPresenter::eventViewReady() {
  auto interactor = this->interactor();
  if (interactor) {
    const auto segments = interactor->requestSegments();
    // The view gets its segments and the selected index before the content is requested below.
    if (auto view = this->view()) view->setupWithDOsWithSegments(segments, static_cast<long>(initialSegment_));
  }
  std::string key = kFeedbackContentKeyAll;
  if (interactor) {
    // The interactor's segment decides the key; All stays when there is no interactor or no
    // segment at that index.
    if (auto segment = interactor->segmentAtIndex(static_cast<long>(initialSegment_))) key = segment->contentKey();
  }
  eventShowContentForKeys({key});
}

long FeedbackListPresenter::numberOfSegments() {
  auto interactor = this->interactor();
  return interactor ? interactor->numberOfSegments() : 0;
}

std::optional<FeedbackListSegmentDO> FeedbackListPresenter::segmentAtIndex(long index) {
  auto interactor = this->interactor();
  return interactor ? interactor->segmentAtIndex(index) : std::nullopt;
}

void FeedbackListPresenter::eventRefreshView() {
  if (auto view = this->view()) view->refreshData();
}

// --- formatting

void FeedbackListPresenter::formatItem(FeedbackListItemDO& item) {
  // Built from the raw message each time, so formatting the same item twice does not add a second
  // pair of quotation marks.
  item.setFormattedMessage(KVFormat::format("\"%@\"", {item.message()}));
  if (item.date()) {
    const std::string date = NSDateAddon::localeDateString(*item.date());
    // With a user name the date starts with a bullet, to follow the name; without one it stands
    // alone.
    item.setFormattedDate(item.userName() ? KVFormat::format(" \u2022 %@", {date}) : date);
  }
  if (item.isReplied()) {
    // A reply without a date still gets its title, with an empty text in place of the date.
    const std::string replyDate = item.replyDate() ? NSDateAddon::localeDateString(*item.replyDate()) : std::string();
    item.setFormattedReplyDate(KVFormat::format(KVLocalizedString("feedback_reply_title"), {replyDate}));
    // A public reply leaves the private note unset; a private one names the user if known and
    // otherwise takes the wording without a name.
    if (!item.isReplyPublic()) {
      item.setFormattedPrivateString(item.userName()
                                         ? KVFormat::format(KVLocalizedString("feedback_private_reply"), {*item.userName()})
                                         : KVFormat::format(KVLocalizedString("feedback_private_reply_no_user"), {}));
    }
  }
}

std::any FeedbackListPresenter::formatDisplayObject(std::any object, const std::optional<std::string>&) {
  // The std::any holds a shared pointer, so the object returned is the same one, now with its
  // texts; objects of other types pass through unchanged.
  if (auto item = itemOf(object)) formatItem(*item);
  return object;
}

// --- more actions

void FeedbackListPresenter::eventShowMoreActionsForFeedbackId(const std::string& identifier,
                                                              const std::shared_ptr<ui::View>& sender) {
  const auto& keys = displayedContentKeys();
  auto interactor = this->interactor();
  // Works on exactly one displayed list; with none or several the event is ignored.
  if (keys.size() != 1 || !interactor) return;
  std::optional<MTAbstractError> error;
  auto item = itemOf(interactor->getObjectWithId(identifier, keys.front(), error));
  if (!item) return;
  auto view = this->view();
  if (!view) return;
  // The action handlers hold the presenter weakly, so an open sheet does not keep it alive, but
  // they hold the item strongly and can use it later.
  std::weak_ptr<FeedbackListPresenter> weak = self();

  // A phone gets an action sheet and returns here; the other idioms go on to the popover.
  if (interfaceIdiom_ == ui::UserInterfaceIdiom::Phone) {
    auto sheet = creator_->createMoreActionsAlertController();
    if (item->canReply()) {
      sheet->addAction(ui::AlertAction::make(KVLocalizedString("feedback_reply"), ui::AlertActionStyle::Default,
                                             [weak, item](ui::AlertAction&) {
                                               if (auto presenter = weak.lock()) presenter->eventShowReplyWithItemDO(item);
                                             }));
    }
    if (item->canShare()) {
      sheet->addAction(ui::AlertAction::make(KVLocalizedString("dashboard_feedback_share"), ui::AlertActionStyle::Default,
                                             [weak, item](ui::AlertAction&) {
                                               auto presenter = weak.lock();
                                               if (!presenter) return;
                                               auto screen = presenter->viewController();
                                               // The screen's own view is passed as source, but
                                               // eventShareWithItemDO drops it on a phone.
                                               presenter->eventShareWithItemDO(item, screen ? screen->view() : nullptr);
                                             }));
    }
    // Added whatever the review allows, so the sheet can be closed even when it offers neither
    // reply nor share.
    sheet->addAction(ui::AlertAction::make(KVLocalizedString("general_general_cancel"), ui::AlertActionStyle::Cancel, {}));
    Alert::withController(sheet)->showFrom(viewController());
    return;
  }

  // Kept in a member because share and reply must later dismiss this very popover.
  moreActionsView_ = creator_->createMoreActionsViewControllerWithFeedback(item, self(), sender);
  if (!moreActionsView_) return;
  // Set before the popover controller is asked for, since that controller belongs to the popover
  // style.
  moreActionsView_->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  if (auto popover = moreActionsView_->popoverPresentationController()) {
    popover->setPermittedArrowDirections(ui::PopoverArrowDirection::Up);
    popover->setSourceView(sender);
    // The rectangle is in the sender's own coordinates, so its bounds cover the whole button the
    // arrow points at.
    if (sender) popover->setSourceRect(sender->bounds());
    popover->setBackgroundColor(ui::Color::white());
    popover->setDelegate(self());
  }
  view->presentViewController(moreActionsView_, true);
}

// --- sharing

void FeedbackListPresenter::eventShareWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item,
                                                 const std::shared_ptr<ui::View>& sourceView) {
  const auto key = currentContentKey();
  if (!key || !item) return;
  // The item from the more-actions menu was made anew and has no formatted texts yet; without this
  // call formattedMessage would be empty and nothing would be shared.
  formatDisplayObject(item, key);
  const auto text = item->formattedMessage();
  // Checked before the click is tracked, so a share that cannot start is not counted.
  if (!text || !viewController()) return;
  tracker_.trackShareClick();
  const auto sender = interfaceIdiom_ != ui::UserInterfaceIdiom::Phone ? sourceView : nullptr;
  std::weak_ptr<FeedbackListPresenter> weak = self();
  auto share = [weak, text = *text, sender] {
    auto presenter = weak.lock();
    if (!presenter) return;
    if (auto screen = presenter->viewController()) presenter->creator_->shareText(text, screen, sender);
  };
  // The popover has to be gone before the share sheet is presented from the same screen, so
  // sharing runs as the completion of its dismissal.
  if (popoverShownOnTablet()) {
    moreActionsView_->dismiss(false, share);
  } else {
    share();
  }
}

// --- reply

void FeedbackListPresenter::eventShowReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) {
  const auto key = currentContentKey();
  if (!key || !item) return;
  formatDisplayObject(item, key);
  // The segue needs a KVViewController; with another kind of screen the event ends before the
  // click is tracked.
  auto screen = std::dynamic_pointer_cast<KVViewController>(viewController());
  if (!screen) return;
  tracker_.trackReplyClick();
  std::weak_ptr<FeedbackListPresenter> weak = self();
  std::weak_ptr<KVViewController> weakScreen = screen;
  // May run only after the popover's dismissal, so presenter and screen are held weakly and looked
  // up again.
  auto open = [weak, weakScreen, item] {
    auto presenter = weak.lock();
    auto from = weakScreen.lock();
    if (!presenter || !from) return;
    presenter->creator_->createReplyViewControllerFromViewController(
        from, [weak, item](const std::shared_ptr<FeedbackListReplyViewController>& reply,
                           const std::optional<foundation::DomainError>&) {
          auto presenter = weak.lock();
          if (!reply || !presenter) return;
          // Stored first, so that loading state and errors have a target as soon as the screen can
          // send; the presenter is set before the screen is filled with the item.
          presenter->replyView_ = reply;
          reply->setPresenter(presenter);
          reply->setupWithDO(item);
        });
  };
  if (popoverShownOnTablet()) {
    moreActionsView_->dismiss(false, open);
  } else {
    open();
  }
}

void FeedbackListPresenter::eventSendReplyWithFeedbackIdentifier(const std::string& identifier,
                                                                 const std::string& text, bool isPublic) {
  // Also runs when a failed reply is retried, so each retry is tracked and shows the loading state
  // again.
  tracker_.trackSendReply();
  if (replyView_) replyView_->showLoadingWithShow(true);
  if (auto interactor = this->interactor()) interactor->requestSendReplyWithFeedbackIdentifier(identifier, text, isPublic);
}

void FeedbackListPresenter::didRequestSendReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>&) {
  // The item brought by the answer is not used: the reset below loads the list again, and the
  // reply comes with it.
  if (replyView_) replyView_->showLoadingWithShow(false);
  if (auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(replyView_)) {
    // Only the reply screen itself is popped, never whatever else is on top.
    auto navigation = reply->navigationController();
    // If the user has already left the reply screen, another screen is on top and popping would
    // close the wrong one.
    if (navigation && navigation->topViewController() == reply) navigation->popViewController(true);
    replyView_.reset();
  }
  if (const auto key = currentContentKey()) eventResetData(true, key);
}

void FeedbackListPresenter::didFailRequestSendReply(const MTAbstractError& error) {
  // The review holds another reply: the list shows it under the review from now on.
  const bool answeredMeanwhile =
      error.domain() == FeedbackListError::defaultDomain() &&
      error.code() == static_cast<long>(FeedbackListErrorCode::replyAnsweredMeanwhileError);
  // Domain and code are compared together, because code 3 alone could belong to an error of
  // another domain.
  if (answeredMeanwhile) {
    // Done before the check for a reply screen, so the list is renewed even when that screen is
    // gone.
    if (const auto key = currentContentKey()) eventResetData(true, key);
  }
  if (!replyView_) return;
  replyView_->showLoadingWithShow(false);
  // The reply screen stays open on failure and keeps its place in replyView_, so a retry from the
  // error can show loading there again.
  replyView_->showErrorWithError(error);
}

// --- recovery

void FeedbackListPresenter::eventRequestFeedbacks() {
  // The retry of a failed page asks for more data under the displayed key instead of resetting the
  // list; without a key nothing is requested.
  if (const auto key = currentContentKey()) eventNeedsMoreData(true, key);
}
