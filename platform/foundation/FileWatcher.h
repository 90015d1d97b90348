#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/foundation/Queues.h"
#include "platform/foundation/Result.h"

namespace foundation {

// Watches one file and calls `handler` on `queue` when the file is deleted or renamed
// (inotify IN_DELETE_SELF | IN_MOVE_SELF; an unlink is noticed even while the file is still
// open). The handler runs at most once. The watch ends after that event, at cancel() or when the
// watcher is released; once cancel() has returned the handler no longer starts.
class FileWatcher {
 public:
  static Result<std::unique_ptr<FileWatcher>> watch(const std::filesystem::path& path,
                                                    std::shared_ptr<SerialQueue> queue,
                                                    std::function<void()> handler);
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  void cancel();
  const std::filesystem::path& path() const { return path_; }

  struct Shared;
  struct Key {
   private:
    friend class FileWatcher;
    Key() = default;
  };
  // Use watch().
  FileWatcher(Key, std::filesystem::path path, std::shared_ptr<Shared> shared);

 private:
  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace foundation
