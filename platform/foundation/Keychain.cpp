/*
 * Keeps a service's secrets as one JSON object, held in memory and mirrored in a file. The file is
 * loaded at construction; lookups then use memory only. A change is made on a copy, the whole copy
 * is written out, and it replaces the items in memory only once the write succeeded. The public
 * operations on the store take the same mutex, and write() relies on its caller holding it.
 */
#include "platform/foundation/Keychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace fs = std::filesystem;

namespace foundation {

namespace {

// A service "demo" maps to secrets/demo.json below the settings directory.
fs::path fileFor(const std::string& service) {
  return UserDefaults::settingsDirectory() / "secrets" / (service + ".json");
}

// Tightens what is already there: group and other lose their access to the folder and the
// store; what the user took away from themselves is not given back.
void tightenPermissions(const fs::path& file) {
  detail::narrowPermissions(file.parent_path(), 0700);
  detail::narrowPermissions(file, 0600);
}

struct LoadedSecrets {
  Json items = Json::object();
  bool keepOut = false;  // unreadable and still in place: never overwritten
};

// Never logs contents: only that the file could not be used, and where it went.
LoadedSecrets loadSecrets(const fs::path& file) {
  LoadedSecrets loaded;
  tightenPermissions(file);
  detail::removeLeftoverTemporaries(file);
  // A missing file is the normal first start: an empty store that may be written.
  if (!Files::exists(file)) return loaded;
  std::string why;
  if (auto bytes = Files::read(file, Keychain::kMaximumFileBytes); !bytes) {
    // The reason is kept for the log line below, since this case and a damaged file are handled
    // alike.
    why = "cannot be read (not a regular file, too large or unreadable)";
  } else if (auto parsed = parseJson(*bytes); !parsed || !parsed->is_object()) {
    why = "is damaged";
  } else {
    loaded.items = std::move(parsed).value();
    return loaded;
  }
  if (auto aside = detail::moveAside(file, ".corrupt")) {
    Log::error("Keychain: the secret store ", file.string(), " ", why, "; moved aside to ", aside->string(),
               "; starting with an empty secret store");
  } else {
    Log::error("Keychain: the secret store ", file.string(), " ", why,
               " and cannot be moved aside; secrets are not saved in this run");
    // Makes write() refuse from now on, so the empty items in memory cannot replace a file that
    // may still hold secrets.
    loaded.keepOut = true;
  }
  return loaded;
}

}  // namespace

Keychain& Keychain::standard() {
  static Keychain keychain(Bundle::main().bundleIdentifier());
  return keychain;
}

void Keychain::resetStandardForTesting() {
  // The object behind standard() is reloaded in place, so references handed out earlier stay
  // valid. The path is worked out again in case the settings directory has changed.
  auto& k = standard();
  std::lock_guard lock(k.mutex_);
  k.file_ = fileFor(k.service_);
  auto loaded = loadSecrets(k.file_);
  k.items_ = std::move(loaded.items);
  k.keepOut_ = loaded.keepOut;
  k.failWrites_ = false;
  k.writesLeft_.reset();
}

// The name is copied, not moved, because the order in which the two arguments are evaluated is
// unspecified and fileFor() still needs it.
Keychain::Keychain(std::string service) : Keychain(service, fileFor(service)) {}

Keychain::Keychain(std::string service, fs::path file) : service_(std::move(service)), file_(std::move(file)) {
  auto loaded = loadSecrets(file_);
  items_ = std::move(loaded.items);
  keepOut_ = loaded.keepOut;
}

// Replaces the whole file with `contents` and leaves items_ alone; callers hold mutex_ and update
// items_ themselves on success.
Status Keychain::write(const Json& contents) {
  // With writesLeft_ at 1, this call passes and leaves 0, and the next one is refused. An empty
  // writesLeft_ means no limit.
  const bool pastLimit = writesLeft_ && *writesLeft_ <= 0;
  if (writesLeft_ && !pastLimit) --*writesLeft_;
  if (failWrites_ || pastLimit) {
    Log::error("Keychain: write refused");
    return Status::failure("the secret store refused the write");
  }
  if (keepOut_) return Status::failure("the secret store cannot be read; secrets are not saved");
  const fs::path folder = file_.parent_path();
  if (auto dir = Files::createDirectory(folder, 0700); !dir) {
    Log::error("Keychain: cannot create the secret store folder");
    return dir;
  }
  // createDirectory() gives its mode to new folders only, so an existing one is narrowed here.
  detail::narrowPermissions(folder, 0700);
  auto written = detail::writeFileAtomically(file_, compactJson(contents), detail::narrowedMode(file_, 0600));
  if (!written) Log::error("Keychain: write failed: ", written.error().message);
  return written;
}

Status Keychain::set(const std::string& key, const Secret& value) {
  std::lock_guard lock(mutex_);
  // Working on a copy means a failed write leaves the old value visible to get().
  Json next = items_;
  next[key] = value.reveal();
  auto written = write(next);
  if (written) items_ = std::move(next);
  return written;
}

std::optional<Secret> Keychain::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  // An entry that is not a string reads as absent, because get<std::string>() would throw on it;
  // it stays in the store and is written back with the rest.
  if (it == items_.end() || !it->is_string()) return std::nullopt;
  return Secret(it->get<std::string>());
}

Status Keychain::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing an absent key succeeds without a write, even while writes are being refused.
  if (!items_.contains(key)) return {};
  Json next = items_;
  next.erase(key);
  auto written = write(next);
  if (written) items_ = std::move(next);
  return written;
}

Status Keychain::removeKeys(const std::vector<std::string>& keys) {
  std::lock_guard lock(mutex_);
  Json next = items_;
  for (const auto& key : keys) next.erase(key);
  // Erasing absent or repeated names changes nothing, so equal sizes mean there is nothing to
  // save. With items a and b, the keys a, x, a leave one item and cause a single write.
  if (next.size() == items_.size()) return {};
  auto written = write(next);
  if (written) items_ = std::move(next);
  return written;
}

Status Keychain::removeAll() {
  std::lock_guard lock(mutex_);
  // Writes an empty object even when no items are held; the file itself stays.
  auto written = write(Json::object());
  if (written) items_ = Json::object();
  return written;
}

void Keychain::setFailWrites(bool fail) {
  std::lock_guard lock(mutex_);
  failWrites_ = fail;
}

void Keychain::setFailWritesAfter(std::optional<int> writes) {
  std::lock_guard lock(mutex_);
  // Zero refuses the very next write, and nullopt lifts the limit.
  writesLeft_ = writes;
}

}  // namespace foundation
