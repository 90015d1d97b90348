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
// (inotify IN_DELETE_SELF | IN_MOVE_SELF). The watch ends after that event, at cancel() or
// when the watcher is released; no handler runs after cancel() has returned except one
// already queued.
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

 private:
  struct Shared;
  FileWatcher(std::filesystem::path path, std::shared_ptr<Shared> shared);
  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace foundation
