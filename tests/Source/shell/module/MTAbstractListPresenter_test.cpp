/*
 * Checks how a list presenter keeps paging state for each content key: the last page received,
 * whether a request runs, whether a further ask is pending and whether the list has ended. A test
 * interactor holds page requests back until a script answers them, and a test view writes down the
 * calls it receives. The scripts drive the presenter through its events, then compare the view's
 * log, the state maps and the page requests sent. Later tests cover rows, stored scroll positions
 * and the presenter's lifetime.
 */
#include <gmock/gmock.h>

#include <functional>

#include "ModuleTestSupport.h"
#include "Source/shell/KVError.h"
#include "Source/shell/module/MTAbstractListPresenter.h"
#include "Source/shell/module/MTInteractor.h"
#include "platform/ui/ViewController.h"

namespace module_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// --- a list module
class MTTestListViewProtocol : public virtual MTListViewProtocol {};
// The bases are virtual so that a class reaching the same protocol along several virtual paths
// holds it once, without ambiguous conversions.
class MTTestListPresenterProtocol : public virtual MTListPresenterProtocol {};
class MTTestListInteractorInputProtocol : public virtual MTListInteractorInputProtocol {};
class MTTestListInteractorOutputProtocol : public virtual MTListInteractorOutputProtocol {};

// The interactor keeps each page request for the test to answer; rows are "<key>-<n>".
class MTTestListInteractor : public MTInteractor<MTTestListInteractorOutputProtocol>,
                             public MTTestListInteractorInputProtocol {
 public:
  // Keeping the completion lets a script decide when a page arrives and with what outcome, so the
  // states in between can be checked.
  struct Request {
    unsigned long page;
    std::string key;
    PageCompletion completion;
  };
  void resetContent(const std::optional<std::string>& key) override { resets.push_back(key.value_or("<none>")); }
  // The row count is fixed; what matters is the recorded key, which shows what the presenter made
  // of a missing one.
  long numberOfObjectsInSection(long, const std::optional<std::string>& key) override {
    keysAsked.push_back(key.value_or("<none>"));
    return 3;
  }
  // The std::any must hold exactly a std::string, as formatDisplayObject() casts to that type and
  // would throw for another.
  std::any objectAtIndex(long index, long, const std::optional<std::string>& key) override {
    return key.value_or("<none>") + "-" + std::to_string(index);
  }
  // The request goes into two lists: requests has the open ones and shrinks with each answer,
  // while log keeps every request for the final comparison.
  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override {
    requests.push_back({page, key, std::move(completion)});
    log.push_back(key + ":" + std::to_string(page));
  }
  // Answers the oldest open request of the key.
  void answer(const std::string& key, bool received, bool hasObjects, std::optional<MTAbstractError> error = {}) {
    // New requests are appended, so the first match from the front is the oldest one for the key.
    for (auto it = requests.begin(); it != requests.end(); ++it) {
      if (it->key != key) continue;
      // The request is moved out and erased before its completion runs. The completion may ask for
      // another page at once, which appends to the same vector and would invalidate the iterator.
      auto request = std::move(*it);
      requests.erase(it);
      request.completion(received, hasObjects, error);
      return;
    }
    // Marks the test as failed but lets the script go on, so its later expectations are reported
    // too.
    ADD_FAILURE() << "no open request for " << key;
  }
  std::vector<Request> requests;
  std::vector<std::string> log;
  std::vector<std::string> resets;
  std::vector<std::string> keysAsked;
};

class MTTestListPresenter
    : public MTListPresenter<MTTestListPresenter, MTTestListViewProtocol, MTTestListInteractorInputProtocol>,
      public virtual MTTestListPresenterProtocol,
      public virtual MTTestListInteractorOutputProtocol {
 public:
  using Interactor = MTTestListInteractor;
  // The prefix shows that a row has passed through the presenter: the interactor's "a-2" becomes
  // "row a-2".
  std::any formatDisplayObject(std::any object, const std::optional<std::string>&) override {
    return "row " + std::any_cast<std::string>(object);
  }
};

// Gives "[a,b]" for two keys and "[]" for none.
std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
  return "[" + text + "]";
}

// The view records what it is asked: "reload a remote=1 changed=0 pending=0", "paging 1 2 a" ...
class MTTestListView : public ui::ViewController, public virtual MTTestListViewProtocol {
 public:
  // The flags are printed as 0 or 1, so one string comparison covers the order of the calls and
  // their arguments.
  void reloadContent(const std::string& key, bool remote, bool changed, bool pending) override {
    log.push_back("reload " + key + " remote=" + std::to_string(remote) + " changed=" + std::to_string(changed) +
                  " pending=" + std::to_string(pending));
  }
  // Stores a copy of the error, so a script can attempt its recovery after this call has returned.
  void showError(const MTAbstractError& error, const std::string& key) override {
    log.push_back("error " + key);
    errors.push_back(error);
  }
  void hideContentForKeys(const std::vector<std::string>& keys) override {
    log.push_back("hide " + joined(keys));
  }
  void setUpContentForKeys(const std::vector<std::string>& keys) override {
    log.push_back("setUp " + joined(keys));
  }
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override {
    log.push_back("paging " + std::to_string(show) + " " + std::to_string(page) + " " + key);
  }
  std::vector<std::string> log;
  std::vector<MTAbstractError> errors;
};

// Wires presenter, interactor and view for one test. The interactor is taken from the presenter,
// so the presenter has to be declared, and thereby initialised, first.
struct ListHarness {
  std::shared_ptr<MTTestListPresenter> presenter = MTTestListPresenter::presenterWithConfiguredDependencies();
  std::shared_ptr<MTTestListInteractor> interactor =
      std::dynamic_pointer_cast<MTTestListInteractor>(presenter->interactor());
  std::shared_ptr<MTTestListView> view = std::make_shared<MTTestListView>();
  ListHarness() { presenter->setView(view); }
  // An open request's handler holds the presenter, as a network completion does until it runs.
  ~ListHarness() { interactor->requests.clear(); }

  // A key missing from the map counts as false here, just like a stored false.
  bool requesting(const std::string& key) const { return flag(presenter->isRequestingContent(), key); }
  bool atEnd(const std::string& key) const { return flag(presenter->cannotRequestMoreContent(), key); }
  bool pending(const std::string& key) const { return flag(presenter->pendingRequests(), key); }
  // Returns -1 for a key without a counter, to tell it from the 0 that a reset leaves behind.
  long page(const std::string& key) const {
    auto it = presenter->pages().find(key);
    return it == presenter->pages().end() ? -1 : it->second;
  }
  // An error whose retry asks the interactor for the same page with the same completion.
  MTAbstractError failedPageError(MTTestListInteractor::Request request) {
    // The interactor is held weakly, so a retry after its end does nothing. The request is
    // captured as a copy, because the original leaves the open list once it is answered.
    std::weak_ptr<MTTestListInteractor> weak = interactor;
    return MTAbstractError::genericError(KVError::errorWithCode(7000).shared(), presenter->getErrorRecoverer(),
                                         [weak, request] {
                                           if (auto i = weak.lock()) i->requestPage(request.page, request.key,
                                                                                    request.completion);
                                         });
  }
  static bool flag(const std::map<std::string, bool>& map, const std::string& key) {
    auto it = map.find(key);
    return it != map.end() && it->second;
  }
};

// The range is set before the script runs, and requests is compared with the interactor's log
// afterwards, as "key:page".
struct ListCase {
  const char* name;
  // The first number is the base and the second the length. The next page must lie below their
  // sum: {0, 3} allows pages 1 and 2, {10, 3} allows 11 and 12. With {0, 0} there is no such
  // limit.
  MTAbstractListPresenter::PagesRange range;
  std::function<void(ListHarness&)> script;
  std::vector<std::string> requests;  // every page request made, in order
};

// Each script answers by hand, as answer(key, received, hasObjects, error). Pages with objects
// move the counter on, and the next page asked for is the counter plus one.
const ListCase kListCases[] = {
    {"ShowingAKeyRequestsItsFirstPage", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       EXPECT_TRUE(h.requesting("a"));
       EXPECT_THAT(h.view->log, ElementsAre("setUp [a]", "reload a remote=0 changed=0 pending=0", "paging 1 1 a"));
       // True means the ask was accepted, not that a request was sent: the expected requests still
       // hold just "a:1".
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a")) << "asked while requesting: pending";
       EXPECT_TRUE(h.pending("a"));
       EXPECT_TRUE(h.presenter->hasPendingRequests());
     },
     {"a:1"}},
    {"AsksWhileLoadingCoalesceIntoOneFurtherPage", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.interactor->answer("a", true, true);
       EXPECT_EQ(h.page("a"), 1);
       // This ask starts page 2. The two after it arrive while that page is loading and set the
       // same pending flag, so together they lead to page 3 and not to pages 3 and 4.
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, std::nullopt)) << "the only key shown";
       h.view->log.clear();
       h.interactor->answer("a", true, true);
       // The pending ask is served at once; its indicator shows before the answered one hides.
       EXPECT_THAT(h.view->log, ElementsAre("reload a remote=1 changed=1 pending=1", "paging 1 3 a", "paging 0 2 a"));
       EXPECT_FALSE(h.pending("a"));
       EXPECT_TRUE(h.requesting("a"));
       // Page 3 is on its way, but the counter names the last page received.
       EXPECT_EQ(h.page("a"), 2);
     },
     {"a:1", "a:2", "a:3"}},
    {"AnEmptyPageEndsTheListUntilForced", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.interactor->answer("a", true, true);
       h.presenter->eventNeedsMoreData(false, "a");
       h.interactor->answer("a", true, true);
       h.presenter->eventNeedsMoreData(false, "a");
       h.view->log.clear();
       // Received but without objects: the counter stays at 2 and the key is marked as ended.
       h.interactor->answer("a", true, false);
       EXPECT_THAT(h.view->log, ElementsAre("reload a remote=1 changed=0 pending=0", "paging 0 3 a"));
       EXPECT_TRUE(h.atEnd("a"));
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(false, "a"));
       // Forcing overrides the end mark. As the counter was not moved, page 3 is asked for a
       // second time.
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(true, "a"));
       EXPECT_EQ(h.page("a"), 2);
     },
     {"a:1", "a:2", "a:3", "a:3"}},
    {"AResetIsRefusedWhileRequesting", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.interactor->answer("a", true, true);
       h.presenter->eventNeedsMoreData(false, "a");
       // Page 2 is still loading. A reset now would let its answer land in a list that had already
       // started over, so the event returns false and the interactor is not told to reset.
       EXPECT_FALSE(h.presenter->eventResetData(false, "a"));
       EXPECT_EQ(h.page("a"), 1) << "the page counter is left alone";
       EXPECT_TRUE(h.interactor->resets.empty());
       h.interactor->answer("a", true, true);
       h.view->log.clear();
       // With nothing running the reset goes through: the interactor drops its content, the view
       // reloads with changed=1 and page 1 is requested again.
       EXPECT_TRUE(h.presenter->eventResetData(false, "a"));
       EXPECT_THAT(h.interactor->resets, ElementsAre("a"));
       EXPECT_EQ(h.view->log.front(), "reload a remote=0 changed=1 pending=0");
       // Back at the base until the new first page is answered.
       EXPECT_EQ(h.page("a"), 0);
     },
     {"a:1", "a:2", "a:1"}},
    {"ThePageRangeLimitsAsks", {0, 3},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.interactor->answer("a", true, true);
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
       h.interactor->answer("a", true, true);
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(false, "a")) << "page 3 is the range's end";
       // Forcing lifts the end mark left by an empty page but not the range: page 3 is refused
       // either way.
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(true, "a"));
     },
     {"a:1", "a:2"}},
    {"TheRangeLocationIsTheFirstPageBase", {10, 3},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.interactor->answer("a", true, true);
       // The first page is the base plus one, so 10 leads to a request for page 11.
       EXPECT_EQ(h.page("a"), 11);
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
       h.interactor->answer("a", true, true);
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(false, "a")) << "page 13 is the range's end";
       EXPECT_TRUE(h.presenter->eventResetData(false, "a"));
       // A reset goes back to the range's base, not to 0, so the next request is for page 11
       // again.
       EXPECT_EQ(h.page("a"), 10);
     },
     {"a:11", "a:12", "a:11"}},
    {"AFailedPageEndsTheListAndItsRetryAsksAgain", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       // Copied before it is answered, since answer() removes it from the open list and the
       // error's retry needs its page, key and completion.
       auto request = h.interactor->requests.front();
       h.interactor->answer("a", false, false, h.failedPageError(request));
       ASSERT_EQ(h.view->errors.size(), 1u);
       EXPECT_THAT(h.view->log, ::testing::Contains("error a"));
       EXPECT_TRUE(h.atEnd("a"));
       EXPECT_FALSE(h.requesting("a"));
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(false, "a"));
       // The error's retry (its only option) sends the same page request again.
       const auto& error = h.view->errors.front();
       ASSERT_EQ(error.localizedRecoveryOptions()->size(), 1u);
       // The retry goes through the presenter as recoverer to the stored invocation and on to the
       // interactor. It does not pass eventNeedsMoreData(), so the end mark cannot stop it, and
       // the good answer that follows clears the mark.
       EXPECT_TRUE(error.attemptRecovery(0));
       h.interactor->answer("a", true, true);
       EXPECT_EQ(h.page("a"), 1);
       EXPECT_FALSE(h.atEnd("a"));
     },
     {"a:1", "a:1"}},
    {"AFailureWithoutErrorKeepsTheListOpen", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a"});
       h.view->log.clear();
       // Neither data nor an error: the view only reloads and hides its indicator. The counter is
       // still 0, so the next ask is for page 1 again.
       h.interactor->answer("a", false, false);
       EXPECT_THAT(h.view->log, ElementsAre("reload a remote=1 changed=0 pending=0", "paging 0 1 a"));
       EXPECT_FALSE(h.atEnd("a"));
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
     },
     {"a:1", "a:1"}},
    {"KeysShownAgainInTheSameOrderChangeNothing", {0, 0},
     [](ListHarness& h) {
       h.presenter->eventShowContentForKeys({"a", "b"});
       h.view->log.clear();
       // The same keys in the same order are no change, so the view gets no call and no request is
       // sent.
       h.presenter->eventShowContentForKeys({"a", "b"});
       EXPECT_TRUE(h.view->log.empty());
       EXPECT_FALSE(h.presenter->eventNeedsMoreData(false, std::nullopt)) << "two keys: no key";
       EXPECT_FALSE(h.presenter->eventResetData(false, std::nullopt));
       // Another order reloads and requests each key again, running or not.
       h.presenter->eventShowContentForKeys({"b", "a"});
       EXPECT_THAT(h.view->log, ElementsAre("setUp [b,a]", "reload b remote=0 changed=0 pending=0",
                                            "paging 1 1 b", "reload a remote=0 changed=0 pending=0", "paging 1 1 a"));
     },
     {"a:1", "b:1", "b:1", "a:1"}},
    {"KeysAsASetWhenTheOrderIsIgnored", {0, 0},
     [](ListHarness& h) {
       h.presenter->setIgnoreContentKeysOrder(true);
       h.presenter->eventShowContentForKeys({"a", "b"});
       // Taken as a set, the keys are the same, so no request goes out; the displayed order is
       // updated nevertheless.
       h.presenter->eventShowContentForKeys({"b", "a"});
       EXPECT_THAT(h.presenter->displayedContentKeys(), ElementsAre("b", "a"));
       h.view->log.clear();
       // Only "a" has left, so only it is hidden. "b" stays but is set up and requested again
       // along with the new "c", which accounts for the second "b:1".
       h.presenter->eventShowContentForKeys({"b", "c"});
       EXPECT_THAT(h.view->log, ElementsAre("hide [a]", "setUp [b,c]",
                                            "reload b remote=0 changed=0 pending=0", "paging 1 1 b",
                                            "reload c remote=0 changed=0 pending=0", "paging 1 1 c"));
     },
     {"a:1", "b:1", "b:1", "c:1"}},
    {"ShowingWithoutRequestingOnVisibility", {0, 0},
     [](ListHarness& h) {
       // Showing a key no longer loads anything by itself; the first explicit ask then fetches
       // page 1.
       h.presenter->setDoNotRequestContentOnVisibilityChanges(true);
       h.presenter->eventShowContentForKeys({"a"});
       EXPECT_FALSE(h.requesting("a"));
       EXPECT_TRUE(h.presenter->eventNeedsMoreData(false, "a"));
     },
     {"a:1"}},
};

class ListPresenterTest : public ModuleTest {};

TEST_F(ListPresenterTest, StatesPerContentKey) {
  for (const auto& c : kListCases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so that no counters, flags or open requests carry over to the
    // next one.
    ListHarness harness;
    // Must come before the script, as the first page's number is worked out from the range once
    // keys are shown.
    harness.presenter->setValidPagesRange(c.range);
    c.script(harness);
    EXPECT_THAT(harness.interactor->log, ElementsAreArray(c.requests));
  }
}

TEST_F(ListPresenterTest, RowsAndFirstVisibleObjectsResolveTheOnlyKey) {
  ListHarness h;
  // Keeps page requests out of this test, which is only about finding the key.
  h.presenter->setDoNotRequestContentOnVisibilityChanges(true);
  h.presenter->eventShowContentForKeys({"a"});
  // The missing key stands for "a" as long as that is the only key shown.
  EXPECT_EQ(h.presenter->numberOfObjectsInSection(0, std::nullopt), 3);
  EXPECT_EQ(std::any_cast<std::string>(h.presenter->objectAtIndex(2, 0, std::nullopt)), "row a-2");
  EXPECT_EQ(h.presenter->numberOfSectionsForContent("a"), 1) << "the interactor has no sections";
  EXPECT_FALSE(h.presenter->sectionAtIndex(0, "a").has_value());
  // The index comes first, then the section: object 7 in section 2, stored under "a".
  h.presenter->storeFirstVisibleObjectIndex(7, 2, std::nullopt);
  EXPECT_EQ(h.presenter->restoreFirstVisibleObjectSectionForContent("a"), 2);
  EXPECT_EQ(h.presenter->restoreFirstVisibleObjectIndexForContent("a"), 7);
  // Nothing was stored for "b", so the position falls back to 0.
  EXPECT_EQ(h.presenter->restoreFirstVisibleObjectIndexForContent("b"), 0);

  h.presenter->eventShowContentForKeys({"a", "b"});
  h.presenter->numberOfObjectsInSection(0, std::nullopt);
  EXPECT_EQ(h.interactor->keysAsked.back(), "<none>") << "two keys: the interactor is asked without key";
  // With two keys shown the missing key stands for neither, so this position is not stored: "a"
  // keeps its 7, and reading without a key gives 0.
  h.presenter->storeFirstVisibleObjectIndex(1, 1, std::nullopt);
  EXPECT_EQ(h.presenter->restoreFirstVisibleObjectIndexForContent(std::nullopt), 0);
  EXPECT_EQ(h.presenter->restoreFirstVisibleObjectIndexForContent("a"), 7);
}

TEST_F(ListPresenterTest, ThePresenterRecoversItsListsErrorsAndAPendingAnswerKeepsItAlive) {
  ListHarness h;
  // The presenter is itself the recoverer. The cast is needed because, with several bases, the
  // protocol part may have another address than the presenter object.
  EXPECT_EQ(h.presenter->getErrorRecoverer().get(), static_cast<MTErrorRecovererProtocol*>(h.presenter.get()));
  // An empty invocation leaves nothing to retry, which is reported as false.
  EXPECT_FALSE(h.presenter->eventRetry({}));
  h.presenter->eventShowContentForKeys({"a"});
  std::weak_ptr<MTTestListPresenter> weak = h.presenter;
  auto interactor = h.interactor;
  h.presenter.reset();
  EXPECT_FALSE(weak.expired()) << "the answer handler holds the presenter";
  interactor->answer("a", true, true);
  // answer() has already taken the handled request off the list, and clearing drops any other, so
  // no completion is left that could hold the presenter.
  interactor->requests.clear();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace module_test
