/*
 * Checks the onboarding tour from its page list up to the router and setup flow that show it, by
 * driving real screens with taps, drags, rotations and Escape. The base fixture logs a user in,
 * builds a presenter and presents its screen over a root controller; its helpers then read that
 * presenter and screen, so the tour must be presented before they are used. Three things link the
 * tests: the idiom of the shared application, the merchant's bookings flag and the seen record in
 * the user defaults, and these are set before the presenter is asked about them. A second fixture
 * at the end puts the feature router in place of the bare root controller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Onboarding/MTOnboardingDataManager.h"
#include "Source/account/Onboarding/MTOnboardingPresenter.h"
#include "Source/account/Onboarding/MTOnboardingTileFactory.h"
#include "Source/account/Onboarding/MTOnboardingViewController.h"
#include "Source/account/Setup/MTSetupPresenter.h"
#include "Source/account/Setup/MTSetupViewController.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "tests/Source/account/AccountTestSupport.h"
#include "tests/Source/shell/TempResources.h"

namespace {

using account_screens_test::AccountScreensFixture;
using account_screens_test::GAEvent;
using Idiom = ui::UserInterfaceIdiom;

// The defaults entry under this key is a dictionary from user identifier to a marker, so several
// users of one device each have their own entry.
constexpr const char* kSeenKey = "OnboardingVersion_1";

// Stands in for the flow that owns the tour. It counts calls instead of closing anything, which
// lets a test tell "told once" from "told twice" and leaves the screen presented.
class RecordingOnboardingDelegate : public MTOnboardingDelegateProtocol {
 public:
  void didFinishOnboarding() override { ++finished; }
  int finished = 0;
};

// A page by its text keys and illustration.
struct Page {
  // Holds the localization key in the expected tables, but the already localized text in what
  // pages() returns, so the two need a lookup before they can be compared.
  std::string title;
  std::string image;
};

Page page(const char* key, const char* image) { return {key, image}; }

class OnboardingTest : public AccountScreensFixture {
 protected:
  // The tour's objects are released before the base fixture takes its own state down, so that none
  // of them outlives the environment it was built in.
  void TearDown() override {
    presenter_.reset();
    screen_.reset();
    root_.reset();
    AccountScreensFixture::TearDown();
  }

  // Logged in as the demo owner; the merchant's bookings as given (none: not known).
  std::string logIn(std::optional<bool> bookings) {
    auto user = restoreLogin();
    EXPECT_TRUE(user && user->merchantLogin());
    user->merchantLogin()->setBookingsEnabled(bookings);
    return user->identifier().value_or("");
  }

  static std::optional<foundation::Json> seenRecord() {
    return foundation::UserDefaults::standard().dictionary(kSeenKey);
  }

  // Replaces the current presenter. A presenter keeps the page list it has once computed, so a
  // test that changes the bookings or the device needs a fresh one to see the effect.
  std::shared_ptr<MTOnboardingPresenter> build(std::shared_ptr<MTOnboardingDelegateProtocol> delegate = nullptr) {
    presenter_ = MTOnboardingPresenter::presenterWithConfiguredDependencies();
    presenter_->setDelegate(delegate);
    return presenter_;
  }

  // The tour presented modally over a root screen, as the router and the dashboards show it.
  std::shared_ptr<MTOnboardingViewController> presentTour(Idiom idiom) {
    // Set before the view is prepared, because the storyboard and the page list both follow the
    // idiom.
    ui::Application::shared().setIdiom(idiom);
    if (!presenter_) build();
    screen_ = std::dynamic_pointer_cast<MTOnboardingViewController>(presenter_->prepareViewForPresentation());
    EXPECT_TRUE(screen_);
    root_ = std::make_shared<ui::ViewController>();
    show(root_);
    root_->present(screen_, false);
    settle();
    ui::Interaction::layout();
    return screen_;
  }

  std::vector<Page> pages() const {
    std::vector<Page> out;
    for (std::size_t i = 0; i < presenter_->numberOfObjects(); ++i) {
      auto tile = presenter_->objectAtIndex(i);
      out.push_back({tile->title(), tile->image() ? tile->image()->name() : "<none>"});
    }
    return out;
  }

  double pageWidth() const { return screen_->collectionView()->frame().width(); }
  double offset() const { return screen_->collectionView()->contentOffset().x; }
  int currentPage() const { return screen_->pageControl()->currentPage(); }
  // Null if the collection view returns nothing for the item or a cell of another class. The first
  // index is the section, and the tour has its pages in section 0.
  std::shared_ptr<MTOnboardingCollectionViewCell> cellAt(int item) const {
    return std::dynamic_pointer_cast<MTOnboardingCollectionViewCell>(screen_->collectionView()->cellForItem({0, item}));
  }
  // Waits half a second after the tap so that the scroll has come to rest; the tests compare the
  // offset with exact page positions afterwards.
  void tapNext() {
    EXPECT_TRUE(ui::Interaction::tap(screen_->nextButton()));
    settle(0.5);
  }
  // Looks at the alpha that was set and at the one currently presented, so a fade that is still
  // running doesn't count. It isn't the opposite of barGone(): halfway through a fade, at a
  // presented alpha of 0.5, both return false.
  bool barShown() const {
    return !screen_->pageControl()->isHidden() && screen_->containerView()->alpha() == 1 &&
           ui::Animator::shared().presentation(*screen_->containerView()).alpha == 1;
  }
  bool barGone() const {
    return screen_->pageControl()->isHidden() && screen_->containerView()->alpha() == 0 &&
           ui::Animator::shared().presentation(*screen_->containerView()).alpha == 0;
  }
  // Counts the tour events with this action since the event list was last cleared. Tests that loop
  // without clearing therefore expect running totals.
  std::size_t count(const std::string& action) const {
    std::size_t n = 0;
    for (const auto& event : ga_->events) n += event.category == "TOUR" && event.action == action ? 1 : 0;
    return n;
  }

  std::shared_ptr<MTOnboardingPresenter> presenter_;
  std::shared_ptr<MTOnboardingViewController> screen_;
  std::shared_ptr<ui::ViewController> root_;
};

// One device and merchant with the pages they should get. The bookings value matters only when
// loggedIn is set; an empty one means the merchant's setting isn't known.
struct PagesCase {
  const char* name;
  Idiom idiom;
  std::optional<bool> bookings;
  bool loggedIn;
  std::vector<Page> expected;
};

class OnboardingPagesTest : public OnboardingTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(OnboardingPagesTest, PagesDependOnTheDeviceAndTheMerchantsBookings) {
  const auto& c = GetParam();
  ui::Application::shared().setIdiom(c.idiom);
  if (c.loggedIn) logIn(c.bookings);
  build();
  const auto shown = pages();
  ASSERT_EQ(shown.size(), c.expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].title, KVLocalizedString(c.expected[i].title));
    EXPECT_EQ(shown[i].image, c.expected[i].image);
    // The comparison with KVLocalizedString above would also pass if the lookup merely handed back
    // the key for a missing text. This line catches that case.
    EXPECT_NE(shown[i].title, c.expected[i].title) << "every page has an English text";
  }
  // The index one past the end must give an empty result rather than a tile or a crash.
  EXPECT_FALSE(presenter_->objectAtIndex(shown.size()));
}

// The phone tour leaves out the modes and redemption pages, so its second page uses the title key
// numbered 4.
const std::vector<Page> kPhone = {page("onboarding_page_1_title", "illust_onboard_phone_intro"),
                                  page("onboarding_page_4_title", "illust_onboard_dash_phone_tile")};
// Bookings insert one page directly after the intro, which makes three pages on the phone.
const std::vector<Page> kPhoneBookings = {page("onboarding_page_1_title", "illust_onboard_phone_intro"),
                                          page("onboarding_booking_title", "illust_onboard_booking_phone_tile"),
                                          page("onboarding_page_4_title", "illust_onboard_dash_phone_tile")};
const std::vector<Page> kTablet = {page("onboarding_page_1_title", "illust_onboard_intro"),
                                   page("onboarding_page_2_title", "illust_onboard_modes"),
                                   page("onboarding_page_3_redemption_only_title", "illust_onboard_fab_redeem"),
                                   page("onboarding_page_4_title", "illust_onboard_dash_tile")};
// On the tablet bookings change two things: the extra page after the intro takes the tour from
// four pages to five, and the redemption page switches to a title and picture that cover booking
// as well.
const std::vector<Page> kTabletBookings = {
    page("onboarding_page_1_title", "illust_onboard_intro"),
    page("onboarding_booking_title", "illust_onboard_booking_tile"),
    page("onboarding_page_2_title", "illust_onboard_modes"),
    page("onboarding_page_3_booking_redeem_title", "illust_onboard_fab_book+redeem"),
    page("onboarding_page_4_title", "illust_onboard_dash_tile")};

// An unknown bookings setting and a missing login both have to give the same pages as bookings
// switched off. The names passed to the generator must be unique and free of spaces or
// punctuation, as GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    Devices, OnboardingPagesTest,
    ::testing::Values(PagesCase{"PhoneWithoutBookings", Idiom::Phone, false, true, kPhone},
                      PagesCase{"PhoneWithBookings", Idiom::Phone, true, true, kPhoneBookings},
                      PagesCase{"PhoneBookingsUnknown", Idiom::Phone, std::nullopt, true, kPhone},
                      PagesCase{"TabletWithoutBookings", Idiom::Pad, false, true, kTablet},
                      PagesCase{"TabletWithBookings", Idiom::Pad, true, true, kTabletBookings},
                      PagesCase{"TabletWithoutMerchant", Idiom::Pad, std::nullopt, false, kTablet}),
    [](const ::testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });

TEST_F(OnboardingTest, PagesAreComputedOncePerModule) {
  ui::Application::shared().setIdiom(Idiom::Pad);
  auto user = restoreLogin();
  user->merchantLogin()->setBookingsEnabled(false);
  build();
  // This first read fixes the list. Turning bookings on afterwards leaves the same presenter at 4
  // pages, while the newly built one below counts 5.
  EXPECT_EQ(presenter_->numberOfObjects(), 4u);
  user->merchantLogin()->setBookingsEnabled(true);
  EXPECT_EQ(presenter_->numberOfObjects(), 4u);
  EXPECT_EQ(build()->numberOfObjects(), 5u);

  auto factory = std::make_shared<MTOnboardingTileFactory>(false, true);
  // Compares addresses, not contents: the second call must return the very same list, not an equal
  // one computed again.
  EXPECT_EQ(&factory->tiles(), &factory->tiles());
}

TEST_F(OnboardingTest, TheSeenRecordHoldsEachUserWhoFinishedTheTour) {
  const std::string user = logIn(false);
  ASSERT_FALSE(user.empty());
  // Another user's entry is put in first, to show that finishing the tour adds to the dictionary
  // instead of replacing it.
  foundation::UserDefaults::standard().setObject(kSeenKey, foundation::Json{{"someone-else", "MARKER"}});
  build();
  EXPECT_TRUE(presenter_->shouldShowOnboarding());
  presenter_->finishOnboarding();
  const auto record = seenRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, (foundation::Json{{"someone-else", "MARKER"}, {user, "MARKER"}}));
  // Asked of a new presenter, so the answer has to come from the stored record and not from
  // something the first one remembered.
  EXPECT_FALSE(build()->shouldShowOnboarding());
  // Written through: another process reads it.
  foundation::UserDefaults::standard().reload();
  EXPECT_EQ(seenRecord(), record);
  EXPECT_FALSE(build()->shouldShowOnboarding());
}

TEST_F(OnboardingTest, WithoutAUserTheTourIsAlwaysDueAndNothingIsRecorded) {
  // With no user there is no identifier to file an entry under, so finishing leaves the defaults
  // untouched and the tour stays due for the next presenter.
  configuration()->setAppUser(nullptr);
  build();
  EXPECT_TRUE(presenter_->shouldShowOnboarding());
  presenter_->finishOnboarding();
  EXPECT_FALSE(seenRecord());
  EXPECT_TRUE(build()->shouldShowOnboarding());

  // A record kept under another version's key does not count.
  logIn(false);
  foundation::UserDefaults::standard().setObject("OnboardingVersion_0",
                                                 foundation::Json{{configuration()->appUser()->identifier().value(), "MARKER"}});
  EXPECT_TRUE(build()->shouldShowOnboarding());
}

// The expected value applies to builds with MC_AUTOMATION_PRESET. In other builds the test uses
// the negated seen flag instead: the case PresetAndWelcomeDone expects false with the macro and
// true without it.
struct PresetCase {
  const char* name;
  bool preset;
  // Empty leaves the store without a value, which is a different starting point from a stored 0.
  std::optional<bool> welcomeDone;
  bool seen;
  bool expected;
};

class OnboardingPresetTest : public OnboardingTest, public ::testing::WithParamInterface<PresetCase> {};

// The preset file alone doesn't skip the tour and neither does the stored welcome flag alone; it
// takes both. A seen record still suppresses the tour when the welcome isn't done.
TEST_P(OnboardingPresetTest, TheAutomationPresetsWelcomeSkipsTheTour) {
  const auto& c = GetParam();
  const std::string user = logIn(false);
  if (c.welcomeDone) KVBasicStore::setNilNumber(*c.welcomeDone ? 1 : 0, kInitialWelcomeDone);
  if (c.seen) foundation::UserDefaults::standard().setObject(kSeenKey, foundation::Json{{user, "MARKER"}});
  // Declared outside the branch so that the temporary resource still exists when the presenter is
  // built and asked below.
  std::optional<TempResources> resources;
  if (c.preset) {
    resources.emplace();
    resources->write("appium.json", "{\"redemption_welcome_done\": true}");
  }
  build();
#if defined(MC_AUTOMATION_PRESET)
  EXPECT_EQ(presenter_->shouldShowOnboarding(), c.expected);
#else
  // Without the automation build the resource is never read: only the seen record counts.
  EXPECT_EQ(presenter_->shouldShowOnboarding(), !c.seen);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Preset, OnboardingPresetTest,
    ::testing::Values(PresetCase{"PresetAndWelcomeDone", true, true, false, false},
                      PresetCase{"PresetWelcomeNotDone", true, false, false, true},
                      PresetCase{"PresetWelcomeNotDoneButSeen", true, false, true, false},
                      PresetCase{"NoPresetWelcomeDone", false, true, false, true},
                      PresetCase{"NoPresetNothingStored", false, std::nullopt, false, true}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

// For a case marked as shown the presentation block runs once and the delegate hears nothing; for
// the others it is the reverse. Each case must end in exactly one of the two, or the setup flow
// would either stall or go on beneath the tour.
struct PrepareCase {
  const char* name;
  Idiom idiom;
  bool seen;
  bool forced;
  bool shown;
};

class OnboardingPrepareTest : public OnboardingTest, public ::testing::WithParamInterface<PrepareCase> {};

// The setup flow's way in: the screen only on the tablet, when forced or not yet seen; otherwise
// the delegate is told at once.
TEST_P(OnboardingPrepareTest, ShowsOnlyOnTheTabletWhenDueOrForced) {
  const auto& c = GetParam();
  ui::Application::shared().setIdiom(c.idiom);
  const std::string user = logIn(false);
  if (c.seen) foundation::UserDefaults::standard().setObject(kSeenKey, foundation::Json{{user, "MARKER"}});
  auto delegate = std::make_shared<RecordingOnboardingDelegate>();
  build(delegate)->setForcePresentation(c.forced);
  int blocks = 0;
  presenter_->preparePresenterWithViewPresentationBlock([&] { ++blocks; });
  EXPECT_EQ(blocks, c.shown ? 1 : 0);
  EXPECT_EQ(delegate->finished, c.shown ? 0 : 1);
}

// Forcing overrides the seen record but not the device: TabletSeenForced shows the tour,
// PhoneForced still reports it finished.
INSTANTIATE_TEST_SUITE_P(
    Devices, OnboardingPrepareTest,
    ::testing::Values(PrepareCase{"TabletNotSeen", Idiom::Pad, false, false, true},
                      PrepareCase{"TabletSeen", Idiom::Pad, true, false, false},
                      PrepareCase{"TabletSeenForced", Idiom::Pad, true, true, true},
                      PrepareCase{"PhoneNotSeen", Idiom::Phone, false, false, false},
                      PrepareCase{"PhoneForced", Idiom::Phone, false, true, false}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return std::string(info.param.name); });

// The names are worked out at each call rather than stored, since the same functions give
// different answers after the idiom changes. The phone adds the suffix "_iPhone"; the tablet uses
// the bare name.
TEST_F(OnboardingTest, StoryboardsFollowTheDevice) {
  ui::Application::shared().setIdiom(Idiom::Pad);
  EXPECT_EQ(MTOnboardingPresenter::defaultStoryboardName(), "MTOnboarding");
  EXPECT_EQ(MTOnboardingCollectionViewCell::nibName(), "MTOnboardingCollectionViewCell");
  EXPECT_EQ(MTOnboardingHeaderView::nibName(), "MTOnboardingHeaderView");
  ui::Application::shared().setIdiom(Idiom::Phone);
  EXPECT_EQ(MTOnboardingPresenter::defaultStoryboardName(), "MTOnboarding_iPhone");
  EXPECT_EQ(MTOnboardingCollectionViewCell::nibName(), "MTOnboardingCollectionViewCell_iPhone");
  EXPECT_EQ(MTOnboardingHeaderView::nibName(), "MTOnboardingHeaderView_iPhone");
}

TEST_F(OnboardingTest, AppearingTracksTheTourAndSetsTheScreenUp) {
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    // Both devices run within one test, so the events of the first pass are dropped to let the
    // exact comparison below hold on the second.
    ga_->events.clear();
    logIn(false);
    // On the second pass the phone idiom is still set here, and presentTour() switches to the
    // tablet afterwards. The expected 4 pages therefore rely on the presenter working out its list
    // at first use, not when it is built.
    build();
    presentTour(idiom);
    const int pages = idiom == Idiom::Pad ? 4 : 2;
    EXPECT_EQ(ga_->events, (std::vector<GAEvent>{{"TOUR", "ONBOARDING_SHOW", std::nullopt, std::nullopt}}));
    auto control = screen_->pageControl();
    EXPECT_EQ(control->numberOfPages(), pages);
    EXPECT_EQ(control->numberOfVisiblePages(), pages);
    EXPECT_EQ(control->currentPage(), 0);
    EXPECT_EQ(control->dotColor(), UIColorMerchant::MTLightGrayColor());
    EXPECT_EQ(control->selectedDotColor(), UIColorMerchant::MTKolvaneGreenColor());
    EXPECT_EQ(control->dotSize(), 6);
    EXPECT_EQ(control->selectedDotSize(), 7);
    EXPECT_EQ(control->selectedDotShape(), ui::PageControlDotShape::Ring);
    EXPECT_EQ(control->selectedDotLineWidth(), 2);
    auto skip = screen_->skipButton();
    EXPECT_EQ(skip->titleLabel()->text(), KVLocalizedString("onboarding_skip"));
    // The face and the size are checked apart: the font made at 14 points supplies just the name,
    // because the tablet shows the same face at 18.
    EXPECT_EQ(skip->titleLabel()->font().fontName(), UIFontRedemption1::MTSemiBoldFontWithSize(14)->fontName());
    EXPECT_EQ(skip->titleLabel()->font().pointSize(), idiom == Idiom::Pad ? 18 : 14);
    EXPECT_EQ(screen_->headerView()->title(), KVLocalizedString("onboarding_page_1_title"));
    EXPECT_EQ(screen_->headerView()->subTitle(), KVLocalizedString("onboarding_page_1_subtitle"));
    EXPECT_TRUE(barShown());
    EXPECT_FALSE(cellAt(0)->isDoneButtonShown());
    EXPECT_EQ(cellAt(0)->image(), presenter_->objectAtIndex(0)->image());

    // Appearing again tracks again, without a second action on any control.
    screen_->viewWillAppear(false);
    EXPECT_EQ(count("ONBOARDING_SHOW"), 2u);
    // An action added on each appearance would make one tap count twice, skipping or turning two
    // pages, so each control must still have a single action after the second call.
    EXPECT_EQ(skip->actionCount(ui::ControlEvent::TouchUpInside), 1u);
    EXPECT_EQ(screen_->nextButton()->actionCount(ui::ControlEvent::TouchUpInside), 1u);
    EXPECT_EQ(control->actionCount(ui::ControlEvent::ValueChanged), 1u);
    // The tour is taken down before the next pass puts up a new root and presents another one.
    root_->dismiss(false);
    settle();
  }
  // Checked after the loop, so this holds if at least one of the two devices reported the screen.
  EXPECT_NE(std::find(sx_->pages.begin(), sx_->pages.end(), "MTOnboardingViewController"), sx_->pages.end());
}

TEST_F(OnboardingTest, InANavigationStackTheBarIsHidden) {
  ui::Application::shared().setIdiom(Idiom::Pad);
  logIn(false);
  build();
  // This test doesn't go through presentTour(), as the screen has to be the root of a navigation
  // controller instead of a modal one.
  auto screen = presenter_->prepareViewForPresentation();
  auto navigation = ui::NavigationController::withRoot(screen);
  show(navigation);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(OnboardingTest, NextWalksThePagesAndDoneRecordsTheUserAndCloses) {
  const std::string user = logIn(true);
  presentTour(Idiom::Pad);
  ASSERT_EQ(presenter_->numberOfObjects(), 5u);
  // Only the pages in view have cells, taken again from page to page.
  const auto pageCells = [this] {
    std::size_t n = 0;
    for (const auto& v : screen_->collectionView()->subviews()) {
      if (std::dynamic_pointer_cast<MTOnboardingCollectionViewCell>(v)) ++n;
    }
    return n;
  };
  EXPECT_EQ(pageCells(), 1u);
  // Four taps lead from page 0 to page 4. With a page width of 768 the offsets are 768, 1536, 2304
  // and 3072. Two cells are allowed after a turn, since the page left behind may not have been
  // taken back yet.
  for (int page = 1; page < 5; ++page) {
    SCOPED_TRACE(page);
    tapNext();
    EXPECT_EQ(currentPage(), page);
    EXPECT_DOUBLE_EQ(offset(), page * pageWidth());
    EXPECT_EQ(screen_->headerView()->title(), presenter_->objectAtIndex(static_cast<std::size_t>(page))->title());
    EXPECT_LE(pageCells(), 2u);
  }
  EXPECT_TRUE(barGone());
  auto last = cellAt(4);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->isDoneButtonShown());
  EXPECT_EQ(last->doneButton()->titleLabel()->text(), KVLocalizedString("onboarding_all_done"));
  // Reaching the last page isn't enough to count as seen; the record appears once Done is tapped.
  EXPECT_FALSE(seenRecord());
  EXPECT_TRUE(ui::Interaction::tap(last->doneButton()));
  settle();
  EXPECT_EQ(count("ONBOARDING_FINISH"), 1u);
  EXPECT_EQ(ga_->events.back(), (GAEvent{"TOUR", "ONBOARDING_FINISH", std::nullopt, std::nullopt}));
  EXPECT_EQ(seenRecord(), (foundation::Json{{user, "MARKER"}}));
  EXPECT_FALSE(root_->presentedViewController()) << "without a delegate the tour closes itself";
}

TEST_F(OnboardingTest, TappingTheIndicatorTurnsThePage) {
  logIn(false);
  presentTour(Idiom::Pad);
  // The frame is read once and used for both taps. Each tap lands 10 points inside an edge, well
  // within its half of the control.
  const auto frame = screen_->pageControl()->frame();
  // Its right half goes one page on, its left half one page back.
  EXPECT_TRUE(ui::Interaction::tapAt({frame.maxX() - 10, frame.y() + frame.height() / 2}));
  settle(0.5);
  EXPECT_EQ(currentPage(), 1);
  EXPECT_DOUBLE_EQ(offset(), pageWidth());
  EXPECT_EQ(screen_->headerView()->title(), KVLocalizedString("onboarding_page_2_title"));
  EXPECT_TRUE(ui::Interaction::tapAt({frame.x() + 10, frame.y() + frame.height() / 2}));
  settle(0.5);
  EXPECT_EQ(currentPage(), 0);
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(OnboardingTest, SkipSendsThePageAndTellsTheDelegateInsteadOfClosing) {
  const std::string user = logIn(false);
  auto delegate = std::make_shared<RecordingOnboardingDelegate>();
  build(delegate);
  presentTour(Idiom::Pad);
  tapNext();
  tapNext();
  ASSERT_EQ(currentPage(), 2);
  EXPECT_TRUE(ui::Interaction::tap(screen_->skipButton()));
  settle();
  // The last value is the zero-based index of the page on which the user skipped: two taps on Next
  // lead to page 2.
  EXPECT_EQ(ga_->events.back(), (GAEvent{"TOUR", "ONBOARDING_SKIP", std::nullopt, 2}));
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(seenRecord(), (foundation::Json{{user, "MARKER"}}));
  EXPECT_EQ(root_->presentedViewController(), screen_) << "the delegate closes it";
}

TEST_F(OnboardingTest, PhoneTourFadesTheBarOnItsLastPageAndBackAgain) {
  logIn(false);
  presentTour(Idiom::Phone);
  ASSERT_EQ(presenter_->numberOfObjects(), 2u);
  const double width = pageWidth();
  // Dragging left by 0.7 of the width passes the halfway point, so the release snaps forward to
  // offset 1.0 width instead of falling back to 0. With two pages that is already the last one.
  screen_->collectionView()->drag({-width * 0.7, 0});
  settle(0.5);
  EXPECT_DOUBLE_EQ(offset(), width);
  EXPECT_EQ(currentPage(), 1);
  EXPECT_TRUE(barGone());
  EXPECT_TRUE(cellAt(1)->isDoneButtonShown());
  EXPECT_EQ(screen_->headerView()->title(), KVLocalizedString("onboarding_page_4_title"));
  screen_->collectionView()->drag({width * 0.7, 0});
  settle(0.5);
  EXPECT_DOUBLE_EQ(offset(), 0);
  EXPECT_EQ(currentPage(), 0);
  EXPECT_TRUE(barShown());
  EXPECT_EQ(screen_->headerView()->title(), KVLocalizedString("onboarding_page_1_title"));
}

TEST_F(OnboardingTest, TheIndicatorMovesOnlyOnceTheMiddleOfTheViewPassesAPage) {
  logIn(true);
  presentTour(Idiom::Pad);
  const double width = pageWidth();
  auto collection = screen_->collectionView();
  struct Step {
    double translation;  // of the finger since it went down, as a share of the page
    int page;
  };
  // From page 2: back less than half a page keeps 2, back past the middle gives 1; forward
  // again, 1 stays until the middle of the view passes into page 2.
  tapNext();
  tapNext();
  ASSERT_EQ(currentPage(), 2);
  ASSERT_TRUE(ui::Interaction::beginDrag(collection));
  // Each translation counts from where the finger went down, not from the previous step. Starting
  // at page 2, 0.45 gives an offset of 1.55 pages and puts the middle of the view at 2.05, still
  // page 2; 0.55 puts it at 1.95, so page 1. On the way back 0.7 and 0.55 give 1.8 and 1.95, and
  // 0.45 returns to 2.05.
  for (const Step& step : {Step{0.2, 2}, Step{0.45, 2}, Step{0.55, 1}, Step{0.9, 1}, Step{0.7, 1}, Step{0.55, 1}, Step{0.45, 2}}) {
    SCOPED_TRACE(step.translation);
    ASSERT_TRUE(ui::Interaction::moveDrag({step.translation * width, 0}));
    EXPECT_EQ(currentPage(), step.page) << offset() / width;
  }
  // Going on towards page 3 keeps 2 until its middle is passed.
  ASSERT_TRUE(ui::Interaction::moveDrag({-0.45 * width, 0}));
  EXPECT_EQ(currentPage(), 2);
  ASSERT_TRUE(ui::Interaction::moveDrag({-0.55 * width, 0}));
  EXPECT_EQ(currentPage(), 3);
  // The drag is ended and the scroll left to settle, so the fixture isn't taken down with a finger
  // still on the screen.
  ui::Interaction::endDrag();
  settle();
}

// The next button and the indicator move the indicator before the pages have scrolled there: a
// scroll forward towards it does not lower it, a scroll back does not raise it.
TEST_F(OnboardingTest, ScrollsTowardsTheIndicatorDoNotMoveItBack) {
  logIn(true);
  presentTour(Idiom::Pad);
  const double width = pageWidth();
  auto collection = screen_->collectionView();
  // Moves the indicator while the pages stay at 0, the state in which a tap on Next leaves the
  // screen for a moment. Dragging 0.3 of a page forward puts the middle at 0.8, on page 0; taking
  // that over would pull the indicator from 2 back to 0.
  screen_->pageControl()->setCurrentPage(2);
  ASSERT_TRUE(ui::Interaction::beginDrag(collection));
  ASSERT_TRUE(ui::Interaction::moveDrag({-0.3 * width, 0}));
  EXPECT_EQ(currentPage(), 2) << "forward, with the middle of the view still on page 0";
  ui::Interaction::endDrag();
  settle();

  // Sets a known position whatever the first drag settled on. Then the mirror case follows: from
  // page 3, 0.3 back puts the middle at 3.2, and taking that over would raise the indicator from 1
  // to 3.
  collection->setContentOffset({3 * width, 0});
  ASSERT_EQ(currentPage(), 3);
  screen_->pageControl()->setCurrentPage(1);
  ASSERT_TRUE(ui::Interaction::beginDrag(collection));
  ASSERT_TRUE(ui::Interaction::moveDrag({0.3 * width, 0}));
  EXPECT_EQ(currentPage(), 1) << "back, with the middle of the view still on page 3";
  ui::Interaction::endDrag();
  settle();
}

TEST_F(OnboardingTest, RotatingTheTabletKeepsThePageInView) {
  logIn(true);
  presentTour(Idiom::Pad);
  tapNext();
  tapNext();
  ASSERT_EQ(currentPage(), 2);
  // The offset is in points, so it has to change with the width: page 2 begins at 2048 in
  // landscape and at 1536 in portrait. An unchanged 1536 would stop halfway between pages 1 and 2
  // after the first turn. The second turn also puts the shared application back in portrait.
  for (auto [orientation, width] : {std::pair{ui::InterfaceOrientation::LandscapeLeft, 1024.0},
                                    std::pair{ui::InterfaceOrientation::Portrait, 768.0}}) {
    ui::Application::shared().rotate(orientation);
    settle();
    ui::Interaction::layout();
    EXPECT_DOUBLE_EQ(pageWidth(), width);
    EXPECT_EQ(screen_->layout()->page(), 2);
    EXPECT_DOUBLE_EQ(offset(), 2 * width);
    EXPECT_EQ(currentPage(), 2);
    EXPECT_EQ(screen_->headerView()->title(), presenter_->objectAtIndex(2)->title());
  }
}

TEST_F(OnboardingTest, LayoutCentresEachPageInAViewWideSlotUnderAFloatingHeader) {
  logIn(true);
  presentTour(Idiom::Pad);
  auto layout = screen_->layout();
  EXPECT_EQ(layout->itemSize(), (ui::Size{700, 680}));
  // Half of what the item leaves free in the view: (768 - 700) / 2 = 34 across and (1024 - 680) /
  // 2 = 172 down. In landscape the height is 768, so the vertical margin further below becomes
  // (768 - 680) / 2 = 44.
  EXPECT_DOUBLE_EQ(layout->horizontalMargin(), 34);
  EXPECT_DOUBLE_EQ(layout->verticalMargin(), 172);
  EXPECT_DOUBLE_EQ(layout->headerHeight(), 325);
  EXPECT_EQ(screen_->collectionView()->contentSize(), (ui::Size{5 * 768, 1024}));
  const auto& attributes = layout->layoutAttributes();
  // The header comes first and the five pages follow, which is why the loop reads index i + 1.
  // Page 2, for example, starts at 34 + 2 * 768 = 1570.
  ASSERT_EQ(attributes.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(attributes[static_cast<std::size_t>(i) + 1].frame, (ui::Rect{34 + i * 768.0, 172, 700, 680})) << i;
  }
  tapNext();
  // Even an empty rectangle returns the header. Its x equals the scroll offset, 768 after one
  // page, so it stays in place on the screen while the pages move; the z index of 1 puts it above
  // them.
  const auto header = layout->layoutAttributesForElementsInRect({});
  EXPECT_EQ(header.front().frame, (ui::Rect{768, 0, 768, 325}));
  EXPECT_EQ(header.front().zIndex, 1);
  EXPECT_EQ(screen_->headerView()->frame(), (ui::Rect{768, 0, 768, 325}));

  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft);
  settle();
  ui::Interaction::layout();
  EXPECT_DOUBLE_EQ(layout->headerHeight(), 225);
  EXPECT_DOUBLE_EQ(layout->verticalMargin(), 44);

  ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait);
  ui::Application::shared().setIdiom(Idiom::Phone);
  root_->dismiss(false);
  settle();
  // A new presenter is needed here, as presentTour() would otherwise reuse the tablet's. The
  // layout variable still belongs to the dismissed screen, so the checks below ask the new screen
  // for its own.
  build();
  presentTour(Idiom::Phone);
  EXPECT_EQ(screen_->layout()->itemSize(), (ui::Size{375, 667}));
  EXPECT_DOUBLE_EQ(screen_->layout()->horizontalMargin(), 0);
}

// The images are made once and handed out again, which the equal pointers show. With caps of 1 on
// each side of a 3 by 3 image just the centre stretches, so one tiny image can fill a button of
// whatever size.
TEST_F(OnboardingTest, TheDoneButtonsFillsAreSharedResizableColours) {
  auto normal = MTOnboardingCollectionViewCell::buttonBackgroundImage();
  auto pressed = MTOnboardingCollectionViewCell::selectedButtonBackgroundImage();
  ASSERT_TRUE(normal && pressed);
  EXPECT_EQ(normal, MTOnboardingCollectionViewCell::buttonBackgroundImage());
  EXPECT_EQ(normal->size(), (ui::Size{3, 3}));
  EXPECT_TRUE(normal->isResizable());
  EXPECT_EQ(normal->capInsets(), (ui::EdgeInsets{1, 1, 1, 1}));
  const auto green = UIColorMerchant::MTKolvaneGreenColor();
  // Samples the centre. The tolerance of 0.01 allows for rounding to 8 bits, where one step is
  // about 0.004.
  const auto drawn = normal->pixelAt(1, 1);
  EXPECT_NEAR(drawn.green, green.green, 0.01);
  EXPECT_NEAR(drawn.red, green.red, 0.01);
  const auto dark = pressed->pixelAt(1, 1);
  EXPECT_NEAR(dark.red, 0x33 / 255.0, 0.01);
  EXPECT_NEAR(dark.green, 0x8A / 255.0, 0.01);
  EXPECT_NEAR(dark.blue, 0x37 / 255.0, 0.01);
}

TEST_F(OnboardingTest, TheRouterPresentsTheTourFromTheHelpItems) {
  ui::Application::shared().setIdiom(Idiom::Pad);
  logIn(false);
  auto router = MTFeatureRouter::create();
  // The shared router is static and outlives the test body, so it is cleared again at the end.
  MTFeatureRouterProtocol::setShared(router);
  show(router->rootViewController());
  // Seen already: the help items show it all the same.
  foundation::UserDefaults::standard().setObject(kSeenKey, foundation::Json{{configuration()->appUser()->identifier().value(), "MARKER"}});
  router->presentOnboardingViewControllerAnimated(true);
  settle();
  auto tour = std::dynamic_pointer_cast<MTOnboardingViewController>(router->activeModalViewController());
  ASSERT_TRUE(tour);
  ASSERT_TRUE(tour->skipButton());
  EXPECT_TRUE(ui::Interaction::tap(tour->skipButton()));
  settle();
  // The cast gives null both when nothing is modal and when another screen is, so this says just
  // that the tour has gone.
  EXPECT_FALSE(std::dynamic_pointer_cast<MTOnboardingViewController>(router->activeModalViewController()));
  MTFeatureRouterProtocol::setShared(nullptr);
}

// Every page on both devices (and the tablet turned), each text drawn whole.
TEST_F(OnboardingTest, RendersEveryPage) {
  struct Look {
    const char* name;
    Idiom idiom;
    bool landscape;
  };
  for (const Look& look : {Look{"phone", Idiom::Phone, false}, Look{"tablet", Idiom::Pad, false},
                           Look{"tablet-landscape", Idiom::Pad, true}}) {
    SCOPED_TRACE(look.name);
    // Bookings are on to get the longest tours: three pages on the phone and five on the tablet,
    // in either orientation.
    logIn(true);
    build();
    presentTour(look.idiom);
    if (look.landscape) {
      ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft);
      settle();
    }
    const auto pages = presenter_->numberOfObjects();
    for (std::size_t i = 0; i < pages; ++i) {
      SCOPED_TRACE(i);
      ui::Interaction::layout();
      ui::Renderer::Report report;
      ASSERT_TRUE(render(std::string(look.name) + "-onboarding-" + std::to_string(i + 1), &report));
      const auto tile = presenter_->objectAtIndex(i);
      const auto screen = window_->bounds();
      // Drawn whole and inside the screen (pages beside it are drawn too, out of sight).
      const auto onScreen = [&](const std::string& text) {
        for (const auto& run : report.texts) {
          if (run.text == text && run.rect.x() >= screen.x() && run.rect.maxX() <= screen.maxX() &&
              run.rect.y() >= screen.y() && run.rect.maxY() <= screen.maxY()) {
            return true;
          }
        }
        return false;
      };
      EXPECT_TRUE(onScreen(tile->title())) << tile->title();
      EXPECT_TRUE(onScreen(tile->subtitle())) << tile->subtitle();
      // Skip belongs to all pages but the last and Done to the last alone. For the same reason
      // Next isn't tapped there: the bar that holds it has faded out.
      EXPECT_EQ(onScreen(KVLocalizedString("onboarding_skip")), i + 1 < pages);
      EXPECT_EQ(onScreen(KVLocalizedString("onboarding_all_done")), i + 1 == pages);
      if (i + 1 < pages) tapNext();
    }
    if (look.landscape) {
      // The orientation belongs to the shared application and would carry over into whatever runs
      // next.
      ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait);
      settle();
    }
    root_->dismiss(false);
    settle();
  }
}

}  // namespace

namespace {

class OnboardingAfterLoginTest : public OnboardingTest {
 protected:
  // The static reference goes first, then the fixture's own, so that the router isn't left
  // reachable while the base fixture is taken down.
  void TearDown() override {
    MTFeatureRouterProtocol::setShared(nullptr);
    router_.reset();
    OnboardingTest::TearDown();
  }

  // The idiom and the login are in place before the router is created. The router is also kept in
  // router_, which shownTour() reads, so this has to run before that helper is used.
  std::shared_ptr<MTFeatureRouter> loggedInRouter(Idiom idiom) {
    ui::Application::shared().setIdiom(idiom);
    logIn(false);
    router_ = MTFeatureRouter::create();
    MTFeatureRouterProtocol::setShared(router_);
    show(router_->rootViewController());
    return router_;
  }

  // Null while nothing is modal or while the modal screen is something other than the tour.
  std::shared_ptr<MTOnboardingViewController> shownTour() const {
    return std::dynamic_pointer_cast<MTOnboardingViewController>(router_->activeModalViewController());
  }

  std::shared_ptr<MTFeatureRouter> router_;
};

// The tablet shows the tour inside the setup flow that follows a login, until the user has
// finished it; the router itself no longer shows it after a login.
TEST_F(OnboardingAfterLoginTest, TheTabletShowsTheTourOnceAfterALogin) {
  loggedInRouter(Idiom::Pad);
  MTSetupPresenter::registerModule();
  // Runs the setup flow as it follows a login, with the router as delegate to close it. A failed
  // assertion inside leaves just the lambda, so the checks after each call still run.
  auto runSetup = [this] {
    auto setup = MTSetupPresenter::presenterWithConfiguredDependencies();
    setup->setDelegate(router_);
    // The wait requires a request beyond those already made, otherwise it could end before the
    // flow has begun, with no progress display up yet. After that either the tour appears or the
    // progress display goes away; the second run ends by the latter, since the tour is no longer
    // due.
    const auto features = sandbox().requests().size();
    setup->presentViewFromViewController(router_->rootViewController(), MTPresentationStyleModalNotAnimated);
    ASSERT_TRUE(waitFor([&] {
      settle(0.1);
      return sandbox().requests().size() > features && (shownTour() || !KXProgressHUD::isVisible());
    }));
    settle(2);
  };
  runSetup();
  auto tour = shownTour();
  ASSERT_TRUE(tour);
  // In the setup flow's own navigation controller, without its bar.
  auto navigation = std::dynamic_pointer_cast<MTSetupViewController>(tour->navigationController());
  ASSERT_TRUE(navigation);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  EXPECT_EQ(count("ONBOARDING_SHOW"), 1u);
  ui::Interaction::layout();
  ui::Renderer::Report report;
  ASSERT_TRUE(render("tablet-onboarding-after-login", &report));
  EXPECT_TRUE(report.findText(KVLocalizedString("onboarding_page_1_title")));
  EXPECT_TRUE(ui::Interaction::tap(tour->skipButton()));
  settle(2);
  EXPECT_FALSE(shownTour());
  EXPECT_FALSE(router_->rootViewController()->presentedViewController()) << "the router closes the flow";
  ASSERT_TRUE(seenRecord());

  // Called directly to show that the router doesn't bring up the tour by itself. The setup flow is
  // then run again, and the count of shown tours stays at 1.
  router_->didFinishLogin(nullptr, false);
  settle(2);
  runSetup();
  EXPECT_FALSE(shownTour()) << "seen already";
  EXPECT_EQ(count("ONBOARDING_SHOW"), 1u);
}

// Escape on the tour is its skip button, after a login on the tablet (the setup flow goes on to
// the dashboard, not back to the login) and from the help items on both devices.
TEST_F(OnboardingAfterLoginTest, EscapeOnTheTourIsItsSkip) {
  loggedInRouter(Idiom::Pad);
  MTSetupPresenter::registerModule();
  auto setup = MTSetupPresenter::presenterWithConfiguredDependencies();
  setup->setDelegate(router_);
  setup->presentViewFromViewController(router_->rootViewController(), MTPresentationStyleModalNotAnimated);
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    return shownTour() != nullptr;
  }));
  settle(2);
  ASSERT_TRUE(ui::Interaction::pressEscape());
  settle(2);
  EXPECT_FALSE(shownTour());
  EXPECT_FALSE(router_->rootViewController()->presentedViewController()) << "the setup flow has finished";
  EXPECT_TRUE(seenRecord()) << "as after Skip";
  EXPECT_EQ(count("ONBOARDING_SKIP"), 1u);

  // The user is already in the seen record from the first part, yet the help items show the tour
  // on both devices. Two more Escapes bring the skip events from 1 to 3.
  for (const Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
    ui::Application::shared().setIdiom(idiom);
    router_->presentOnboardingViewControllerAnimated(true);
    settle();
    ASSERT_TRUE(shownTour());
    ASSERT_TRUE(ui::Interaction::pressEscape());
    settle(2);
    EXPECT_FALSE(shownTour());
  }
  EXPECT_EQ(count("ONBOARDING_SKIP"), 3u);
}

TEST_F(OnboardingAfterLoginTest, NeitherThePhoneNorTheAutomaticLoginShowsIt) {
  // Pairs each device with the login that keeps the tour away: an ordinary one on the phone, an
  // automatic one on the tablet. The events aren't cleared between the passes, so the zero covers
  // both.
  for (auto [idiom, autologin] : {std::pair{Idiom::Phone, false}, std::pair{Idiom::Pad, true}}) {
    loggedInRouter(idiom);
    router_->didFinishLogin(nullptr, autologin);
    settle(2);
    EXPECT_FALSE(shownTour());
    EXPECT_EQ(count("ONBOARDING_SHOW"), 0u);
  }
  // A tour that wasn't shown must not be recorded as seen, or the user would miss it at a later
  // ordinary login on the tablet.
  EXPECT_FALSE(seenRecord());
}

}  // namespace
