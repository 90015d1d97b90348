#pragma once

// The protocols between the feedback list module's classes.

#include "Source/backend/KVOutcomeCheck.h"
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/feedback/FeedbackList/FeedbackListSegmentDO.h"
#include "Source/shell/module/MTErrorRecovererProtocol.h"
#include "Source/shell/module/MTListInteractorInputProtocol.h"
#include "Source/shell/module/MTListInteractorOutputProtocol.h"
#include "Source/shell/module/MTListPresenterProtocol.h"
#include "Source/shell/module/MTListViewProtocol.h"

// What one reply press sends: the text and whether it is public.
struct FeedbackListSentReply {
  std::string text;
  bool isPublic = true;

  bool operator==(const FeedbackListSentReply&) const = default;
};

class FeedbackListError;
class KVReview;
class KVViewController;
class MTAbstractError;
class FeedbackListActionsViewController;
class FeedbackListReplyViewController;

namespace ui {
class AlertController;
class View;
class ViewController;
}  // namespace ui

// What a module error's retry reaches: load again, or send the same reply again.
class FeedbackListErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestFeedbacks() = 0;
  virtual void eventSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                                    bool isPublic) = 0;
};

// The interactor's road to the reviews client and the object store.
class FeedbackListDataManagerProtocol {
 public:
  using ReviewsCompletion = KVReviewsAPIClient::ReviewsCompletion;
  using ReviewCompletion = KVReviewsAPIClient::ReviewCompletion;
  virtual ~FeedbackListDataManagerProtocol() = default;
  virtual void getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion) = 0;
  virtual void replyReviewWithIdentifier(const std::string& identifier, const std::string& text, bool isPublic,
                                         ReviewCompletion completion) = 0;
  virtual std::shared_ptr<KVReview> getReviewWithId(const std::string& identifier) = 0;
  // The back end's record of the review: it holds this reply, the text and the public flag sent
  // (done); it holds the reply an earlier press of the merchant's own sent (`earlier`, whose
  // outcome was not known: otherwise, the error tells it as the merchant's own reply); it holds
  // another one (otherwise: the error shows it as another's); it holds none (not done); or the
  // review could not be read within the check's deadline. The review read is stored.
  virtual void requestReplyStateWithIdentifier(const std::string& identifier, const std::string& text, bool isPublic,
                                               const std::optional<FeedbackListSentReply>& earlier,
                                               KVOutcomeCheck::StateCompletion completion) = 0;
};

// The presenter as the interactor sees it.
class FeedbackListInteractorOutputProtocol : public virtual MTListInteractorOutputProtocol {
 public:
  virtual void didRequestSendReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) = 0;
  virtual void didFailRequestSendReply(const MTAbstractError& error) = 0;
};

// The interactor as the presenter sees it.
class FeedbackListInteractorInputProtocol : public virtual MTListInteractorInputProtocol {
 public:
  virtual std::vector<FeedbackListSegmentDO> requestSegments() = 0;
  virtual long numberOfSegments() = 0;
  virtual std::optional<FeedbackListSegmentDO> segmentAtIndex(long index) = 0;
  virtual void requestSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                                      bool isPublic) = 0;
};

// The list screen as the presenter sees it.
class FeedbackListViewProtocol : public virtual MTListViewProtocol {
 public:
  virtual void setupWithDOsWithSegments(const std::vector<FeedbackListSegmentDO>& segments, long selectedIndex) = 0;
  virtual void showLoading(bool show) = 0;
  virtual void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated) = 0;
  virtual void refreshData() = 0;
};

// The presenter as the list screen sees it.
class FeedbackListPresenterProtocol : public virtual MTListPresenterProtocol {
 public:
  virtual void eventViewReady() = 0;
  virtual void eventShowMoreActionsForFeedbackId(const std::string& identifier,
                                                 const std::shared_ptr<ui::View>& sender) = 0;
  virtual long numberOfSegments() = 0;
  virtual std::optional<FeedbackListSegmentDO> segmentAtIndex(long index) = 0;
  virtual void eventRefreshView() = 0;
};

// The reply screen's output.
class FeedbackReplyViewOutputProtocol {
 public:
  virtual ~FeedbackReplyViewOutputProtocol() = default;
  virtual void eventSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                                    bool isPublic) = 0;
};

// The reply screen as the presenter sees it.
class FeedbackReplyViewInputProtocol {
 public:
  virtual ~FeedbackReplyViewInputProtocol() = default;
  virtual std::shared_ptr<FeedbackReplyViewOutputProtocol> presenter() const = 0;
  virtual void setPresenter(const std::shared_ptr<FeedbackReplyViewOutputProtocol>& presenter) = 0;
  virtual void setupWithDO(const std::shared_ptr<FeedbackListItemDO>& item) = 0;
  virtual void showLoadingWithShow(bool show) = 0;
  virtual void showErrorWithError(const MTAbstractError& error) = 0;
};

// The more-actions popover's and action sheet's output.
class FeedbackMoreActionsViewOutputProtocol {
 public:
  virtual ~FeedbackMoreActionsViewOutputProtocol() = default;
  virtual void eventShareWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item,
                                    const std::shared_ptr<ui::View>& sourceView) = 0;
  virtual void eventShowReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) = 0;
};

// What the presenter must not build itself.
class FeedbackListPresenterObjectCreatorProtocol {
 public:
  using ReplyCompletion = std::function<void(const std::shared_ptr<FeedbackListReplyViewController>& reply,
                                             const std::optional<foundation::DomainError>& error)>;
  virtual ~FeedbackListPresenterObjectCreatorProtocol() = default;
  virtual std::shared_ptr<ui::AlertController> createMoreActionsAlertController() = 0;
  virtual std::shared_ptr<FeedbackListActionsViewController> createMoreActionsViewControllerWithFeedback(
      const std::shared_ptr<FeedbackListItemDO>& item,
      const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter,
      const std::shared_ptr<ui::View>& sender) = 0;
  virtual bool shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                         const std::shared_ptr<ui::View>& sender) = 0;
  virtual void createReplyViewControllerFromViewController(const std::shared_ptr<KVViewController>& from,
                                                           ReplyCompletion completion) = 0;
};
