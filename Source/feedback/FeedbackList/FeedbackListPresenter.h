#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/feedback/FeedbackList/FeedbackListFilterType.h"
#include "Source/feedback/FeedbackList/FeedbackListInteractor.h"
#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/feedback/Tracking/FeedbackListTracker.h"
#include "Source/shell/module/MTAbstractListPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentationController.h"

// The customer feedback module: the merchant's reviews in three segments (all, positive,
// negative), page by page, each formatted for display; the more actions of a review (an action
// sheet on the phone, a popover on the tablet); the reply flow; sharing; the module's error
// recovery and its usage events. The screen always shows one content key, the selected
// segment's; "All" stands in wherever no segment can be had.
class FeedbackListPresenter
    : public MTListPresenter<FeedbackListPresenter, FeedbackListViewProtocol, FeedbackListInteractorInputProtocol>,
      public FeedbackListPresenterProtocol,
      public FeedbackListInteractorOutputProtocol,
      public FeedbackListErrorRecovererProtocol,
      public FeedbackReplyViewOutputProtocol,
      public FeedbackMoreActionsViewOutputProtocol,
      public ui::PopoverPresentationControllerDelegate,
      public MTFeatureRefreshProtocol {
 public:
  using Interactor = FeedbackListInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "FeedbackList"; }

  FeedbackListPresenter();

  // FeedbackListPresenterProtocol
  void eventViewReady() override;
  void eventShowMoreActionsForFeedbackId(const std::string& identifier,
                                         const std::shared_ptr<ui::View>& sender) override;
  long numberOfSegments() override;
  std::optional<FeedbackListSegmentDO> segmentAtIndex(long index) override;
  void eventRefreshView() override;
  std::any formatDisplayObject(std::any object, const std::optional<std::string>& key) override;

  // FeedbackListInteractorOutputProtocol
  void didRequestSendReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) override;
  void didFailRequestSendReply(const MTAbstractError& error) override;

  // FeedbackListErrorRecovererProtocol and FeedbackReplyViewOutputProtocol
  void eventRequestFeedbacks() override;
  void eventSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                            bool isPublic) override;

  // FeedbackMoreActionsViewOutputProtocol
  void eventShareWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item,
                            const std::shared_ptr<ui::View>& sourceView) override;
  void eventShowReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) override;

  // The segment shown first, set between building the module and presenting it; a value out of
  // range starts on "All".
  FeedbackListFilterType initialSegment() const { return initialSegment_; }
  void setInitialSegment(FeedbackListFilterType segment) { initialSegment_ = segment; }
  void setInitialSegment(int segment) override;

  const std::shared_ptr<FeedbackReplyViewInputProtocol>& replyView() const { return replyView_; }
  const std::shared_ptr<FeedbackListActionsViewController>& moreActionsView() const { return moreActionsView_; }
  const std::shared_ptr<FeedbackListPresenterObjectCreatorProtocol>& creator() const { return creator_; }
  void setCreator(std::shared_ptr<FeedbackListPresenterObjectCreatorProtocol> creator) { creator_ = std::move(creator); }
  ui::UserInterfaceIdiom interfaceIdiom() const { return interfaceIdiom_; }
  void setInterfaceIdiom(ui::UserInterfaceIdiom idiom) { interfaceIdiom_ = idiom; }
  const FeedbackListTracker& tracker() const { return tracker_; }

  // The review's display texts, set on the item itself.
  static void formatItem(FeedbackListItemDO& item);

 private:
  std::optional<std::string> currentContentKey() const;
  std::shared_ptr<FeedbackListPresenter> self() {
    return std::static_pointer_cast<FeedbackListPresenter>(shared_from_this());
  }
  bool popoverShownOnTablet() const {
    return interfaceIdiom_ == ui::UserInterfaceIdiom::Pad && moreActionsView_ != nullptr;
  }

  std::shared_ptr<FeedbackReplyViewInputProtocol> replyView_;
  std::shared_ptr<FeedbackListActionsViewController> moreActionsView_;
  FeedbackListFilterType initialSegment_ = FeedbackListFilterType::all;
  FeedbackListTracker tracker_;
  std::shared_ptr<FeedbackListPresenterObjectCreatorProtocol> creator_;
  ui::UserInterfaceIdiom interfaceIdiom_;
};
