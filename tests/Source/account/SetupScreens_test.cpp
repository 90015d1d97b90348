// The setup flow's screens against the sandbox, driven as a person would: the merchant list of a
// user with several merchants (and with merchants of the same name), the place list of a merchant
// with several places, their errors and recoveries, the tour on the tablet, the floating action
// button, and the link path that takes a merchant without any screen.

#include "tests/Source/account/AccountFixture.h"

#include "Source/account/MerchantSelector/KVMerchantSelectorViewController.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorInteractor.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorPresenter.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewController.h"
#include "Source/account/Onboarding/MTOnboardingDataManager.h"
#include "Source/account/Onboarding/MTOnboardingViewController.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorPresenter.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorViewController.h"
#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/account/Setup/MTSetupViewController.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/KVPlaceAPIClient.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "platform/foundation/Collator.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Renderer.h"

namespace account_test {
namespace {

// Runs the merchant and place choice of the setup flow against the sandbox and checks what is
// shown, requested, stored and reported. A test calls logIn, which also makes the router and
// root_, then starts a presenter from newSetup() on that root. It waits for a screen, an alert or
// the final report, and acts through taps and alert buttons. The delegate's reports and two
// notifications go into the one list delegate_->heard, so comparing that list checks their order
// as well as their content. The delegate also closes the flow, so nothing stays presented after a
// report.
constexpr const char* kManager = "manager@harbour.example";  // Harbour Grill, Harbour Coffee, Harbour Day Spa
constexpr const char* kStudios = "studios@sunrise.example";  // two "Sunrise Yoga" and Sunrise Pilates

class FlowDelegate : public MTSetupDelegateProtocol {
 public:
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant, const std::shared_ptr<KVPlace>& place) override {
    heard.push_back("finish:" + (merchant ? merchant->identifier().value_or("?") : std::string("<none>")) +
                    (place ? "@" + place->identifier().value_or("?") : std::string()));
    close();
  }
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override {
    // A missing error is recorded as code 0.
    heard.push_back("fail:" + std::to_string(error ? error->code() : 0));
    close();
  }
  // As the router does: the delegate closes the flow's screens.
  void close() {
    // Does nothing when the root is gone or presents nothing, so it can follow a run that never
    // showed a screen. The dismissal is not animated.
    if (auto root = closeFrom.lock(); root && root->presentedViewController()) root->dismiss(false);
  }
  std::vector<std::string> heard;
  // Weak, so this recorder does not keep the root controller alive by itself.
  std::weak_ptr<ui::ViewController> closeFrom;
};

// The shared floating action button, as far as setup drives it.
class FakeFloatingButton : public MTFloatingActionViewProtocol {
 public:
  bool isVisible() const override { return visible; }
  // Answers at once and reports success. The state changes before the completion runs, so a
  // callback that asks isVisible() gets the new answer.
  void show(std::function<void(bool)> completion) override {
    visible = true;
    calls.push_back("show");
    if (completion) completion(true);
  }
  void dismiss(std::function<void()> completion) override {
    visible = false;
    calls.push_back("dismiss");
    if (completion) completion();
  }
  void setHiddenOptions(std::vector<std::string> options) override {
    // Only the number of options is kept, so an empty list reads "hidden:0".
    calls.push_back("hidden:" + std::to_string(options.size()));
  }
  bool visible = false;
  std::vector<std::string> calls;
};

// The TEST_P cases run once per idiom. The TEST_F cases on this fixture have no parameter, so they
// must not reach helpers that call GetParam(), such as renderAs.
class SetupScreensTest : public AccountFixture, public ::testing::WithParamInterface<Idiom> {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    // Made before the observers are added, because their callbacks write through it.
    delegate_ = std::make_shared<FlowDelegate>();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The notifications go into the delegate's own list; kept apart, their order relative to the
    // finish report could not be checked.
    observers_.push_back(center.addObserver(MTMerchantDidChangeNotification, [this](const foundation::Notification&) {
      delegate_->heard.push_back("merchantDidChange");
    }));
    observers_.push_back(center.addObserver(MTFloatingActionManager::kMerchantFeaturesDidChangeKey,
                                            [this](const foundation::Notification&) {
                                              delegate_->heard.push_back("featuresDidChange");
                                            }));
  }
  void TearDown() override {
    // The callbacks capture this fixture, so they are removed before it is torn down; a later
    // notification would otherwise reach a destroyed object.
    for (auto token : observers_) foundation::NotificationCenter::defaultCenter().removeObserver(token);
    AccountFixture::TearDown();
  }

  // Logged in as the user with this merchant current; the tour already seen when asked.
  std::shared_ptr<KVUser> logIn(Idiom idiom, const std::string& username, const std::string& merchantId,
                                bool tourSeen, std::optional<std::string> placeId = std::nullopt) {
    StoredLogin login;
    login.username = username;
    login.merchantId = merchantId;
    login.placeId = std::move(placeId);
    auto user = restoreLogin(login);
    EXPECT_TRUE(user && user->merchantLogin());
    // Only marks the tour as seen. Passing false leaves the stored state as it is and does not
    // reset it.
    if (tourSeen) MTOnboardingDataManager().save();
    makeRouter(idiom);
    root_ = router_->rootViewController();
    // The delegate needs the root of the router just made. After a second logIn it thus closes
    // screens on the new root, not on the earlier one.
    delegate_->closeFrom = root_;
    return user;
  }

  // Several tests drop the returned presenter once the run has started and go on through delegate_
  // and the screens alone.
  std::shared_ptr<MTSetupPresenter> newSetup() {
    auto setup = MTSetupPresenter::presenterWithConfiguredDependencies();
    setup->setDelegate(delegate_);
    return setup;
  }

  // Null before logIn, while nothing is presented, and when something other than the setup flow is
  // presented.
  std::shared_ptr<MTSetupViewController> flow() const {
    return root_ ? std::dynamic_pointer_cast<MTSetupViewController>(root_->presentedViewController()) : nullptr;
  }
  template <class Screen>
  std::shared_ptr<Screen> top() const {
    auto navigation = flow();
    return navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
  }
  // Waits for the flow's screen of this kind (real I/O with the sandbox), then lets it appear.
  template <class Screen>
  std::shared_ptr<Screen> waitForScreen() {
    // An entry in heard ends the wait as well, so a run that finishes without the screen does not
    // use up the whole waiting time. The result can then be null, and callers assert it.
    EXPECT_TRUE(waitFor([this] {
      settle(0.1);
      return top<Screen>() != nullptr || !delegate_->heard.empty();
    })) << "no screen came";
    settle();
    ui::Interaction::layout();
    return top<Screen>();
  }
  // Waits for an end report only; the two notifications do not count. The ASSERT leaves this
  // helper and not the calling test, which is why callers compare heard afterwards.
  void waitForReport() {
    ASSERT_TRUE(waitFor([this] {
      settle(0.1);
      for (const auto& h : delegate_->heard) {
        // rfind from position 0 can match only at the start of the text, so this is a prefix test.
        if (h.rfind("finish:", 0) == 0 || h.rfind("fail:", 0) == 0) return true;
      }
      return false;
    })) << "the flow never reported";
    settle();
  }
  std::shared_ptr<ui::AlertController> waitForAlert() {
    EXPECT_TRUE(waitFor([] {
      settle(0.1);
      return ui::Interaction::visibleAlert() != nullptr;
    })) << "no alert came";
    return ui::Interaction::visibleAlert();
  }

  // The merchant rows as shown: name and identifier label texts.
  static std::vector<std::pair<std::string, std::string>> merchantRows(const std::shared_ptr<ui::CollectionView>& list) {
    // Reads the cells and not the data behind them, so it checks what a person sees. An identifier
    // that is not shown comes back as an empty text.
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < list->numberOfItems(0); ++i) {
      auto cell = list->cellForItem({0, i});
      if (auto tablet = std::dynamic_pointer_cast<MTMerchantSelectorCollectionViewCell>(cell)) {
        rows.emplace_back(tablet->merchantName(), tablet->merchantIdentifier().value_or(""));
      } else if (auto phone = std::dynamic_pointer_cast<KVMerchantSelectorCollectionViewCell>(cell)) {
        rows.emplace_back(phone->merchantNameLabel()->text(), phone->merchantIdentifierLabel()->text());
      } else {
        // A placeholder keeps the number and position of the rows, so a missing cell shows up in
        // the comparison at its own index.
        rows.emplace_back("<no cell>", "");
      }
    }
    return rows;
  }
  // Finds the list whichever idiom's screen is on top; null when neither is.
  std::shared_ptr<ui::CollectionView> merchantList() const {
    if (auto tablet = top<MTMerchantSelectorViewController>()) return tablet->merchantCollectionView();
    if (auto phone = top<KVMerchantSelectorViewController>()) return phone->merchantCollectionView();
    return nullptr;
  }
  std::shared_ptr<ui::ViewController> merchantScreen() const {
    if (auto tablet = top<MTMerchantSelectorViewController>()) return tablet;
    return top<KVMerchantSelectorViewController>();
  }

  void renderAs(const std::string& name, const std::vector<std::string>& expectedTexts) {
    ui::Interaction::layout();
    ui::Renderer::Report report;
    auto image = ui::Renderer::render(*window_, 1, &report);
    ASSERT_TRUE(image);
    // The texts are looked up in the render's report, so the check works without any image being
    // written.
    for (const auto& text : expectedTexts) EXPECT_TRUE(report.findText(text)) << text;
    const std::string idiom = GetParam() == Idiom::Pad ? "tablet-" : "phone-";
    // An unset variable and an empty one both mean no file. With a directory, the idiom goes in
    // front of the name, as in "tablet-merchant-selector.png".
    if (const char* dir = std::getenv("MC_ACCOUNT_PNG_DIR"); dir && *dir) image->writePNG(std::string(dir) + "/" + idiom + name + ".png");
  }

  void expectEscapeKeepsTheList(bool places);
  void expectFloatingButtonDuringRun(const std::string& username, const std::string& merchant, bool list);
  void expectPlaceTakenWithoutScreen(const std::string& merchant, const std::optional<std::string>& place,
                                     const std::optional<std::string>& placeName);

  std::shared_ptr<FlowDelegate> delegate_;
  // Null until logIn. It outlives the flow's screens, which is how tests can check afterwards that
  // nothing is presented any more.
  std::shared_ptr<ui::ViewController> root_;
  // The tokens are kept so that TearDown can remove exactly the observers added in SetUp.
  std::vector<foundation::ObserverToken> observers_;
};

INSTANTIATE_TEST_SUITE_P(Idioms, SetupScreensTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Tablet" : "Phone"; });

// The change of merchant: the accounts fetched anew, listed by name, the chosen one set up and
// persisted; on the tablet the tour follows once in the same navigation controller.
TEST_P(SetupScreensTest, SeveralMerchantsAreListedAndTheChosenOneIsSetUp) {
  const bool tablet = GetParam() == Idiom::Pad;
  // The last argument leaves the tour unseen, which the tablet part below depends on.
  logIn(GetParam(), kManager, "10002", false);
  newSetup()->presentMerchantViewFromViewController(root_, {}, false);
  auto screen = tablet ? std::static_pointer_cast<ui::ViewController>(waitForScreen<MTMerchantSelectorViewController>())
                       : std::static_pointer_cast<ui::ViewController>(waitForScreen<KVMerchantSelectorViewController>());
  ASSERT_TRUE(screen) << "the list of the user's merchants";
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), 1u);
  // The tablet's list shows without the navigation bar, the phone's with it.
  EXPECT_EQ(flow()->isNavigationBarHidden(), tablet);
  EXPECT_FALSE(KXProgressHUD::isVisible());
  // The three names differ, so no row shows an identifier. The order is by name, not by
  // identifier.
  EXPECT_EQ(merchantRows(merchantList()), (std::vector<std::pair<std::string, std::string>>{
                                              {"Harbour Coffee", ""}, {"Harbour Day Spa", ""}, {"Harbour Grill", ""}}));
  renderAs("merchant-selector", {KVLocalizedString("login_select_merchant"), "Harbour Day Spa"});

  // Item 1 in that order is Harbour Day Spa, whose identifier is 10004.
  ASSERT_TRUE(ui::Interaction::tap(merchantList()->cellForItem({0, 1})));
  if (tablet) {
    auto tour = waitForScreen<MTOnboardingViewController>();
    ASSERT_TRUE(tour) << "the tour, pushed onto the flow's stack";
    // The list and the tour: the tour is pushed on top of the list and does not replace it.
    EXPECT_EQ(flow()->viewControllers().size(), 2u);
    // At most the two notifications may have come by now. The finish report has to wait until the
    // tour is left.
    EXPECT_TRUE(delegate_->heard.size() <= 2u);
    // Leaving the tour is what lets the flow finish; without this tap the wait below would run
    // out.
    ASSERT_TRUE(ui::Interaction::tap(tour->skipButton()));
  }
  waitForReport();
  // The features are announced before the flow finishes (on the tablet while the tour shows).
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"merchantDidChange", "featuresDidChange", "finish:10004"}));
  EXPECT_FALSE(flow());
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>("10004"));
  const auto spa = sandbox().data().merchantWithId("10004").value();
  // The features are fetched once, under the chosen merchant's UUID and not its identifier.
  EXPECT_EQ(requestsTo(spa.value("uuid", "?") + "/features").size(), 1u);
  const auto state = storedState();
  EXPECT_EQ(state.at(kMerchantIdStoreKey), "10004");
  EXPECT_EQ(state.at(kMerchantNameStoreKey), "Harbour Day Spa");
  EXPECT_EQ(state.at(kMerchantPermalinkStoreKey), "harbour-day-spa");
  EXPECT_EQ(state.at(kMerchantUUIDStoreKey), spa.value("uuid", "?"));
  // Its last role is "redemption": a redemption-only merchant.
  EXPECT_EQ(state.at(kUserAccessLevel), "2");
  EXPECT_EQ(state.at(kMerchantBookingsEnabled), "true");
  EXPECT_EQ(log_->count("push.registerForNotificationChannels"), 1u);
  expectNoPlainSecrets();

  // A second change on the tablet: the tour was seen, the list alone.
  if (tablet) {
    // waitForScreen also stops on entries in heard, so those of the first run have to go before
    // the second starts.
    delegate_->heard.clear();
    newSetup()->presentMerchantViewFromViewController(root_, {}, false);
    ASSERT_TRUE(waitForScreen<MTMerchantSelectorViewController>());
    // Item 2 is Harbour Grill, the merchant 10002 the test began with.
    ASSERT_TRUE(ui::Interaction::tap(merchantList()->cellForItem({0, 2})));
    waitForReport();
    // Without the tour as well: whoever the end brings up hears of no features after it.
    EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"merchantDidChange", "featuresDidChange", "finish:10002"}));
    // Counted over both changes: one showing from the first and none from the second.
    EXPECT_EQ(count("GA:TOUR/ONBOARDING_SHOW"), 1u);
  }
}

// Two merchants with the same name: every row shows its identifier (on the phone in the
// identifier cell), the unique name's row too.
TEST_P(SetupScreensTest, MerchantsSharingANameShowTheirIdentifiers) {
  // The tour counts as seen, so on the tablet the tap below leads straight to the finish report.
  logIn(GetParam(), kStudios, "10006", true);
  newSetup()->presentMerchantViewFromViewController(root_, {}, false);
  // The base class matches whichever list the idiom brings up; merchantList() then tells the two
  // apart.
  ASSERT_TRUE(waitForScreen<ui::ViewController>());
  ASSERT_TRUE(merchantList());
  EXPECT_EQ(merchantRows(merchantList()), (std::vector<std::pair<std::string, std::string>>{
                                              {"Sunrise Pilates", "10008"}, {"Sunrise Yoga", "10006"}, {"Sunrise Yoga", "10007"}}));
  if (GetParam() == Idiom::Phone) {
    for (int i = 0; i < 3; ++i) {
      const auto reuse = merchantList()->cellForItem({0, i})->reuseIdentifier();
      // Only the end of the reuse identifier is compared, so a prefix in front of it does not
      // matter.
      EXPECT_TRUE(reuse.ends_with(KVMerchantSelectorViewController::kIdentifierCellReuseIdentifier)) << reuse;
    }
  }
  renderAs("merchant-selector-identifiers", {"Sunrise Pilates", "10007"});
  // Item 2 is the second Sunrise Yoga. Only the identifier tells it from the row above, so the
  // report must name 10007 and not 10006.
  ASSERT_TRUE(ui::Interaction::tap(merchantList()->cellForItem({0, 2})));
  waitForReport();
  EXPECT_EQ(delegate_->heard.back(), "finish:10007");
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantPermalinkStoreKey), std::optional<std::string>("sunrise-yoga-westside"));
}

// Error 385: the empty list with the retry alert; retry loads the list, dismiss ends the flow
// with the error. Error 386 (no merchant at all, below) ends it at once, without screen or alert.
TEST_P(SetupScreensTest, AccountErrorsAndTheirRecoveries) {
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "dismiss");
    // Both rounds share one delegate, so the reports of the first must not count in the second.
    delegate_->heard.clear();
    logIn(GetParam(), kManager, "10002", true);
    // The fault is scripted for a single request: the first load fails and the retry gets the real
    // answer.
    sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(500), 1);
    newSetup()->presentMerchantViewFromViewController(root_, {}, false);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
    ASSERT_TRUE(merchantScreen()) << "the screen shows, empty";
    EXPECT_EQ(merchantList()->numberOfItems(0), 0);
    if (retry) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("error_request_fail_retry_action")));
      ASSERT_TRUE(waitFor([this] {
        settle(0.1);
        // The list pointer is checked on each poll before its rows are counted, since
        // merchantList() is null while no merchant screen is on top.
        return merchantList() && merchantList()->numberOfItems(0) == 3;
      }));
      EXPECT_FALSE(KXProgressHUD::isVisible());
      EXPECT_TRUE(delegate_->heard.empty());
      // A successful retry leaves the list open, so the test closes the flow itself before the
      // next round.
      delegate_->close();
    } else {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"fail:385"}));
      // Giving up keeps the merchant that was current before the run.
      EXPECT_EQ(configuration()->appUser()->merchantLogin()->identifier(), std::optional<std::string>("10002"));
    }
    settle();
  }
}

TEST_P(SetupScreensTest, NoMerchantAtAllEndsTheFlowAtOnce) {
  // The stored login names merchant 10001, yet the run must go by the account's own answer and
  // fail.
  logIn(GetParam(), "applicant@newshop.example", "10001", true);
  newSetup()->presentMerchantViewFromViewController(root_, {}, false);
  waitForReport();
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"fail:386"}));
  EXPECT_FALSE(flow());
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

// The place list of a merchant with several places: address cards sorted by name; the chosen
// place becomes the merchant's place under the two place keys.
TEST_P(SetupScreensTest, SeveralPlacesAreListedAndTheChosenOneIsStored) {
  logIn(GetParam(), "owner@bluedoor.example", "10001", true);
  newSetup()->presentPlaceViewFromViewController(root_, {});
  auto screen = waitForScreen<MTPlaceSelectorViewController>();
  ASSERT_TRUE(screen);
  auto list = screen->placeCollectionView();
  ASSERT_EQ(list->numberOfItems(0), 3);
  // Addresses are looked up by name, while the names keep the order of the rows for the sorting
  // check.
  std::map<std::string, std::string> addresses;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto cell = std::dynamic_pointer_cast<MTPlaceSelectorCollectionViewCell>(list->cellForItem({0, i}));
    ASSERT_TRUE(cell);
    names.push_back(cell->placeName());
    addresses[cell->placeName()] = cell->placeAddress();
  }
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Checks neighbours only, which is enough for the whole order. Zero is allowed, so names that
    // differ only in case or accents may stand either way round.
    EXPECT_LE(foundation::Collator::compareCaseDiacriticInsensitive(names[i - 1], names[i]), 0) << names[i];
  }
  // Three lines: the street, the district, then city, region and postal code with spaces between
  // them.
  EXPECT_EQ(addresses["Blue Door Bakery, Main Street"], "118 Main Street\nDowntown\nPortland OR 97204");
  // Missing parts keep their separators: without street and district the two line breaks remain in
  // front of the city.
  EXPECT_EQ(addresses["Blue Door Bakery, Pearl District"], "\n\nPortland OR 97209");
  // With no address at all just the separators are left, two line breaks and two spaces.
  EXPECT_EQ(addresses["Blue Door Bakery market stall"], "\n\n  ");
  renderAs("place-selector", {"Blue Door Bakery, Main Street", "Blue Door Bakery market stall"});

  std::shared_ptr<ui::CollectionViewCell> mainStreet;
  for (int i = 0; i < 3; ++i) {
    // The card is found by name, because the test above fixes the order only by comparison and not
    // by position.
    if (names[static_cast<std::size_t>(i)] == "Blue Door Bakery, Main Street") mainStreet = list->cellForItem({0, i});
  }
  ASSERT_TRUE(ui::Interaction::tap(mainStreet));
  waitForReport();
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"finish:<none>@bd-place-1"}));
  EXPECT_EQ(KVBasicStore::stringForKey(kPlaceIdStoreKey), std::optional<std::string>("bd-place-1"));
  EXPECT_EQ(KVBasicStore::stringForKey(kPlaceNameStoreKey), std::optional<std::string>("Blue Door Bakery, Main Street"));
  EXPECT_EQ(configuration()->appUser()->merchantLogin()->placeLogin()->identifier(), std::optional<std::string>("bd-place-1"));
  EXPECT_FALSE(flow());
}

// The lists of the flow offer no close: Escape leaves them as they are (a tap could not close
// them either), so the merchant still chooses, and nothing is set up behind their back.
void SetupScreensTest::expectEscapeKeepsTheList(bool places) {
  // The two lists differ in user and entry point; from here on both branches leave the flow
  // showing its list.
  if (places) {
    logIn(GetParam(), "owner@bluedoor.example", "10001", true);
    newSetup()->presentPlaceViewFromViewController(root_, {});
    ASSERT_TRUE(waitForScreen<MTPlaceSelectorViewController>());
  } else {
    logIn(GetParam(), kManager, "10002", true);
    newSetup()->presentMerchantViewFromViewController(root_, {}, false);
    // Waits through merchantScreen() because the class of the merchant list depends on the idiom.
    ASSERT_TRUE(waitFor([this] {
      settle(0.1);
      return merchantScreen() != nullptr;
    }));
    settle();
  }
  // Flow, screen and stored merchant are noted before the key presses, so the checks below see a
  // replaced screen as well as a closed one.
  const auto shown = flow();
  ASSERT_TRUE(shown);
  const auto screen = shown->topViewController();
  const auto merchant = KVBasicStore::stringForKey(kMerchantIdStoreKey);
  for (int i = 0; i < 2; ++i) {
    ui::Interaction::pressKey(ui::Key::Escape);
    // A longer settle than elsewhere gives a wrongly started dismissal the time to show.
    settle(1);
  }
  EXPECT_EQ(flow(), shown) << "the list stays";
  EXPECT_EQ(shown->topViewController(), screen);
  EXPECT_TRUE(delegate_->heard.empty());
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantIdStoreKey), merchant);
  // The person still chooses.
  auto list = places ? std::static_pointer_cast<MTPlaceSelectorViewController>(screen)->placeCollectionView() : merchantList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(ui::Interaction::tap(list->cellForItem({0, 0})));
  waitForReport();
  EXPECT_FALSE(flow());
  ASSERT_FALSE(delegate_->heard.empty());
  // Only the kind of report matters here, since the first row is a merchant in one case and a
  // place in the other.
  EXPECT_EQ(delegate_->heard.back().rfind("finish:", 0), 0u) << delegate_->heard.back();
}

TEST_P(SetupScreensTest, EscapeLeavesTheMerchantListWhereItIs) { expectEscapeKeepsTheList(false); }

TEST_P(SetupScreensTest, EscapeLeavesThePlaceListWhereItIs) { expectEscapeKeepsTheList(true); }

// No place: the place keys are removed; one place: taken at once. Neither shows a screen.
void SetupScreensTest::expectPlaceTakenWithoutScreen(const std::string& merchant, const std::optional<std::string>& place,
                                                     const std::optional<std::string>& placeName) {
  // A place is stored beforehand, so the test can tell keys that were removed or replaced from
  // keys that were never there.
  logIn(GetParam(), kManager, merchant, true, std::string("old-place"));
  newSetup()->presentPlaceViewFromViewController(root_, {});
  waitForReport();
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"finish:<none>" + (place ? "@" + *place : std::string())}));
  // Compared as optionals: for a merchant without places the key has to be gone, not empty.
  EXPECT_EQ(KVBasicStore::stringForKey(kPlaceIdStoreKey), place);
  EXPECT_EQ(KVBasicStore::stringForKey(kPlaceNameStoreKey), placeName);
  auto login = configuration()->appUser()->merchantLogin()->placeLogin();
  // No place login at all counts as no identifier, which is what the case without places expects.
  EXPECT_EQ(login ? login->identifier() : std::nullopt, place);
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_FALSE(KXProgressHUD::isVisible());
}

TEST_P(SetupScreensTest, AMerchantWithoutPlacesLosesThePlaceKeys) {
  expectPlaceTakenWithoutScreen("10003", std::nullopt, std::nullopt);
}

TEST_P(SetupScreensTest, TheOnlyPlaceIsTakenAtOnce) {
  expectPlaceTakenWithoutScreen("10002", std::string("hg-place-1"), std::string("Harbour Grill"));
}

// A failed places request: the empty list with the retry alert, the merchant's known places
// kept; retry lists them, dismiss finishes the flow without a place.
TEST_P(SetupScreensTest, PlaceErrorsAndTheirRecoveries) {
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "dismiss");
    delegate_->heard.clear();
    auto user = logIn(GetParam(), "owner@bluedoor.example", "10001", true, std::string("bd-place-1"));
    bool loaded = false;
    // Loads the three places before the fault is scripted, so there is something known that the
    // failure could lose.
    KVAPI::placeClient()->getPlacesByMerchant(user->merchantLogin(), [&](const auto&, const auto&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_EQ(user->merchantLogin()->locations().size(), 3u);
    const std::string path = "v2/merchants/" + user->merchantLogin()->uuid().value_or("?") + "/places";
    // One failing answer only; the request made by the retry goes through.
    sandbox().script("GET", path, sandbox::Fault::withStatus(503), 1);
    newSetup()->presentPlaceViewFromViewController(root_, {});
    ASSERT_TRUE(waitForAlert());
    auto screen = top<MTPlaceSelectorViewController>();
    ASSERT_TRUE(screen);
    // The list stays empty although the merchant still has three known places: they are not shown
    // in place of the failed answer.
    EXPECT_EQ(screen->placeCollectionView()->numberOfItems(0), 0);
    EXPECT_EQ(user->merchantLogin()->locations().size(), 3u) << "a failure keeps the known places";
    if (retry) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("error_request_fail_retry_action")));
      ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return screen->placeCollectionView()->numberOfItems(0) == 3;
      }));
      EXPECT_TRUE(delegate_->heard.empty());
      // After a retry the list waits for a choice, so the flow is closed by hand before the next
      // round.
      delegate_->close();
    } else {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      // Unlike the merchant list, which fails with 385, giving up here still counts as a finish,
      // only without a place.
      EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"finish:<none>"}));
      // The place stored earlier stays, although the report names none.
      EXPECT_EQ(KVBasicStore::stringForKey(kPlaceIdStoreKey), std::optional<std::string>("bd-place-1"));
    }
    settle();
  }
}

// The floating action button visible when a run starts is hidden; setup shows it again only
// when it presents its own screens (which hide it while they show), not for a run without any.
void SetupScreensTest::expectFloatingButtonDuringRun(const std::string& username, const std::string& merchant,
                                                     bool list) {
  auto button = std::make_shared<FakeFloatingButton>();
  logIn(Idiom::Pad, username, merchant, true);
  MTFloatingActionViewProtocol::setSharedView(button);
  // Setup is to hide a button that is visible when the run starts, so the fake has to be visible
  // before the presenter is started.
  button->visible = true;
  // Held in a variable because the presenter is asked about the button again while the list shows.
  auto setup = newSetup();
  setup->presentMerchantViewFromViewController(root_, {}, false);
  if (!list) {
    waitForReport();
    // A single call: hidden at the start and not shown again by setup.
    EXPECT_EQ(button->calls, (std::vector<std::string>{"dismiss"}));
    EXPECT_FALSE(button->visible);
    return;
  }
  ASSERT_TRUE(waitForScreen<MTMerchantSelectorViewController>());
  EXPECT_TRUE(setup->restoreFloatingActionViewVisibility());
  // Has to stop the test, since the next check copies the first three entries.
  ASSERT_GE(button->calls.size(), 3u);
  // Only the first three calls are fixed; the list's own hiding of the button comes after them.
  // "hidden:0" stands for an empty list of options.
  EXPECT_EQ((std::vector<std::string>(button->calls.begin(), button->calls.begin() + 3)),
            (std::vector<std::string>{"dismiss", "hidden:0", "show"}));
  EXPECT_FALSE(button->visible) << "the list hides it while it shows";
  ASSERT_TRUE(ui::Interaction::tap(merchantList()->cellForItem({0, 0})));
  waitForReport();
  EXPECT_TRUE(button->visible) << "back once the list has gone";
}

TEST_F(SetupScreensTest, TheFloatingButtonStaysHiddenForARunWithoutScreens) {
  expectFloatingButtonDuringRun("owner@bluedoor.example", "10001", false);
}

TEST_F(SetupScreensTest, TheFloatingButtonIsHiddenWhileTheMerchantListShows) {
  expectFloatingButtonDuringRun(kManager, "10002", true);
}

// The link path: whether a permalink is one of the user's merchants (from the stored merchants,
// without a request), then that merchant taken without any screen; the delegate hears of it
// after the merchant change and before the new features are announced.
TEST_P(SetupScreensTest, ALinkChoosesAMerchantWithoutScreens) {
  // The tour is left unseen on purpose: that none appears below then comes from the link path and
  // not from the stored state.
  auto user = logIn(GetParam(), kManager, "10002", false);
  bool loaded = false;
  // Brings the user's merchants into the store, from which the checks without a refresh are
  // answered.
  KVAPI::merchantClient()->getMerchantAccounts(user->loginName(), foundation::Secret(user->loginPassword().value_or("")),
                                               [&](const auto&, const auto&) { loaded = true; });
  ASSERT_TRUE(waitFor([&] { return loaded; }));
  // The starting count for the rest of the test: it stays the same while answers come from the
  // store and grows by one on the refresh.
  const auto accounts = requestsTo("merchant_accounts/me").size();

  struct Case {
    const char* permalink;
    std::optional<std::string> identifier;
    std::optional<std::string> name;
  };
  auto setup = newSetup();
  // No link held at login: not handled, without any request.
  std::optional<bool> handled;
  setup->handleLoginPreselectedMerchantOnCompletion([&](bool answer) { handled = answer; });
  EXPECT_EQ(handled, std::optional<bool>(false));
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), accounts);

  // One permalink of this user and two that match none of their merchants. No match is an ordinary
  // answer with neither identifier nor error.
  for (const auto& c : std::vector<Case>{{"harbour-coffee", "10003", "Harbour Coffee"},
                                         {"blue-door-bakery", std::nullopt, std::nullopt},
                                         {"", std::nullopt, std::nullopt}}) {
    bool answered = false;
    // With true the answer comes from the stored merchants before the call returns, which is why
    // answered is checked without a wait.
    setup->checkAvailabilitySelectionForMerchant(
        c.permalink, true, [&](auto identifier, auto name, std::shared_ptr<MTAbstractError> error) {
          answered = true;
          EXPECT_EQ(identifier, c.identifier) << c.permalink;
          EXPECT_EQ(name, c.name) << c.permalink;
          EXPECT_FALSE(error);
        });
    EXPECT_TRUE(answered) << "at once, from the stored merchants";
  }
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), accounts);

  // Set before the merchant is chosen, because the choice starts the run that must stay without
  // screens.
  setup->setNoUISelection(true);
  setup->didSelectMerchantWithIdentifier("10003");
  waitForReport();
  // The finish report is the last of the three, after both notifications.
  EXPECT_EQ(delegate_->heard, (std::vector<std::string>{"merchantDidChange", "featuresDidChange", "finish:10003"}));
  EXPECT_FALSE(root_->presentedViewController()) << "no screen, no tour";
  EXPECT_EQ(KVBasicStore::stringForKey(kMerchantIdStoreKey), std::optional<std::string>("10003"));

  // Asked to refresh, the accounts are fetched anew.
  bool answered = false;
  // With false the answer arrives only after a request, so this call needs a wait. The link names
  // 10002 while 10003 is current: any of the user's merchants will do, not just the current one.
  setup->checkAvailabilitySelectionForMerchant("harbour-grill", false, [&](auto identifier, auto, auto) {
    answered = true;
    EXPECT_EQ(identifier, std::optional<std::string>("10002"));
  });
  ASSERT_TRUE(waitFor([&] { return answered; }));
  EXPECT_EQ(requestsTo("merchant_accounts/me").size(), accounts + 1);
}

// The list's building blocks: the name test is exact (case counts), the order ignores case.
TEST_F(SetupScreensTest, NameCollisionsAndOrder) {
  // The login comes first, before any merchant entity is created.
  ASSERT_TRUE(restoreLogin());
  auto merchants = [](std::vector<std::optional<std::string>> names) {
    std::vector<std::shared_ptr<KVMerchant>> out;
    int id = 70000;
    for (const auto& name : names) {
      auto merchant = KVMerchant::createEntity();
      // Identifiers run from 70001 and never repeat within a list, so only the names can cause a
      // collision.
      merchant->setIdentifier(std::to_string(++id));
      merchant->setName(name);
      out.push_back(merchant);
    }
    return out;
  };
  struct Case {
    std::vector<std::optional<std::string>> names;
    bool collision;
  };
  // "Harbour" and "harbour" do not collide, since case counts. Two merchants without a name do,
  // while one without a name beside a named one does not.
  const std::vector<Case> cases = {
      {{}, false},
      {{"Harbour"}, false},
      {{"Harbour", "harbour"}, false},
      {{"Harbour", "Grill", "Harbour"}, true},
      {{std::nullopt, "Grill"}, false},
      {{std::nullopt, std::nullopt}, true},
  };
  for (const auto& c : cases) {
    const auto list = merchants(c.names);
    EXPECT_EQ(MTMerchantSelectorInteractor::mt_nameCollisionsOccuredForMerchants(list), c.collision) << c.names.size();
    for (const auto& item : MTMerchantSelectorInteractor::mt_merchantDisplayObjectsFromMerchants(list)) {
      // The flag is the same for the whole list: with one pair of equal names, the row with a
      // unique name shows its identifier too.
      EXPECT_EQ(item->shouldDisplayIdentifier(), c.collision);
    }
  }
  auto items = MTMerchantSelectorInteractor::mt_merchantDisplayObjectsFromMerchants(merchants({"harbour", "Café", "Harbour"}));
  // "harbour" and "Harbour" are equal in the order although they are different names in the
  // collision test above.
  EXPECT_EQ(items[0]->compare(*items[2]), 0);
  EXPECT_LT(items[1]->compare(*items[0]), 0);
  auto presenter = MTMerchantSelectorPresenter::presenterWithConfiguredDependencies();
  // A presenter that has loaded nothing has no rows, and asking it for the first one gives null.
  EXPECT_EQ(presenter->numberOfItemsInSection(0), 0);
  EXPECT_FALSE(presenter->itemAtIndex(0, 0));
}

}  // namespace
}  // namespace account_test
