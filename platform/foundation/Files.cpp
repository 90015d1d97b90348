/*
 * Does the program's file work: finding its folders, reading, replacing and appending files,
 * moving and deleting them, and putting small named marks on them. A mark is an extended attribute
 * where the file system takes one, and otherwise a hidden sidecar file beside its owner. Because a
 * sidecar is a separate file, remove() and move() take care of it along with the owner, and
 * removeOrphanedMarks() clears those whose owner is gone. Whole replacements go through a
 * temporary file and a rename.
 */
#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace fs = std::filesystem;

namespace foundation {

namespace {

std::string errnoText(const std::string& what, const fs::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

// One write may take only part of the bytes, so this goes on from where the last one stopped, and
// repeats a call that a signal interrupted. Empty input succeeds without a write.
Status writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::failure(std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A variable set to an empty text counts as unset. With HOME=/home/u and no XDG_CACHE_HOME,
// ".cache" gives /home/u/.cache; without HOME the base is /tmp.
fs::path envOrHome(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  if (value && *value) return fs::path(value);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / homeRelative;
}

struct Directories {
  std::mutex mutex;
  std::optional<fs::path> caches;
};

Directories& directories() {
  static Directories d;
  return d;
}

std::atomic<bool> forceSidecar{false};
std::atomic<bool> ignoreBirthTime{false};

// Mark names must begin with "user.". sidecarFor() takes any name, but sidecarsOf() and
// removeOrphanedMarks() find only files with this infix, so others would not move or vanish with
// their owner.
constexpr std::string_view kSidecarInfix = ".user.";

// Example: the mark "user.seen" on "a.txt" is the file ".a.txt.user.seen" in the same folder.
fs::path sidecarFor(const fs::path& path, const std::string& name) {
  return path.parent_path() / ("." + path.filename().string() + "." + name);
}

// The sidecar marks of `path`: hidden files "."<name>".user.…" beside it.
std::vector<fs::path> sidecarsOf(const fs::path& path) {
  std::vector<fs::path> found;
  const std::string prefix = "." + path.filename().string() + std::string(kSidecarInfix);
  std::error_code ec;
  // A bare file name has an empty parent, which cannot be listed, so the current folder is named
  // instead.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) found.push_back(it->path());
  }
  return found;
}

// EPERM counts as unsupported too, so that the caller falls back to a sidecar where the system
// refuses user attributes on this kind of file.
bool unsupportedXattr(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM; }

}  // namespace

namespace detail {

// Fills a temporary beside the target, flushes it and renames it over the target, so a reader sees
// the old content or the whole new one. The flush must come before the rename, or a crash could
// leave the name pointing at data that never reached the disk. The temporary has to be in the same
// folder, since a rename does not cross file systems.
Status writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode,
                           std::optional<std::size_t> failAfterBytes, bool syncFolder) {
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep writers apart, as in ".a.txt.tmp.412.0".
  // removeLeftoverTemporaries() reads the id back out of this name, so the two must change
  // together.
  const fs::path temp = path.parent_path() /
                        ("." + path.filename().string() + ".tmp." + std::to_string(::getpid()) +
                         "." + std::to_string(counter++));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Status::failure(errnoText("cannot create", temp, errno));
  // Callers build the message before the call, so errno is read before close and unlink can change
  // it.
  auto fail = [&](const std::string& message) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Status::failure(message);
  };
  // The mode given to open is cut by the umask; this sets it exactly.
  if (::fchmod(fd, mode) != 0) return fail(errnoText("cannot set mode of", temp, errno));
  // Stops after the given number of bytes and reports a full disk. It fails even when that number
  // covers all the bytes, so the target is never replaced on this path.
  if (failAfterBytes) {
    (void)writeAll(fd, bytes.substr(0, std::min(*failAfterBytes, bytes.size())));
    return fail(errnoText("cannot write", temp, ENOSPC));
  }
  if (auto written = writeAll(fd, bytes); !written) {
    return fail("cannot write " + temp.string() + ": " + written.error().message);
  }
  if (::fsync(fd) != 0) return fail(errnoText("cannot flush", temp, errno));
  // Does not use fail(), because a descriptor must not be closed a second time, even when its
  // close reported an error.
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return Status::failure(errnoText("cannot close", temp, errno));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return Status::failure(errnoText("cannot replace", path, err));
  }
  if (!syncFolder) return {};
  // Make the rename itself durable.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // The new content is already in place here, so a folder that cannot be opened or flushed is not
  // reported as a failure.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

void removeLeftoverTemporaries(const fs::path& path) {
  const std::string prefix = "." + path.filename().string() + ".tmp.";
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // ".<name>.tmp.<pid>.<n>": only a process that is gone can no longer be writing it.
    const std::string rest = name.substr(prefix.size());
    // For ".a.txt.tmp.412.0" the rest is "412.0" and the digits before the dot are the process id.
    // Names without a full positive number there are left alone.
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos) continue;
    long pid = 0;
    const auto [last, error] = std::from_chars(rest.data(), rest.data() + dot, pid);
    if (error != std::errc() || last != rest.data() + dot || pid <= 0) continue;
    // Signal 0 only asks whether the process exists. Success, or an error other than ESRCH such as
    // EPERM for another user's process, means the writer may still be alive, so its file stays.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code statError;
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    ::unlink(it->path().c_str());
  }
}

// Only takes permission bits away: keep 0600 turns 0644 into 0600 and leaves 0400 as it is. A link
// is not followed, O_NONBLOCK avoids waiting on a pipe, and a file that cannot be opened is
// silently left unchanged.
void narrowPermissions(const fs::path& path, unsigned keep) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    const unsigned mode = info.st_mode & 07777;
    if ((mode & keep) != mode) ::fchmod(fd, mode & keep);
  }
  ::close(fd);
}

// Gives the mode for a replacement that is no wider than the file already there: asking for 0644
// over a 0600 file gives 0600. Where there is no regular file, the wanted mode is returned
// unchanged.
unsigned narrowedMode(const fs::path& path, unsigned mode) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return mode;
  return mode & info.st_mode;
}

// Changes bytes inside the existing file, which keeps its inode, size and mode. The bytes at the
// offset are first read back and must equal what the caller expects.
Status overwriteInPlace(const fs::path& path, std::uint64_t offset, std::string_view expected,
                        std::string_view replacement) {
  if (expected.size() != replacement.size()) return Status::failure("an overwrite in place keeps the length");
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::failure(errnoText("cannot open", path, errno));
  auto fail = [&](const std::string& message) {
    ::close(fd);
    return Status::failure(message);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return fail("not a plain file: " + path.string());
  // Only over what the caller read there: a file changed meanwhile is left alone.
  std::string there(expected.size(), '\0');
  std::size_t read = 0;
  while (read < there.size()) {
    const ssize_t n = ::pread(fd, there.data() + read, there.size() - read, static_cast<off_t>(offset + read));
    if (n < 0 && errno == EINTR) continue;
    // Reaching the end of the file early returns 0 and sets no errno, so EIO stands in for it.
    if (n <= 0) return fail(errnoText("cannot read", path, n < 0 ? errno : EIO));
    read += static_cast<std::size_t>(n);
  }
  if (there != expected) return fail("changed meanwhile: " + path.string());
  std::size_t done = 0;
  while (done < replacement.size()) {
    const ssize_t n =
        ::pwrite(fd, replacement.data() + done, replacement.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(errnoText("cannot write", path, n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errnoText("cannot flush", path, errno));
  if (::close(fd) != 0) return Status::failure(errnoText("cannot close", path, errno));
  return {};
}

// Renames the file to the first free name: path plus suffix, then the same with ".2", ".3" and so
// on. The name must be free because rename would silently replace a file there; the link test
// catches dangling links, for which exists() is false.
Result<fs::path> moveAside(const fs::path& path, const std::string& suffix) {
  std::error_code ec;
  fs::path target = path.string() + suffix;
  for (int n = 2; fs::exists(target, ec) || fs::is_symlink(target, ec); ++n) {
    target = path.string() + suffix + "." + std::to_string(n);
  }
  if (::rename(path.c_str(), target.c_str()) != 0) return Error{errnoText("cannot rename", path, errno)};
  return target;
}

}  // namespace detail

fs::path Files::dataDirectory() {
  return envOrHome("XDG_DATA_HOME", ".local/share") / UserDefaults::applicationFolderName();
}

fs::path Files::cachesDirectory() {
  auto& d = directories();
  std::lock_guard lock(d.mutex);
  // The folder is fixed at the first call, so later changes of the environment have no effect
  // until the reset below. dataDirectory() reads the environment each time.
  if (!d.caches) d.caches = envOrHome("XDG_CACHE_HOME", ".cache") / UserDefaults::applicationFolderName();
  return *d.caches;
}

fs::path Files::documentsDirectory() { return dataDirectory() / "Documents"; }

void Files::resetDirectoriesForTesting() {
  auto& d = directories();
  std::lock_guard lock(d.mutex);
  d.caches.reset();
}

Status Files::createDirectory(const fs::path& path, unsigned mode) {
  if (path.empty()) return Status::failure("empty folder path");
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  // Parents are made first. The root is its own parent, and comparing the two ends the recursion
  // there.
  if (!path.parent_path().empty() && path.parent_path() != path) {
    if (auto parent = createDirectory(path.parent_path(), mode); !parent) return parent;
  }
  // EEXIST is accepted because another process may have made the folder since the test above. The
  // check that follows tells whether it really is a folder.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    return Status::failure(errnoText("cannot create folder", path, errno));
  }
  if (!fs::is_directory(path, ec)) return Status::failure(path.string() + " is not a folder");
  return {};
}

Result<std::vector<std::string>> Files::contentsOfDirectory(const fs::path& path) {
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(path, ec);
  if (ec) return Error{"cannot list " + path.string() + ": " + ec.message()};
  for (const auto& entry : it) names.push_back(entry.path().filename().string());
  // The system lists entries in no fixed order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> Files::findRelativePath(const fs::path& root, const fs::path& relativePath) {
  std::error_code ec;
  // Joining a root with an absolute path would drop the root, so absolute paths are refused.
  if (relativePath.empty() || relativePath.is_absolute()) return std::nullopt;
  if (fs::exists(root / relativePath, ec)) return root / relativePath;
  std::vector<fs::path> folders;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Linked folders are not collected, so the search stays inside the tree and cannot run in a
    // circle.
    if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
  }
  // Sorting decides which folder wins when several hold the path: with "a/x.txt" and "b/x.txt"
  // under the root, "x.txt" finds the one in "a".
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    if (fs::exists(folder / relativePath, ec)) return folder / relativePath;
  }
  return std::nullopt;
}

bool Files::exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

Result<FileAttributes> Files::attributes(const fs::path& path) {
  struct statx sx {};
  // Without flags statx follows a link, so the attributes are those of its target.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return Error{errnoText("cannot read attributes of", path, errno)};
  }
  auto toDate = [](const struct statx_timestamp& t) {
    return Date::fromTimeIntervalSince1970(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
  };
  FileAttributes a;
  a.modificationDate = toDate(sx.stx_mtime);
  // Not every file system records a birth time. The mask tells whether the field was filled in; if
  // not, creationDate stays unset.
  if ((sx.stx_mask & STATX_BTIME) && !ignoreBirthTime) a.creationDate = toDate(sx.stx_btime);
  a.size = sx.stx_size;
  a.isDirectory = S_ISDIR(sx.stx_mode);
  return a;
}

// Empties an existing file in place, so unlike writeAtomically() a reader can see it empty or half
// written. The mode passed to open only counts for a new file; the fchmod sets it for an existing
// one as well.
Status Files::createFile(const fs::path& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Status::failure(errnoText("cannot create", path, errno));
  ::fchmod(fd, mode);
  auto written = writeAll(fd, bytes);
  ::close(fd);
  if (!written) return Status::failure("cannot write " + path.string() + ": " + written.error().message);
  return {};
}

Status Files::writeAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
  return detail::writeFileAtomically(path, bytes, mode);
}

Result<std::uint64_t> Files::append(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return Error{errnoText("cannot open", path, errno)};
  auto written = writeAll(fd, bytes);
  // The result is the file's size after the append, so the new bytes start at that value minus
  // their length, provided nothing else appends meanwhile.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const int synced = ::fdatasync(fd);
  ::close(fd);
  if (!written) return Error{"cannot append to " + path.string() + ": " + written.error().message};
  if (end < 0 || synced != 0) return Error{errnoText("cannot flush", path, errno)};
  return static_cast<std::uint64_t>(end);
}

Result<std::string> Files::read(const fs::path& path, std::size_t maximumBytes) {
  // Never waits on the open (a pipe put in a file's place) and reads only a regular file: a
  // pipe or a device (a link to /dev/zero) would hold the reader for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Error{errnoText("cannot open", path, errno)};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close can overwrite errno.
    const int err = errno;
    ::close(fd);
    return Error{errnoText("cannot inspect", path, err)};
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error{"cannot read " + path.string() + ": not a regular file"};
  }
  const auto tooLarge = [&] {
    return Error{"cannot read " + path.string() + ": larger than " + std::to_string(maximumBytes) + " bytes"};
  };
  if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maximumBytes) {
    ::close(fd);
    return tooLarge();
  }
  // Read straight into the string, sized from the file: no bounce buffer, no regrowth copies.
  // The file may still change meanwhile, so read until the end whatever its size said, but
  // never past the bound.
  const std::size_t expected = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::string bytes;
  bytes.resize(expected + 1);  // one spare byte tells the end without a second read
  std::size_t used = 0;
  for (;;) {
    if (used > maximumBytes) {
      ::close(fd);
      return tooLarge();
    }
    // Grows to one byte past the limit at most, and that byte reveals a file that is too large.
    // With a limit of 100 and a file that reported 10 bytes, the buffer goes from 11 to 101; if
    // all 101 fill up, the test above returns the error.
    if (used == bytes.size()) bytes.resize(std::min(bytes.size() * 2 + 65536, maximumBytes + 1));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Error{errnoText("cannot read", path, err)};
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the unused part of the buffer, including the spare byte.
  bytes.resize(used);
  return bytes;
}

// The marks go only after the file itself is gone, so a failed removal leaves it with its marks. A
// sidecar that cannot be deleted does not turn the result into a failure.
Status Files::remove(const fs::path& path) {
  if (::remove(path.c_str()) != 0) return Status::failure(errnoText("cannot remove", path, errno));
  std::error_code ec;
  for (const auto& mark : sidecarsOf(path)) fs::remove(mark, ec);
  return {};
}

Status Files::removeTree(const fs::path& path) {
  std::error_code ec;
  // A path that does not exist is no error for remove_all, so this succeeds then, unlike remove().
  fs::remove_all(path, ec);
  if (ec) return Status::failure("cannot remove " + path.string() + ": " + ec.message());
  return {};
}

Status Files::move(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return Status::failure("cannot move " + from.string() + ": no such file");
  // The target is deleted first because rename cannot replace a folder that has content. If both
  // paths name the same file, that would delete the source, hence the equivalence test.
  if (fs::exists(to, ec) && !fs::equivalent(from, to, ec)) {
    fs::remove_all(to, ec);
    if (ec) return Status::failure("cannot replace " + to.string() + ": " + ec.message());
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Status::failure(errnoText("cannot move to", to, errno));
  }
  // Sidecar marks travel with their file, as extended attributes would.
  for (const auto& stale : sidecarsOf(to)) fs::remove(stale, ec);
  const std::string fromPrefix = "." + from.filename().string();
  for (const auto& mark : sidecarsOf(from)) {
    // Moving "a.txt" to "b.txt" cuts ".a.txt" off ".a.txt.user.seen" and puts ".b.txt" before the
    // remaining ".user.seen".
    const std::string rest = mark.filename().string().substr(fromPrefix.size());
    fs::rename(mark, to.parent_path() / ("." + to.filename().string() + rest), ec);
  }
  return {};
}

bool Files::hasExtendedAttribute(const fs::path& path, const std::string& name) {
  // A size of 0 asks only for the length of the value, so an attribute with an empty value also
  // counts as present.
  if (!forceSidecar && ::getxattr(path.c_str(), name.c_str(), nullptr, 0) >= 0) return true;
  std::error_code ec;
  // A sidecar counts only while its owner exists, so one left behind does not mark a missing file.
  return fs::exists(sidecarFor(path, name), ec) && fs::exists(path, ec);
}

Status Files::addExtendedAttribute(const fs::path& path, const std::string& name) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Status::failure("cannot mark " + path.string() + ": no such file");
  if (!forceSidecar) {
    if (::setxattr(path.c_str(), name.c_str(), "", 0, 0) == 0) return {};
    // Only a file system without such attributes leads to the sidecar; other errors, such as a
    // full disk, go back to the caller.
    if (!unsupportedXattr(errno)) return Status::failure(errnoText("cannot mark", path, errno));
  }
  return createFile(sidecarFor(path, name), "", 0600);
}

// Clears both places, since a mark may have been stored in either. A missing attribute or file
// counts as success, so the call can be repeated.
Status Files::removeExtendedAttribute(const fs::path& path, const std::string& name) {
  if (!forceSidecar && ::removexattr(path.c_str(), name.c_str()) != 0 && errno != ENODATA &&
      !unsupportedXattr(errno) && errno != ENOENT) {
    return Status::failure(errnoText("cannot unmark", path, errno));
  }
  std::error_code ec;
  fs::remove(sidecarFor(path, name), ec);
  return {};
}

// Looks at the attribute first and then at the sidecar. A mark without a value, as
// addExtendedAttribute() makes it, reads as an empty string, while no mark at all gives nothing.
std::optional<std::string> Files::extendedAttributeValue(const fs::path& path, const std::string& name) {
  if (!forceSidecar) {
    char buffer[256];
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
    if (n >= 0) return std::string(buffer, static_cast<std::size_t>(n));
  }
  std::error_code ec;
  const fs::path sidecar = sidecarFor(path, name);
  if (!fs::exists(sidecar, ec) || !fs::exists(path, ec)) return std::nullopt;
  auto bytes = read(sidecar);
  if (!bytes) return std::nullopt;
  return *bytes;
}

Status Files::setExtendedAttributeValue(const fs::path& path, const std::string& name, std::string_view value) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Status::failure("cannot mark " + path.string() + ": no such file");
  if (!forceSidecar) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0) return {};
    if (!unsupportedXattr(errno)) return Status::failure(errnoText("cannot mark", path, errno));
  }
  // Written through a temporary, so a reader finds the old value or the new one, not a part of it.
  return detail::writeFileAtomically(sidecarFor(path, name), value, 0600);
}

std::size_t Files::removeOrphanedMarks(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  std::vector<fs::path> orphans;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 2 || name[0] != '.') continue;
    // The last infix is used because the owner's name may contain one too: ".a.user.txt.user.seen"
    // belongs to "a.user.txt". A position of 1 or less would leave no owner name.
    const auto infix = name.rfind(kSidecarInfix);
    if (infix == std::string::npos || infix <= 1) continue;
    const fs::path owner = folder / name.substr(1, infix - 1);
    if (!fs::exists(owner, ec)) orphans.push_back(it->path());
  }
  // Deleted only after the walk, because it is not defined how a directory iterator reacts to
  // entries removed while it runs.
  for (const auto& orphan : orphans) {
    if (fs::remove(orphan, ec)) ++removed;
  }
  return removed;
}

void Files::setForceSidecarForTesting(bool force) { forceSidecar = force; }

void Files::setIgnoreBirthTimeForTesting(bool ignore) { ignoreBirthTime = ignore; }

}  // namespace foundation
