/*
 * Checks which language the manager picks and how it looks up texts afterwards. A test writes
 * string tables into a temporary resources folder, sets the system languages and the locale, and
 * then constructs a manager, which makes its choice in the constructor, so the set-up has to come
 * first. Results are read from the manager, the captured log lines, the posted notifications and
 * the user defaults. Log, locale and notification centre are shared by the process, so the fixture
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"
#include "TempResources.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Log::setLevel(foundation::LogLevel::Debug);
    // The sink holds a pointer to this fixture, so TearDown has to remove it before lines_ is
    // destroyed.
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override {
    foundation::Log::resetSink();
    foundation::Log::setLevel(foundation::LogLevel::Info);
    foundation::Locale::setPreferredLanguages(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
    // Observers may refer to local variables of the finished test, so they must be gone before
    // anything is posted again.
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
  }

  // List and locale are separate inputs: the list can name a script, as in zh-Hans-CN, while the
  // locale says zh_CN. Call this before constructing a manager.
  void speak(const std::vector<std::string>& languages, const std::string& locale) {
    foundation::Locale::setPreferredLanguages(languages);
    foundation::Locale::setCurrent(locale);
  }

  // Finds the text at any place in a line, so whatever a log line carries in front of it does not
  // matter.
  int count(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : lines_)
      if (line.find(prefix) != std::string::npos) ++n;
    return n;
  }

  TempResources resources_;
  std::vector<std::string> lines_;
};

struct ChoiceCase {
  const char* name;
  std::vector<std::string> systemLanguages;
  const char* locale;
  std::vector<std::string> shipped;
  std::vector<std::string> candidates;
  std::optional<std::string> chosen;
  // Must be at least 1, because the test reads the last tried candidate at index tries - 1.
  int tries;  // "Setting language" lines
};

// Adds the case parameter to the existing fixture, so the log capture and the clean-up apply here
// too.
class LanguageChoice : public LocalizationTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, CandidatesAndChosenTable) {
  const auto& c = GetParam();
  for (const auto& language : c.shipped) resources_.strings(language, {{"k", "text " + language}});
  speak(c.systemLanguages, c.locale);
  int posts = 0;
  // Has to be registered before the manager exists, since the notifications are posted during
  // construction.
  foundation::NotificationCenter::defaultCenter().addObserver(
      KVLocalizationManager::kLanguageChangedNotification, [&](const foundation::Notification&) { ++posts; });

  KVLocalizationManager manager;

  EXPECT_EQ(manager.appPreferedLocales(), c.candidates);
  EXPECT_EQ(manager.selectedLanguage(), c.chosen);
  EXPECT_EQ(count("Setting language to '"), c.tries);
  // A try without a table posts as well: GermanAustria counts 3, for "de-AT" twice and then "de".
  EXPECT_EQ(posts, c.tries);
  // The code last tried is written, whether or not it had a table.
  EXPECT_EQ(foundation::UserDefaults::standard().string(KVLocalizationManager::kLanguageKey),
            c.candidates[static_cast<std::size_t>(c.tries - 1)]);
}

// The candidates run from language with region, through the full system code and the bare
// language, to "en". Repeats are kept, so "fr" appears three times. A table for "zh-Hant" is not
// among the candidates of zh-Hant-TW, so that case ends at "en" on the fourth try.
INSTANTIATE_TEST_SUITE_P(
    Shipped, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"GermanAustria", {"de-AT", "en-US"}, "de_AT", {"de", "en"},
                   {"de-AT", "de-AT", "de", "en"}, "de", 3},
        ChoiceCase{"JapaneseWithoutTable", {"ja-JP"}, "ja_JP", {"de", "en"},
                   {"ja-JP", "ja-JP", "ja", "en"}, "en", 4},
        ChoiceCase{"ScriptPartFullCodeShipped", {"zh-Hans-CN"}, "zh_CN", {"zh-Hans-CN", "zh", "en"},
                   {"zh-CN", "zh-Hans-CN", "zh", "en"}, "zh-Hans-CN", 2},
        ChoiceCase{"ScriptPartLanguageShipped", {"zh-Hans-CN"}, "zh_CN", {"zh", "en"},
                   {"zh-CN", "zh-Hans-CN", "zh", "en"}, "zh", 3},
        ChoiceCase{"ScriptPartOnlyScriptTable", {"zh-Hant-TW"}, "zh_TW", {"zh-Hant", "en"},
                   {"zh-TW", "zh-Hant-TW", "zh", "en"}, "en", 4},
        ChoiceCase{"LanguageRegionShipped", {"pt-BR"}, "pt_BR", {"pt-BR", "pt", "en"},
                   {"pt-BR", "pt-BR", "pt", "en"}, "pt-BR", 1},
        ChoiceCase{"NoRegion", {"fr"}, "fr", {"fr", "en"}, {"fr", "fr", "fr", "en"}, "fr", 1},
        ChoiceCase{"NoTableAtAll", {"ja-JP"}, "ja_JP", {}, {"ja-JP", "ja-JP", "ja", "en"},
                   std::nullopt, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The launch stores the chosen code once, and nothing when it is already the stored one.
TEST_F(LocalizationTest, TheLaunchStoresTheLanguageOnlyWhenItChanged) {
  resources_.strings("de", {{"k", "text de"}});
  resources_.strings("en", {{"k", "text en"}});
  speak({"de-AT"}, "de_AT");
  auto& defaults = foundation::UserDefaults::standard();
  (void)defaults.removeObject(KVLocalizationManager::kLanguageKey);
  // Saves the removal first, so that the save counted below belongs to the launch and not to this
  // preparation.
  ASSERT_TRUE(defaults.synchronize());
  const auto saves = defaults.saveCountForTesting();
  { KVLocalizationManager first; }  // tries "de-AT" twice, then "de"
  EXPECT_EQ(defaults.string(KVLocalizationManager::kLanguageKey), "de");
  ASSERT_TRUE(defaults.synchronize());
  // Three tries lead to a single save.
  EXPECT_EQ(defaults.saveCountForTesting(), saves + 1);
  { KVLocalizationManager again; }
  // The second manager ends at "de", which is already stored, so nothing is pending and
  // synchronize adds no save.
  EXPECT_FALSE(defaults.hasPendingChanges());
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(defaults.saveCountForTesting(), saves + 1);
}

TEST_F(LocalizationTest, MissingKeysFallBackToEnglishThenToTheKey) {
  resources_.strings("de", {{"both", "Deutsch"}, {"german_only", "Nur Deutsch"}});
  resources_.strings("en", {{"both", "English"}, {"english_only", "Only English"}});
  speak({"de-DE"}, "de_DE");
  KVLocalizationManager manager;
  // The expected texts below assume German as the chosen language, so another choice ends the test
  // here.
  ASSERT_EQ(manager.selectedLanguage(), "de");

  const struct {
    const char* key;
    const char* expected;
  } cases[] = {
      {"both", "Deutsch"},
      {"german_only", "Nur Deutsch"},
      {"english_only", "Only English"},
      {"nowhere", "nowhere"},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.localizedStringForKey(c.key, "comment"), c.expected) << c.key;

  // One language, no fallback; "en" when none is given.
  EXPECT_EQ(manager.localizedStringForKey("english_only", "", std::string("de")), "english_only");
  EXPECT_EQ(manager.localizedStringForKey("english_only", "", std::nullopt), "Only English");
}

TEST_F(LocalizationTest, WithoutAnyLanguageTableTheResourcesOwnTableAnswers) {
  // Lies directly in the resources folder, outside a language folder, so none of the candidates
  // finds it as its table.
  resources_.write("Localizable.strings", "\"plain\" = \"Plain text\";\n");
  speak({"ja-JP"}, "ja_JP");
  KVLocalizationManager manager;
  // Logged once for the whole choice, not once for each candidate.
  EXPECT_EQ(count("Default localized resources not found"), 1);
  EXPECT_EQ(manager.localizedStringForKey("plain"), "Plain text");
  EXPECT_EQ(manager.localizedStringForKey("other"), "other");
}

TEST_F(LocalizationTest, OwnOverrideOfTheSystemLanguagesIsRemoved) {
  resources_.strings("fr", {{"k", "fr"}});
  resources_.strings("en", {{"k", "en"}});
  auto& defaults = foundation::UserDefaults::standard();
  // A stored "AppleLanguages" entry overrides the system's language list for the app. It asks for
  // French here, and a French table exists, so a manager that followed it would choose "fr".
  ASSERT_TRUE(defaults.setObject("AppleLanguages", foundation::Json::array({"fr"})));
  speak({"en-GB"}, "en_GB");

  KVLocalizationManager manager;

  EXPECT_EQ(manager.selectedLanguage(), "en");
  // The entry has to be gone from the store, not just ignored during this construction.
  EXPECT_FALSE(defaults.dictionaryRepresentation().contains("AppleLanguages"));
}

}  // namespace
