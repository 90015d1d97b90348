#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "tests/support/ScopedLogSink.h"

namespace fs = std::filesystem;
using foundation::Json;
using foundation::UserDefaults;

namespace {

fs::path freshFolder(const std::string& name) {
  const fs::path dir = UserDefaults::settingsDirectory() / ("case-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string storedText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(UserDefaultsTest, SettingsDirectoryComesFromTheEnvironmentOrTheCommandLine) {
  const fs::path fromEnv = std::getenv("MC_SETTINGS_DIR");
  EXPECT_EQ(UserDefaults::settingsDirectory(), fromEnv);
  UserDefaults::setSettingsDirectory(fs::path("/tmp/elsewhere"));
  EXPECT_EQ(UserDefaults::settingsDirectory(), fs::path("/tmp/elsewhere"));
  UserDefaults::setSettingsDirectory(std::nullopt);
  EXPECT_EQ(UserDefaults::settingsDirectory(), fromEnv);
  EXPECT_EQ(UserDefaults::standard().filePath(), fromEnv / "com.kolvane.merchant.json");
}

TEST(UserDefaultsTest, ValuesSurviveReopeningWithTheirTypes) {
  const fs::path file = freshFolder("reopen") / "domain.json";
  foundation::RunLoop::main().useManualClock();
  {
    UserDefaults d("domain", file);
    ASSERT_TRUE(d.setString("name", "Café"));
    ASSERT_TRUE(d.setInteger("count", 42));
    ASSERT_TRUE(d.setDouble("ratio", 0.25));
    ASSERT_TRUE(d.setBool("flag", true));
    ASSERT_TRUE(d.setDate("when", foundation::Date(123456.5)));
    ASSERT_TRUE(d.setObject("dict", Json{{"a", 1}, {"b", Json::array({1, 2})}}));
    ASSERT_TRUE(d.setObject("list", Json::array({Json{{"k", "v"}}})));
    // Saved in the background a moment later, not by the writes themselves.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(d.hasPendingChanges());
    foundation::RunLoop::main().advance(UserDefaults::kSaveDelay - 0.01);
    EXPECT_TRUE(d.hasPendingChanges());
    foundation::RunLoop::main().advance(0.01);
    d.waitForBackgroundSave();
    EXPECT_FALSE(d.hasPendingChanges());
    EXPECT_EQ(d.saveCountForTesting(), 1u);  // seven changes, one save
    EXPECT_NE(storedText(file).find("Café"), std::string::npos);
    foundation::RunLoop::main().reset();
  }
  UserDefaults again("domain", file);
  EXPECT_EQ(again.string("name"), "Café");
  EXPECT_EQ(again.integer("count"), 42);
  EXPECT_DOUBLE_EQ(again.doubleValue("ratio"), 0.25);
  EXPECT_TRUE(again.boolean("flag"));
  EXPECT_EQ(again.date("when"), foundation::Date(123456.5));
  EXPECT_EQ(again.dictionary("dict")->at("b"), Json::array({1, 2}));
  EXPECT_EQ(again.array("list")->size(), 1u);
  // Booleans stay booleans in storage.
  EXPECT_TRUE(again.object("flag")->is_boolean());
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST(UserDefaultsTest, TypedReadsConvertAsTheApplicationExpects) {
  foundation::Locale::setCurrent("de_DE");
  UserDefaults d("typed", freshFolder("typed") / "typed.json");
  d.setInteger("int", 1234);
  d.setDouble("real", 2.5);
  d.setBool("yes", true);
  d.setString("german", "1.234,5");
  d.setString("junk", "12abc");
  d.setObject("dict", Json{{"x", 1}});

  struct Case {
    const char* key;
    std::optional<std::string> asString;
    std::optional<double> asNumber;
    bool asBool;
  };
  const Case cases[] = {
      {"int", "1234", 1234.0, true},
      {"real", "2.5", 2.5, true},
      {"yes", "1", 1.0, true},
      {"german", "1.234,5", 1234.5, true},  // parsed in the current locale
      {"junk", "12abc", std::nullopt, true},
      {"dict", std::nullopt, std::nullopt, false},
      {"absent", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(d.string(c.key), c.asString);
    EXPECT_EQ(d.number(c.key), c.asNumber);
    EXPECT_EQ(d.boolean(c.key), c.asBool);
  }
  EXPECT_FALSE(d.dictionary("int"));
  EXPECT_FALSE(d.array("dict"));
  EXPECT_FALSE(d.date("int"));
  foundation::Locale::setCurrent(std::nullopt);
}

TEST(UserDefaultsTest, WholeNumbersAtTheEdgesOfSixtyFourBitsReadAsStored) {
  // As another program (or an older version) may have written the file.
  const fs::path file = freshFolder("edges") / "edges.json";
  {
    std::ofstream out(file, std::ios::binary);
    out << R"({"umax": 18446744073709551615, "above": 9223372036854775808, "smax": 9223372036854775807,
              "smin": -9223372036854775808, "huge": 123456789012345678901234567890})";
  }
  UserDefaults d("edges", file);
  struct Case {
    const char* key;
    const char* asString;
    long long asInteger;
  };
  const Case cases[] = {
      // Above the signed range the text is exact and the whole number saturates; neither wraps.
      {"umax", "18446744073709551615", std::numeric_limits<long long>::max()},
      {"above", "9223372036854775808", std::numeric_limits<long long>::max()},
      {"smax", "9223372036854775807", std::numeric_limits<long long>::max()},
      {"smin", "-9223372036854775808", std::numeric_limits<long long>::min()},
      // Beyond 64 bits the digits are kept as they stand.
      {"huge", "123456789012345678901234567890", std::numeric_limits<long long>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(d.string(c.key), c.asString);
    EXPECT_EQ(d.integer(c.key), c.asInteger);
  }
}

TEST(UserDefaultsTest, SettingNothingRemovesTheKey) {
  const fs::path file = freshFolder("remove") / "r.json";
  UserDefaults d("r", file);
  d.setString("a", "1");
  d.setString("b", "2");
  ASSERT_TRUE(d.setObject("a", std::nullopt));
  ASSERT_TRUE(d.setObject("b", Json()));
  EXPECT_FALSE(d.object("a"));
  EXPECT_FALSE(d.object("b"));
  EXPECT_TRUE(UserDefaults("r", file).dictionaryRepresentation().empty());
}

// What stands on a setting hears of each change without asking: a write that changes a value,
// with its key, at once; everything removed and a reload, with no key (anything may have
// changed); a write that changes nothing, not at all; a write from another thread, on the main
// queue.
TEST(UserDefaultsTest, ChangeObserversHearEachChangeOnTheMainQueue) {
  struct Heard {
    std::optional<std::string> key;
    bool onMain;
  };
  // Observers stay for the life of the process: one, for this test's domain only.
  static const auto heard = std::make_shared<std::vector<Heard>>();
  static const bool observed = [] {
    UserDefaults::addChangeObserver([](const std::string& domain, const std::optional<std::string>& key) {
      if (domain == "observed") heard->push_back({key, foundation::RunLoop::main().isMainThread()});
    });
    return true;
  }();
  (void)observed;
  heard->clear();
  const fs::path file = freshFolder("observed") / "observed.json";
  UserDefaults d("observed", file);
  const auto keys = [] {
    std::vector<std::string> named;
    for (const auto& h : *heard) {
      EXPECT_TRUE(h.onMain);
      named.push_back(h.key.value_or("<all>"));
    }
    return named;
  };

  ASSERT_TRUE(d.setString("a", "1"));
  EXPECT_EQ(keys(), std::vector<std::string>{"a"}) << "heard before the write returns";
  ASSERT_TRUE(d.setString("a", "1"));
  (void)d.removeObject("absent");
  EXPECT_EQ(keys(), std::vector<std::string>{"a"}) << "no change, nothing heard";
  ASSERT_TRUE(d.removeObject("a"));
  ASSERT_TRUE(d.setString("b", "2"));
  ASSERT_TRUE(d.removeAll());
  d.reload();
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "a", "b", "<all>", "<all>"}));

  heard->clear();
  std::thread([&d] { (void)d.setString("c", "3"); }).join();
  EXPECT_TRUE(heard->empty()) << "not on the writer's thread";
  foundation::RunLoop::main().drain();
  EXPECT_EQ(keys(), std::vector<std::string>{"c"});
  foundation::RunLoop::main().reset();
}

TEST(UserDefaultsTest, AFailedSaveLeavesThePreviousFileIntactIsReportedAndKeepsTheChange) {
  const fs::path dir = freshFolder("fail");
  const fs::path file = dir / "f.json";
  foundation::RunLoop::main().reset();
  std::vector<std::string> reported;
  // Set back however the test ends: the handler holds this test's locals.
  struct HandlerReset {
    ~HandlerReset() { UserDefaults::setSaveFailureHandler(nullptr); }
  } handlerReset;
  UserDefaults::setSaveFailureHandler([&](const std::string& domain, const foundation::Error& error) {
    reported.push_back(domain + ": " + error.message);
  });
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  {
    UserDefaults d("f", file);
    ASSERT_TRUE(d.setString("token-free", "before"));
    ASSERT_TRUE(d.synchronize());
    const std::string before = storedText(file);

    d.setFailWritesForTesting(true);
    EXPECT_TRUE(d.setString("token-free", std::string(4096, 'x')));  // kept in memory
    auto result = d.synchronize();
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(storedText(file), before);
    EXPECT_EQ(d.string("token-free"), std::string(4096, 'x'));
    EXPECT_TRUE(d.hasPendingChanges());
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Reported: in the log, to the handler, and to the next writer.
    foundation::RunLoop::main().drain();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("f: ", 0), 0u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("cannot save the settings") != std::string::npos; }),
              1);
    EXPECT_FALSE(d.setString("other", "value").ok());

    // Once the disk takes writes again, nothing was lost.
    d.setFailWritesForTesting(false);
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.setString("later", "x"));
    d.setFailWritesForTesting(true);  // the end of the instance still saves; here it fails
  }
  EXPECT_EQ(UserDefaults("f", file).string("token-free"), std::string(4096, 'x'));
  EXPECT_EQ(UserDefaults("f", file).string("other"), "value");
  EXPECT_EQ(UserDefaults("f", file).string("later"), std::nullopt);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(reported.size(), 2u);
  capture.end();
  foundation::RunLoop::main().reset();
}

TEST(UserDefaultsTest, UnchangedValuesWriteNothingAndTheEndOfAnInstanceSaves) {
  const fs::path file = freshFolder("quiet") / "q.json";
  {
    UserDefaults d("q", file);
    ASSERT_TRUE(d.setString("language", "en"));
    ASSERT_TRUE(d.setObject("dict", Json{{"a", 1}}));
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(d.saveCountForTesting(), 1u);
    ASSERT_TRUE(d.setString("language", "en"));
    ASSERT_TRUE(d.setObject("dict", Json{{"a", 1}}));
    ASSERT_TRUE(d.removeObject("absent"));
    EXPECT_FALSE(d.hasPendingChanges());
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(d.saveCountForTesting(), 1u);
    ASSERT_TRUE(d.setString("language", "fr"));  // pending when the instance goes
  }
  EXPECT_EQ(UserDefaults("q", file).string("language"), "fr");
}

// The quit starts the pending saves at once instead of a delay later; only what changed is
// written, and the delayed save then finds nothing left.
TEST(UserDefaultsTest, SavesStartedAtTheQuitWriteWhatChangedAtOnce) {
  const fs::path dir = freshFolder("quit");
  foundation::RunLoop::main().useManualClock();
  UserDefaults changed("changed", dir / "changed.json");
  UserDefaults quiet("quiet", dir / "quiet.json");
  ASSERT_TRUE(changed.setInteger("launches", 7));
  UserDefaults::startSavingAll();
  changed.waitForBackgroundSave();
  EXPECT_FALSE(changed.hasPendingChanges());
  EXPECT_NE(storedText(dir / "changed.json").find("\"launches\":7"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "quiet.json"));
  foundation::RunLoop::main().advance(UserDefaults::kSaveDelay);
  changed.waitForBackgroundSave();
  EXPECT_EQ(changed.saveCountForTesting(), 1u);
  foundation::RunLoop::main().reset();
}

// Another instance reading the same file in this process sees what is not saved yet.
TEST(UserDefaultsTest, ReadingTheFileAgainSeesPendingChanges) {
  const fs::path file = freshFolder("shared") / "s.json";
  UserDefaults first("s", file);
  ASSERT_TRUE(first.setString("k", "v"));
  EXPECT_EQ(UserDefaults("s", file).string("k"), "v");
  ASSERT_TRUE(first.setString("k", "w"));
  first.reload();
  EXPECT_EQ(first.string("k"), "w");
  // Still so after other instances have come and gone.
  UserDefaults("other", freshFolder("shared-other") / "o.json");
  ASSERT_TRUE(first.setString("k", "x"));
  EXPECT_EQ(UserDefaults("s", file).string("k"), "x");
}

TEST(UserDefaultsTest, AppleLanguagesFallsBackToThePreferredLanguages) {
  foundation::Locale::setPreferredLanguages(std::vector<std::string>{"fr-FR", "en"});
  UserDefaults d("langs", freshFolder("langs") / "l.json");
  EXPECT_EQ(d.stringArray("AppleLanguages"), (std::vector<std::string>{"fr-FR", "en"}));
  d.setObject("AppleLanguages", Json::array({"de"}));
  EXPECT_EQ(d.stringArray("AppleLanguages"), (std::vector<std::string>{"de"}));
  d.removeObject("AppleLanguages");
  EXPECT_EQ(d.stringArray("AppleLanguages")->front(), "fr-FR");
  foundation::Locale::setPreferredLanguages(std::nullopt);
}

TEST(UserDefaultsTest, AnUnreadableFileIsMovedAsideBeforeStartingEmpty) {
  const fs::path dir = freshFolder("corrupt");
  const fs::path file = dir / "c.json";
  for (const char* damaged : {"{not json", "{\"kUserIdStoreKey\": \"12", "[1, 2]"}) {
    SCOPED_TRACE(damaged);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(file) << damaged;
    std::vector<std::string> lines;
    ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
    {
      UserDefaults d("c", file);
      EXPECT_TRUE(d.dictionaryRepresentation().empty());
      EXPECT_TRUE(d.setString("k", "v"));
      EXPECT_TRUE(d.synchronize());
    }
    capture.end();
    EXPECT_EQ(storedText(dir / "c.json.corrupt"), damaged);  // what was stored stays for a person to see
    EXPECT_EQ(UserDefaults("c", file).string("k"), "v");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("moved aside to " + (dir / "c.json.corrupt").string()), std::string::npos) << lines[0];
  }
}

// What may stand in a settings file's place, made to hold the start: a pipe nobody writes, a link
// to an endless device, a file of 300 MB (sparse: it takes no disk).
enum class HostileFile { Pipe, EndlessDevice, Huge };

void placeHostileFile(const fs::path& file, HostileFile kind) {
  fs::create_directories(file.parent_path());
  switch (kind) {
    case HostileFile::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
    case HostileFile::EndlessDevice: fs::create_symlink("/dev/zero", file); break;
    case HostileFile::Huge:
      std::ofstream(file) << "{";
      fs::resize_file(file, 300u << 20);
      break;
  }
}

// Read at start on the main thread: none of them is read (nor waited on), each is said in the
// log and moved aside, and the settings start empty and are saved again.
TEST(UserDefaultsTest, APipeADeviceOrAHugeFileInTheSettingsPlaceIsRefusedUnread) {
  const fs::path dir = freshFolder("hostile");
  const fs::path file = dir / "h.json";
  const std::pair<HostileFile, const char*> cases[] = {
      {HostileFile::Pipe, "not a regular file"},
      {HostileFile::EndlessDevice, "not a regular file"},
      {HostileFile::Huge, "larger than"},
  };
  for (const auto& [kind, why] : cases) {
    SCOPED_TRACE(why);
    fs::remove_all(dir);
    placeHostileFile(file, kind);
    std::vector<std::string> lines;
    ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
    {
      UserDefaults d("h", file);
      EXPECT_TRUE(d.dictionaryRepresentation().empty());
      EXPECT_TRUE(d.setString("k", "v"));
      EXPECT_TRUE(d.synchronize());
    }
    capture.end();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("moved aside to " + (dir / "h.json.corrupt").string()), std::string::npos) << lines[0];
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "h.json.corrupt")));
    EXPECT_EQ(UserDefaults("h", file).string("k"), "v");
  }
}

TEST(UserDefaultsTest, VendorIdentifierIsMadeOnceAndKept) {
  UserDefaults::resetStandardForTesting();
  const std::string first = foundation::Uuid::vendorIdentifier();
  ASSERT_TRUE(foundation::Uuid::parse(first));
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), first);
  UserDefaults::standard().reload();
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), first);
  EXPECT_EQ(UserDefaults::standard().string("foundation.vendorIdentifier"), first);
}

// The identifier kept in memory follows the defaults: a value stored under its key, in any case,
// is the identifier from then on, and a removed one is made again and kept.
TEST(UserDefaultsTest, VendorIdentifierFollowsTheDefaults) {
  UserDefaults::resetStandardForTesting();
  auto& defaults = UserDefaults::standard();
  const std::string first = foundation::Uuid::vendorIdentifier();
  const std::uint64_t changes = defaults.changeCount();
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), first);
  EXPECT_EQ(defaults.changeCount(), changes);  // reading changes nothing
  ASSERT_TRUE(defaults.setString("foundation.vendorIdentifier", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
  EXPECT_GT(defaults.changeCount(), changes);
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  ASSERT_TRUE(defaults.setString("unrelated", "x"));
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  ASSERT_TRUE(defaults.removeObject("foundation.vendorIdentifier"));
  const std::string made = foundation::Uuid::vendorIdentifier();
  EXPECT_NE(made, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(foundation::Uuid::vendorIdentifier(), made);
  EXPECT_EQ(defaults.string("foundation.vendorIdentifier"), made);
  // A write that leaves the value as it was is no change.
  const std::uint64_t before = defaults.changeCount();
  ASSERT_TRUE(defaults.setString("foundation.vendorIdentifier", made));
  EXPECT_EQ(defaults.changeCount(), before);
  (void)defaults.removeObject("unrelated");
}
