/*
 * Exercises the file helpers and the file watcher on the real filesystem, each test in a folder of
 * its own below the caches directory. Most cases make a file, change it through the helpers and
 * then check content, permission bits or marks, including what a failed call must leave untouched.
 * The watcher cases also involve a serial queue and the main run loop, so they wait for an event
 * first and drain the queue before counting callbacks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "platform/foundation/FileWatcher.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace fs = std::filesystem;
using foundation::Files;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  // A wait on the watcher's thread: what a loaded 2-CPU machine may take for an event that comes
  // at once on a quiet one.
  static constexpr double kWatcherWait = 60;
  // The folder is named after the running test and emptied here, not in TearDown, so leftovers of
  // an earlier run cannot affect this one and the files of a failed test remain for inspection.
  void SetUp() override {
    root_ = Files::cachesDirectory() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    ASSERT_TRUE(Files::createDirectory(root_ / "records", 0700));
  }
  void TearDown() override {
    // The switch is static and outlives the test object; left on, it would send the marks of later
    // tests to sidecar files.
    Files::setForceSidecarForTesting(false);
    foundation::RunLoop::main().reset();
  }
  fs::path root_;
};

// Keeps the permission bits alone. The struct starts zeroed, so a file that cannot be examined
// gives mode 0 and fails the comparison with 0600 or 0700.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}


// Needs both XDG variables set in the environment, since a path cannot be built from the null
// pointer getenv gives for a missing one.
TEST_F(FilesTest, DirectoriesFollowXdg) {
  EXPECT_EQ(Files::cachesDirectory(), fs::path(std::getenv("XDG_CACHE_HOME")) / "merchant-companion");
  EXPECT_EQ(Files::documentsDirectory(), fs::path(std::getenv("XDG_DATA_HOME")) / "merchant-companion" / "Documents");
  EXPECT_EQ(modeOf(root_ / "records"), 0700u);
}

TEST_F(FilesTest, CreateAppendReadMoveAndDelete) {
  const fs::path log = root_ / "records" / "a.log";
  ASSERT_TRUE(Files::createFile(log, "first\n"));
  EXPECT_EQ(modeOf(log), 0600u);
  auto offset = Files::append(log, "second\n");
  ASSERT_TRUE(offset);
  // Append reports the file's length after the write: 6 bytes of "first\n" and 7 of "second\n"
  // make 13.
  EXPECT_EQ(*offset, 13u);
  EXPECT_EQ(*Files::read(log), "first\nsecond\n");
  auto attributes = Files::attributes(log);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->size, 13u);
  EXPECT_FALSE(attributes->isDirectory);
  // 1.6e9 is a moment in September 2020, a floor that shows the time is a real one counted from
  // 1970 and not zero or a count from 2001.
  EXPECT_GT(attributes->modificationDate.timeIntervalSince1970(), 1.6e9);
  // The birth time, where the filesystem keeps one; never a time that moves with each write.
  if (attributes->creationDate) {
    EXPECT_GT(attributes->creationDate->timeIntervalSince1970(), 1.6e9);
  }

  const fs::path other = root_ / "records" / "b.log";
  ASSERT_TRUE(Files::createFile(other, "old"));
  ASSERT_TRUE(Files::move(log, other));  // an existing destination is replaced
  EXPECT_FALSE(Files::exists(log));
  EXPECT_EQ(*Files::read(other), "first\nsecond\n");
  EXPECT_EQ(*Files::contentsOfDirectory(root_ / "records"), std::vector<std::string>{"b.log"});

  ASSERT_TRUE(Files::createDirectory(root_ / "deep" / "er" / "x"));
  ASSERT_TRUE(Files::createFile(root_ / "deep" / "er" / "x" / "config.plist", ""));
  // The search matches the end of a path at any depth, so "x/config.plist" is found two folders
  // down, while the same file name under another parent is not.
  EXPECT_EQ(Files::findRelativePath(root_, "x/config.plist"), root_ / "deep" / "er" / "x" / "config.plist");
  EXPECT_FALSE(Files::findRelativePath(root_, "y/config.plist"));

  EXPECT_TRUE(Files::remove(other));
  // Removing a file that is gone reports false, and the reading calls below give an empty result,
  // which keeps a missing file distinct from an empty one.
  EXPECT_FALSE(Files::remove(other));
  EXPECT_FALSE(Files::read(other));
  EXPECT_FALSE(Files::attributes(other));
  EXPECT_FALSE(Files::contentsOfDirectory(root_ / "none"));
}

// A read is sized from the file; what the size does not tell (empty files, files the kernel
// makes as they are read) must still come whole.
TEST_F(FilesTest, ReadReturnsWholeFilesWhateverTheirSizeSays) {
  const fs::path empty = root_ / "records" / "empty.log";
  ASSERT_TRUE(Files::createFile(empty, ""));
  // An empty file must give an empty string, not the missing result that a failed read gives.
  EXPECT_EQ(*Files::read(empty), "");

  std::string big;
  // The content ends just past 900 KiB, so it does not fit a round buffer size, and the numbered
  // lines make a lost, repeated or swapped piece visible in the comparison.
  for (int i = 0; big.size() < 900 * 1024 + 7; ++i) big += "{\"n\":" + std::to_string(i) + "}\n";
  const fs::path large = root_ / "records" / "large.log";
  ASSERT_TRUE(Files::createFile(large, big));
  EXPECT_EQ(*Files::read(large), big);

  // /proc files say 0 bytes and hold more.
  const auto status = Files::read("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
  // VmRSS stands well below Name in this file, so finding both shows that the read went on past
  // the beginning.
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST_F(FilesTest, ArchivedMarkWithAndWithoutUserAttributes) {
  // The same steps run on both stores, extended attributes and sidecar files, because callers must
  // see no difference between them.
  for (bool sidecar : {false, true}) {
    SCOPED_TRACE(sidecar ? "sidecar" : "xattr");
    Files::setForceSidecarForTesting(sidecar);
    const fs::path file = root_ / (sidecar ? "s.log" : "x.log");
    ASSERT_TRUE(Files::createFile(file, "data"));
    EXPECT_FALSE(Files::hasExtendedAttribute(file, Files::kArchivedAttribute));
    ASSERT_TRUE(Files::addExtendedAttribute(file, Files::kArchivedAttribute));
    EXPECT_TRUE(Files::hasExtendedAttribute(file, Files::kArchivedAttribute));
    ASSERT_TRUE(Files::removeExtendedAttribute(file, Files::kArchivedAttribute));
    EXPECT_FALSE(Files::hasExtendedAttribute(file, Files::kArchivedAttribute));
    EXPECT_TRUE(Files::removeExtendedAttribute(file, Files::kArchivedAttribute));  // missing: no failure
    // The mark follows a rename and goes with a removal.
    ASSERT_TRUE(Files::addExtendedAttribute(file, Files::kArchivedAttribute));
    const fs::path moved = root_ / (sidecar ? "s-moved.log" : "x-moved.log");
    ASSERT_TRUE(Files::move(file, moved));
    EXPECT_TRUE(Files::hasExtendedAttribute(moved, Files::kArchivedAttribute));
    // A new file under the old name must start without the mark. A sidecar left behind by the move
    // or the removal would make fresh data look archived.
    ASSERT_TRUE(Files::createFile(file, "new"));
    EXPECT_FALSE(Files::hasExtendedAttribute(file, Files::kArchivedAttribute));
    ASSERT_TRUE(Files::remove(moved));
    ASSERT_TRUE(Files::createFile(moved, "again"));
    EXPECT_FALSE(Files::hasExtendedAttribute(moved, Files::kArchivedAttribute));
  }
  // The sidecar store is still forced here from the loop's last pass, so this also shows that a
  // mark cannot be set for a file that does not exist.
  EXPECT_FALSE(Files::addExtendedAttribute(root_ / "missing.log", Files::kArchivedAttribute));
}

TEST_F(FilesTest, AtomicWriteReplacesWholeFiles) {
  const fs::path file = root_ / "state.json";
  ASSERT_TRUE(Files::writeAtomically(file, "one"));
  ASSERT_TRUE(Files::writeAtomically(file, "two"));
  EXPECT_EQ(*Files::read(file), "two");
  EXPECT_EQ(modeOf(file), 0600u);
  // A temporary file left over from either write would make this 3.
  EXPECT_EQ(Files::contentsOfDirectory(root_)->size(), 2u);  // records/ and state.json only
  // The parent folder is not created on demand; the write reports failure.
  EXPECT_FALSE(Files::writeAtomically(root_ / "no-such-folder" / "f", "x"));
}

// An overwrite in place writes only over the bytes the caller read there, keeping the length: a
// file changed meanwhile, a length that differs, a missing file or a symbolic link is left as it is.
TEST_F(FilesTest, OverwriteInPlaceChangesOnlyWhatWasReadThere) {
  const fs::path file = root_ / "replies.json";
  ASSERT_TRUE(Files::writeAtomically(file, R"({"type":3,"b":"x"})"));
  // Offset 8 is the digit after {"type": and the call names both the byte expected there and its
  // replacement.
  EXPECT_TRUE(foundation::detail::overwriteInPlace(file, 8, "3", "0"));
  EXPECT_EQ(*Files::read(file), R"({"type":0,"b":"x"})");
  // The byte is now 0, so the expected 3 no longer matches and nothing is written.
  EXPECT_FALSE(foundation::detail::overwriteInPlace(file, 8, "3", "0")) << "changed meanwhile";
  EXPECT_FALSE(foundation::detail::overwriteInPlace(file, 8, "0", "00"));
  // The file holds 18 bytes, so offset 40 has nothing to compare with, and the call must not
  // extend the file.
  EXPECT_FALSE(foundation::detail::overwriteInPlace(file, 40, "x", "y")) << "past its end";
  EXPECT_EQ(*Files::read(file), R"({"type":0,"b":"x"})");
  EXPECT_FALSE(foundation::detail::overwriteInPlace(root_ / "missing.json", 0, "{", "["));
  const fs::path link = root_ / "link.json";
  fs::create_symlink(file, link);
  // The target does hold 0 at offset 8, so the link itself is the reason for refusal.
  EXPECT_FALSE(foundation::detail::overwriteInPlace(link, 8, "0", "1"));
  EXPECT_EQ(*Files::read(file), R"({"type":0,"b":"x"})");
}

TEST_F(FilesTest, WatcherReportsDeletionAndRenameOnItsQueue) {
  auto queue = std::make_shared<foundation::SerialQueue>("test.writer");
  for (bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "rename" : "delete");
    const fs::path file = root_ / "watched.log";
    ASSERT_TRUE(Files::createFile(file, "x"));
    // Written on the watcher's queue and read on the test's thread, hence atomic. Both are
    // declared before the watcher, so they outlive it when the loop's body ends.
    std::atomic<int> calls{0};
    std::atomic<bool> onQueue{false};
    auto watcher = foundation::FileWatcher::watch(file, queue, [&] {
      onQueue = queue->isCurrent();
      ++calls;
      // Gives the main loop a task to run, so that the wait below can look at the count again once
      // the event has come.
      foundation::RunLoop::main().post([] {});
    });
    ASSERT_TRUE(watcher.ok()) << watcher.error().message;
    if (rename) {
      ASSERT_TRUE(Files::move(file, root_ / "rolled.log"));
    } else {
      ASSERT_TRUE(Files::remove(file));
    }
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return calls.load() > 0; }, kWatcherWait));
    // Lets callbacks already queued finish before counting, so that a second report of the same
    // deletion or rename would show as 2.
    queue->waitUntilIdle();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onQueue.load());
  }
  EXPECT_FALSE(foundation::FileWatcher::watch(root_ / "absent.log", queue, [] {}).ok());
}

TEST_F(FilesTest, CancelledWatcherStaysQuiet) {
  auto queue = std::make_shared<foundation::SerialQueue>("test.writer");
  const fs::path file = root_ / "quiet.log";
  ASSERT_TRUE(Files::createFile(file, "x"));
  std::atomic<int> calls{0};
  auto watcher = foundation::FileWatcher::watch(file, queue, [&] { ++calls; });
  ASSERT_TRUE(watcher.ok());
  (*watcher)->cancel();
  ASSERT_TRUE(Files::remove(file));
  // The order matters: once the watch thread has ended it can queue nothing more, and once the
  // queue is drained nothing is left to run. Checking for zero earlier could pass just because a
  // callback was late.
  watcher->reset();  // joins the watch thread
  queue->waitUntilIdle();
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
