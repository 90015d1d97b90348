/*
 * Exercises module errors from their making to their display and recovery. The first tests build
 * errors from codes, user info and underlying errors, and check the domain, texts and button
 * titles derived from them. The next ones attach recoverers and invocations, and check when a
 * recovery option exists and what attempting it returns. Two tests look at the data manager's
 * error class, store context and back end. The last ones show errors on a screen, where the choice
 * made in the alert leads either to the recovery attempter or to the on-cancelled action.
 */
#include <gmock/gmock.h>

#include "ModuleTestSupport.h"
#include "SampleModule.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVServer.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MissingConfigurationError.h"
#include "platform/foundation/Bundle.h"
#include "platform/store/Stack.h"
#include "platform/ui/AlertController.h"

namespace module_test {
namespace {

using ::testing::ElementsAre;

// Passing the class itself to MTError is all a module error needs: no domain is given here, yet
// the tests expect "Deals" and "VoucherList", taken from the class names. Renaming one of these
// classes therefore changes the domain of its errors.
class MTDealsError : public MTError<MTDealsError> {};
class VoucherListError : public MTError<VoucherListError> {};
// Overrides nothing, so it shows the defaults: its error class is MTAbstractError.
class MTPlainDataManager : public MTAbstractDataManager {};

// Reads the bundle identifier at run time, so the expectations hold whichever bundle the tests run
// in. For "Deals" the result is the identifier, a dot and "Deals".
std::string domainOf(const std::string& name) { return foundation::Bundle::main().bundleIdentifier() + "." + name; }

// Recoverers offering some of the events.
class RetryingRecoverer : public MTRetryRecovererProtocol {
 public:
  // The call is counted before the invocation runs, and an empty invocation is skipped rather than
  // called. The result comes from answer and says nothing about whether anything was invoked.
  bool eventRetry(const MTInvocation& invocation) override {
    ++retries;
    if (invocation) invocation();
    return answer;
  }
  int retries = 0;
  // Tests set this to false to see that attemptRecovery passes the recoverer's result on.
  bool answer = true;
};
class CountrySelectingRecoverer : public MTSelectCountryAndRetryRecovererProtocol {
 public:
  bool eventSelectCountryAndRetry(const MTInvocation& invocation) override {
    if (invocation) invocation();
    return true;
  }
};
// A recoverer with neither the retry nor the country event. Errors made with it must come out
// without recovery options.
class SilentRecoverer : public MTErrorRecovererProtocol {};

TEST(ModuleErrorDomainTest, ClassNameWithoutLeadingMTAndTrailingError) {
  struct Case {
    const char* className;
    // Without the bundle prefix, which domainOf adds. Just one "MT" at the very start and one
    // "Error" at the very end are cut: "MTErrorHandlingError" keeps its inner "Error", and
    // "DealsErrorMT" stays whole because neither part is in its place.
    const char* domainName;
  } const cases[] = {
      {"MTDealsError", "Deals"},
      {"MissingConfigurationError", "MissingConfiguration"},
      {"VoucherListError", "VoucherList"},
      {"MTAbstractError", "Abstract"},
      {"MTErrorHandlingError", "ErrorHandling"},
      {"DealsErrorMT", "DealsErrorMT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MTAbstractError::defaultDomainForClassName(c.className), domainOf(c.domainName)) << c.className;
  }
  // The same rule must hold when the name comes from the type instead of a string, both for
  // MTError subclasses and for the base class itself.
  EXPECT_EQ(MTDealsError::errorWithCode(321).domain(), domainOf("Deals"));
  EXPECT_EQ(MTDealsError::errorWithCode(321).code(), 321);
  EXPECT_EQ(VoucherListError::defaultDomain(), domainOf("VoucherList"));
  EXPECT_EQ(MTAbstractError::errorWithCode(5).domain(), domainOf("Abstract"));
  EXPECT_EQ(MissingConfigurationError::configurationError().domain(), domainOf("MissingConfiguration"));
}

class ModuleErrorTest : public ModuleTest {};

TEST_F(ModuleErrorTest, TitleMessageAndCancelTitleResolution) {
  const auto ok = KVLocalizedString("general_general_ok");
  const auto kv7000 = KVError::errorWithCode(7000);
  // Rows below expect these two texts as fallbacks. If either were absent, those rows would no
  // longer show that the text came from the underlying error.
  ASSERT_TRUE(kv7000.title() && kv7000.message()) << "code 7000 has both texts";
  // A plain domain error, not a KVError, so it has no title or message of its own to lend.
  const foundation::DomainError bare("Other", 9);
  using Options = std::optional<std::vector<std::string>>;
  // The last three fields are the expected results. For cancel, std::nullopt means that the error
  // suggests no cancel title at all, which differs from falling back to the OK text.
  struct Case {
    const char* name;
    MTAbstractError::UserInfo info;
    std::shared_ptr<const foundation::DomainError> underlying;
    Options options;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> cancel;
  };
  // Absent and empty titles are different inputs: std::nullopt lets the lookup go on to the next
  // source, while "" ends it without a title.
  auto info = [](std::optional<std::string> title, std::optional<std::string> message,
                 std::optional<std::string> cancelTitle = std::nullopt,
                 std::optional<std::string> dismissTitle = std::nullopt) {
    MTAbstractError::UserInfo i;
    i.localizedDescription = std::move(title);
    i.localizedFailureReason = std::move(message);
    i.cancelButtonTitle = std::move(cancelTitle);
    i.dismissButtonTitle = std::move(dismissTitle);
    return i;
  };
  const Options retry = std::vector<std::string>{"Retry"};
  // With recovery options the cancel title is tried first, without them the dismiss title; an
  // absent one gives way to the other, and the OK text comes last. So "Stop" and "Close" give
  // "Stop" with the retry option and "Close" without it. In the two rows holding an empty title
  // the result is none, even where the other title is "Close".
  const std::vector<Case> cases = {
      {"OwnTexts", info("Title", "Message"), kv7000.shared(), std::nullopt, "Title", "Message", ok},
      {"UnderlyingKVError", info(std::nullopt, std::nullopt), kv7000.shared(), std::nullopt, kv7000.title(),
       kv7000.message(), ok},
      {"OwnTitleUnderlyingMessage", info("Title", std::nullopt), kv7000.shared(), std::nullopt, "Title",
       kv7000.message(), ok},
      // Never the generic text naming a domain and a code: the merchant's general title.
      {"UnderlyingWithoutTexts", info(std::nullopt, std::nullopt), bare.shared(), std::nullopt,
       KVLocalizedString("error_request_fail_retry_title"), std::nullopt, ok},
      {"NothingAtAll", info(std::nullopt, std::nullopt), nullptr, std::nullopt,
       KVLocalizedString("error_request_fail_retry_title"), std::nullopt, ok},
      {"CancelTitleWithOptions", info("T", "M", "Stop", "Close"), nullptr, retry, "T", "M", "Stop"},
      {"DismissTitleWithoutOptions", info("T", "M", "Stop", "Close"), nullptr, std::nullopt, "T", "M", "Close"},
      {"EmptyOptionsAreNoOptions", info("T", "M", "Stop", "Close"), nullptr, std::vector<std::string>{}, "T", "M",
       "Close"},
      {"FallsBackToTheOtherTitle", info("T", "M", std::nullopt, "Close"), nullptr, retry, "T", "M", "Close"},
      {"EmptyDismissTitleMeansNone", info("T", "M", std::nullopt, ""), nullptr, std::nullopt, "T", "M",
       std::nullopt},
      {"EmptyOtherTitleMeansNone", info("T", "M", "", "Close"), nullptr, std::nullopt, "T", "M", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No attempter is passed, so the options only steer the choice of the cancel title here.
    const auto error = MTAbstractError::errorWithCode(4, c.underlying, c.options, nullptr, c.info);
    EXPECT_EQ(error.suggestedTitle(), c.title);
    EXPECT_EQ(error.suggestedMessage(), c.message);
    EXPECT_EQ(error.suggestedCancelButtonTitle(), c.cancel);
  }
}

TEST_F(ModuleErrorTest, TheBuilderSetsGivenEntriesOverTheUserInfo) {
  MTAbstractError::UserInfo info;
  info.localizedDescription = "Title";
  info.localizedRecoveryOptions = std::vector<std::string>{"Old"};
  info.underlyingError = KVError::errorWithCode(7000).shared();
  // The arguments win over matching user info entries: 1000 replaces 7000 and "New" replaces
  // "Old". The title has no argument of its own and survives from the user info.
  const auto error = MTAbstractError::errorWithCode(3, KVError::errorWithCode(1000).shared(),
                                                    std::vector<std::string>{"New"}, nullptr, info);
  EXPECT_EQ(error.underlyingError()->code(), 1000);
  EXPECT_THAT(*error.localizedRecoveryOptions(), ElementsAre("New"));
  EXPECT_EQ(error.errorDescription(), "Title");
  EXPECT_FALSE(error.recoveryAttempter());
}

TEST_F(ModuleErrorTest, GenericAndCountryErrors) {
  auto retrying = std::make_shared<RetryingRecoverer>();
  int invoked = 0;
  // With no cause given, a retrying recoverer and a non-empty invocation, this is the full case: a
  // substitute cause, one retry option and a working attempter.
  auto generic = MTDealsError::genericError(nullptr, retrying, [&] { ++invoked; });
  EXPECT_EQ(generic.code(), 1);
  EXPECT_EQ(generic.domain(), domainOf("Deals"));
  EXPECT_EQ(generic.underlyingError()->code(), 1000) << "KVError 1000 stands in for a missing cause";
  EXPECT_EQ(generic.suggestedTitle(), KVError::errorWithCode(1000).title());
  EXPECT_THAT(*generic.localizedRecoveryOptions(), ElementsAre(KVLocalizedString("error_request_fail_retry_action")));
  EXPECT_TRUE(generic.attemptRecovery(7)) << "any option retries";
  EXPECT_EQ(invoked, 1);
  // The invocation still runs, taking the count from 1 to 2, since this recoverer invokes before
  // it answers. A false result thus does not mean that nothing was sent.
  retrying->answer = false;
  EXPECT_FALSE(generic.attemptRecovery(0)) << "the recoverer's answer is the success flag";
  EXPECT_EQ(invoked, 2);

  // Each row takes away one thing that a retry needs: the invocation, a recoverer that handles the
  // retry event, or the recoverer itself. Losing any one of them leaves a plain error with just
  // the OK title.
  struct Case {
    const char* name;
    std::shared_ptr<MTErrorRecovererProtocol> recoverer;
    MTInvocation invocation;
  } const withoutRecovery[] = {
      {"NoInvocation", retrying, {}},
      {"RecovererDoesNotRetry", std::make_shared<SilentRecoverer>(), [] {}},
      {"NoRecoverer", nullptr, [] {}},
  };
  for (const auto& c : withoutRecovery) {
    SCOPED_TRACE(c.name);
    auto error = MTAbstractError::genericError(KVError::errorWithCode(7000).shared(), c.recoverer, c.invocation);
    EXPECT_FALSE(error.localizedRecoveryOptions());
    EXPECT_FALSE(error.recoveryAttempter());
    // The option list is absent here, not empty. Only an empty list together with an attempter
    // asks for recovery without a dialog.
    EXPECT_FALSE(error.shouldRecoverWithoutDialog());
    EXPECT_EQ(error.suggestedCancelButtonTitle(), KVLocalizedString("general_general_ok"));
  }

  auto selecting = std::make_shared<CountrySelectingRecoverer>();
  // The country variant uses code 2 and the KVError 2000 as substitute cause. Its invocation
  // shares the counter with the generic error, hence the 3 below.
  auto country = MTAbstractError::countryError(nullptr, selecting, [&] { ++invoked; });
  EXPECT_EQ(country.code(), 2);
  EXPECT_EQ(country.underlyingError()->code(), 2000);
  EXPECT_EQ(country.suggestedTitle(), KVLocalizedString("login_login_no_country"));
  EXPECT_THAT(*country.localizedRecoveryOptions(), ElementsAre(KVLocalizedString("login_login_select_country")));
  EXPECT_TRUE(country.attemptRecovery(0));
  EXPECT_EQ(invoked, 3);
  // A recoverer that can only retry is no help with a country error, and the invocation is empty
  // as well, so no attempter is set.
  EXPECT_FALSE(MTAbstractError::countryError(nullptr, retrying, {}).recoveryAttempter());
}

TEST_F(ModuleErrorTest, TheErrorDoesNotKeepItsRecovererAlive) {
  auto recoverer = std::make_shared<RetryingRecoverer>();
  int invoked = 0;
  auto error = MTAbstractError::genericError(nullptr, recoverer, [&] { ++invoked; });
  // Once the test drops its own reference the recoverer is gone, which proves that the error does
  // not own it. Whoever shows an error has to keep the recoverer alive until the user has chosen;
  // otherwise the attempt returns false and the invocation is not run.
  std::weak_ptr<RetryingRecoverer> weak = recoverer;
  recoverer.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(error.attemptRecovery(0));
  EXPECT_EQ(invoked, 0);
}

TEST_F(ModuleErrorTest, OnCancelledIsNeverEmpty) {
  auto plain = MTAbstractError::errorWithCode(3);
  // No action was set, yet the block must be callable, so callers need no check before running it.
  plain.onCancelledBlock()(plain);
  int cancelled = 0;
  MTAbstractError::UserInfo info;
  // Adding the code instead of 1 also checks the argument: the sum is 3 only if the block receives
  // the error with code 3.
  info.onCancelled = [&](const MTAbstractError& e) { cancelled += static_cast<int>(e.code()); };
  auto error = MTAbstractError::errorWithCode(3, nullptr, std::nullopt, nullptr, info);
  error.onCancelledBlock()(error);
  EXPECT_EQ(cancelled, 3);
}

// --- the data manager's services

TEST_F(ModuleErrorTest, ADataManagerNamesItsModulesErrorClass) {
  EXPECT_EQ(MTSampleDataManager::defaultErrorClass().name(), "MTSampleError");
  EXPECT_EQ(MTSampleDataManager::defaultErrorClass().defaultDomain(), domainOf("Sample"));
  EXPECT_EQ(MTPlainDataManager::defaultErrorClass().name(), "MTAbstractError");
  // Both are held as the abstract type, so errorClass() has to find the class through the object
  // and not through the pointer's static type.
  std::shared_ptr<MTAbstractDataManager> sample = std::make_shared<MTSampleDataManager>();
  std::shared_ptr<MTAbstractDataManager> plain = std::make_shared<MTPlainDataManager>();
  EXPECT_EQ(sample->errorClass(), MTErrorClass::of<MTSampleError>());
  EXPECT_EQ(plain->errorClass(), MTErrorClass::of<MTAbstractError>());
}

TEST_F(ModuleErrorTest, ADataManagerWorksInTheCallingThreadsContext) {
  MTPlainDataManager dataManager;
  // Starts without a store, so that the missing context can be seen before one is set up.
  store::Stack::cleanUp();
  EXPECT_FALSE(dataManager.contextForCurrentThread());
  // The entities created further down need this store, so the test stops here if it cannot be set
  // up.
  ASSERT_TRUE(KVModel::setUpInMemoryStore());
  EXPECT_TRUE(dataManager.contextForCurrentThread());
  EXPECT_EQ(dataManager.contextForCurrentThread(), store::Stack::contextForCurrentThread());

  // The back end in use is the application country's server's.
  auto configuration = KVConfiguration::createEntity();
  auto country = KVCountry::createEntity();
  auto server = KVServer::createEntity();
  // isUSAPI() depends on the chain from the configuration to its app country, that country's
  // server and the server's identifier. Below only the identifier changes, and the answer follows
  // without the configuration being set again.
  country->setServer(server);
  configuration->setAppCountry(country);
  KVConfigurationManager::sharedMananger().setConfiguration(configuration);
  server->setIdentifier(std::string("US_PRODUCTION"));
  EXPECT_TRUE(dataManager.isUSAPI());
  server->setIdentifier(std::string("EUROPE_PRODUCTION"));
  EXPECT_FALSE(dataManager.isUSAPI());
  // The manager is shared and outlives this test, so it must let go of the configuration before
  // the store behind that entity is torn down.
  KVConfigurationManager::sharedMananger().setConfiguration(nullptr);
  KVModel::cleanUp();
}

// --- recovery through the screen

TEST_F(ModuleErrorTest, AnEmptyOptionListWithAnAttempterRecoversAtOnceWithoutADialog) {
  auto screen = std::make_shared<KVViewController>();
  auto window = showWindow(screen);
  std::vector<long> attempted;
  auto attempter = MTRecoveryAttempter::attempterWithBlock(
      [&](const MTAbstractError&, long option, bool& didRecover) {
        attempted.push_back(option);
        didRecover = true;
      });
  // The list is present but empty, so there is nothing to choose from; with an attempter set,
  // showError() goes straight to recovery.
  auto error = MTAbstractError::errorWithCode(9, nullptr, std::vector<std::string>{}, attempter);
  EXPECT_TRUE(error.shouldRecoverWithoutDialog());
  screen->showError(error);
  // No user choice exists, so the attempter is given option 0.
  EXPECT_THAT(attempted, ElementsAre(0));
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(ModuleErrorTest, TheAlertShowsTheErrorAndItsRecoveryOptions) {
  auto screen = std::make_shared<KVViewController>();
  auto window = showWindow(screen);
  std::vector<long> attempted;
  int cancelled = 0;
  MTAbstractError::UserInfo info;
  info.localizedDescription = "Title";
  info.localizedFailureReason = "Message";
  info.cancelButtonTitle = "Not now";
  info.onCancelled = [&](const MTAbstractError&) { ++cancelled; };
  auto attempter = MTRecoveryAttempter::attempterWithBlock(
      [&](const MTAbstractError&, long option, bool&) { attempted.push_back(option); });
  // Both options go to the same attempter, which tells them apart by index alone.
  auto error = MTAbstractError::errorWithCode(9, nullptr, std::vector<std::string>{"First", "Second"}, attempter, info);

  screen->showError(error);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), "Title");
  EXPECT_EQ(alert->message(), "Message");
  std::vector<std::string> titles;
  for (const auto& action : alert->actions()) titles.push_back(action->title());
  // The cancel title leads and the options follow in their given order.
  EXPECT_THAT(titles, ElementsAre("Not now", "First", "Second"));
  advance(1);
  ASSERT_TRUE(alert->chooseAction("Second"));
  // The index counts recovery options, not alert buttons: "Second" is the third button but option
  // 1. Choosing an option must leave the on-cancelled action alone.
  EXPECT_THAT(attempted, ElementsAre(1));
  EXPECT_EQ(cancelled, 0);

  // Without a message the title becomes the message and there is no title; cancelling runs the
  // error's on-cancelled action.
  info.localizedFailureReason.reset();
  // Without options the dismiss title would come first, but none is set, so the button still reads
  // "Not now". The on-cancelled action is carried over in info.
  auto titleOnly = MTAbstractError::errorWithCode(9, nullptr, std::nullopt, nullptr, info);
  screen->showError(titleOnly);
  alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->alertTitle());
  EXPECT_EQ(alert->message(), "Title");
  advance(1);
  ASSERT_TRUE(alert->chooseAction("Not now"));
  EXPECT_EQ(cancelled, 1);
}

TEST_F(ModuleErrorTest, RetryFromTheAlertResendsThePresentersRequest) {
  registerSampleStoryboard();
  auto presenter = MTSamplePresenter::presenterWithConfiguredDependencies();
  auto view = std::dynamic_pointer_cast<MTSampleViewController>(presenter->prepareViewForPresentation());
  auto window = showWindow(view);
  auto dataManager = dataManagerOf(presenter);
  // One entry answers one request: the first fails, the second delivers the greeting.
  dataManager->script = {std::nullopt, std::string("Hello again")};

  // The view becoming ready sends the first request, whose failure brings up the alert.
  view->presenter()->eventViewReady();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(view->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), KVLocalizedString("error_request_fail_retry_title"));
  EXPECT_EQ(alert->message(), KVLocalizedString("error_request_fail_retry_message"));
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), KVLocalizedString("general_general_ok"));
  advance(1);

  // The whole way back is covered here: the alert's option reaches the presenter, which sends its
  // request again. The total is then two requests but one greeting, as the failed one delivered
  // none.
  ASSERT_TRUE(alert->chooseAction(KVLocalizedString("error_request_fail_retry_action")));
  EXPECT_EQ(dataManager->requests, 2);
  EXPECT_THAT(view->greetings, ElementsAre("Hello again"));
}

}  // namespace
}  // namespace module_test
