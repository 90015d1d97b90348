#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/Files.h"
#include "platform/foundation/ProcessEnd.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using foundation::GlobalQueue;
using foundation::SerialQueue;
using foundation::UserDefaults;

namespace {

std::string fileText(const fs::path& path) { return foundation::Files::read(path).valueOr(""); }

// The process ends without destroying its statics, yet nothing that their destruction would have
// finished is lost: work queued on queues that are never destroyed (one handing work back to a
// queue already waited for), the pool's work, a setting changed since the last save (its save
// was still a timer away), text in a buffered stream.
TEST(ProcessEndTest, EndsOnceQueuedWorkSettingsAndStreamsAreDone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again, in this process's folders.
  const fs::path dir = UserDefaults::settingsDirectory() / "process-end";
  const fs::path lines = dir / "lines.txt";
  const fs::path settings = dir / "settings.json";
  const fs::path buffered = dir / "buffered.txt";
  EXPECT_EXIT(
      {
        fs::remove_all(dir);
        fs::create_directories(dir);
        GlobalQueue::shared().async([&] { (void)foundation::Files::append(lines, "pool\n"); });
        auto* defaults = new UserDefaults("test.process-end", settings);
        (void)defaults->setInteger("launches", 42);
        std::FILE* file = std::fopen(buffered.c_str(), "w");
        std::fputs("kept", file);
        auto* first = new SerialQueue("test.end.first");
        auto* second = new SerialQueue("test.end.second");
        for (int i = 0; i < 40; ++i) {
          first->async([&, i] { (void)foundation::Files::append(lines, "first " + std::to_string(i) + "\n"); });
        }
        second->async([&] { first->async([&] { (void)foundation::Files::append(lines, "handed back\n"); }); });
        foundation::endProcess(7);
      },
      ::testing::ExitedWithCode(7), "");
  const std::string text = fileText(lines);
  for (int i = 0; i < 40; ++i) EXPECT_NE(text.find("first " + std::to_string(i) + "\n"), std::string::npos) << i;
  EXPECT_NE(text.find("handed back\n"), std::string::npos);
  EXPECT_NE(text.find("pool\n"), std::string::npos);
  EXPECT_NE(fileText(settings).find("\"launches\":42"), std::string::npos) << fileText(settings);
  EXPECT_EQ(fileText(buffered), "kept");
}

}  // namespace
