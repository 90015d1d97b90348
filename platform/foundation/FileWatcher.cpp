/*
 * Runs one thread per watch that sleeps in poll on an inotify descriptor and an eventfd, and
 * queues the handler once the file is gone. The watcher, its thread and a queued call hold the
 * Shared block jointly, so the descriptors close only when the last of them lets go. cancel() sets
 * a flag and writes the eventfd to end the thread.
 */
#include "platform/foundation/FileWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {

struct FileWatcher::Shared {
  std::shared_ptr<SerialQueue> queue;
  std::function<void()> handler;
  std::atomic<bool> fired{false};
  std::atomic<bool> cancelled{false};
  int inotifyFd = -1;
  int wakeFd = -1;
  int pathFd = -1;  // O_PATH handle: tells an unlink (link count 0) while the file is still open

  ~Shared() {
    if (inotifyFd >= 0) ::close(inotifyFd);
    if (wakeFd >= 0) ::close(wakeFd);
    if (pathFd >= 0) ::close(pathFd);
  }
};

namespace {

void deliver(const std::shared_ptr<FileWatcher::Shared>& s) {
  if (s->fired.exchange(true) || s->cancelled) return;
  s->queue->async([s] {
    // Tested again on the queue, because cancel() may have come after the call was queued.
    if (!s->cancelled) s->handler();
  });
}

void watchLoop(const std::shared_ptr<FileWatcher::Shared>& s) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{s->inotifyFd, POLLIN, 0}, {s->wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents || s->cancelled) return;
    const ssize_t n = ::read(s->inotifyFd, buffer, sizeof buffer);
    if (n <= 0) continue;
    bool gone = false;
    for (ssize_t offset = 0; offset < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // IN_IGNORED means the kernel has dropped the watch, so no further event would come.
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) gone = true;
      // An unlinked file lives on while a handle is open, and pathFd is one, so the unlink shows
      // as an attribute change with link count 0. A chmod also arrives here but leaves the count
      // above 0.
      if ((event->mask & IN_ATTRIB) && s->pathFd >= 0) {
        struct stat st {};
        if (::fstat(s->pathFd, &st) == 0 && st.st_nlink == 0) gone = true;
      }
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (gone) {
      deliver(s);
      return;
    }
  }
}

}  // namespace

Result<std::unique_ptr<FileWatcher>> FileWatcher::watch(const std::filesystem::path& path,
                                                         std::shared_ptr<SerialQueue> queue,
                                                         std::function<void()> handler) {
  if (!queue || !handler) return Error{"a file watch needs a queue and a handler"};
  auto shared = std::make_shared<Shared>();
  shared->queue = std::move(queue);
  shared->handler = std::move(handler);
  shared->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (shared->inotifyFd < 0) return Error{std::string("cannot watch files: ") + std::strerror(errno)};
  if (::inotify_add_watch(shared->inotifyFd, path.c_str(), IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB) < 0) {
    return Error{"cannot watch " + path.string() + ": " + std::strerror(errno)};
  }
  // A failure here is tolerated: pathFd stays -1 and the link count is not checked.
  shared->pathFd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  shared->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (shared->wakeFd < 0) return Error{std::string("cannot watch files: ") + std::strerror(errno)};
  return std::make_unique<FileWatcher>(Key{}, path, std::move(shared));
}

FileWatcher::FileWatcher(Key, std::filesystem::path path, std::shared_ptr<Shared> shared)
    : path_(std::move(path)), shared_(std::move(shared)) {
  thread_ = std::thread([s = shared_] { watchLoop(s); });
}

FileWatcher::~FileWatcher() {
  cancel();
  // The handler runs on the queue and not on this thread, so the join does not wait for it.
  if (thread_.joinable()) thread_.join();
}

void FileWatcher::cancel() {
  shared_->cancelled = true;
  // The eventfd makes poll return; without it the thread would sleep on and the join would hang.
  const std::uint64_t one = 1;
  (void)!::write(shared_->wakeFd, &one, sizeof one);
}

}  // namespace foundation
