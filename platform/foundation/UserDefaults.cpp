/*
 * Holds each settings domain as one JSON object in memory and brings it to disk some time after a
 * change. A write alters the values under the store's mutex, marks them dirty and posts a delayed
 * task to the main run loop, which hands the disk work to the global queue; observers are told
 * once the mutex is free. Saves from the timer, an explicit call, the quit or a destructor all
 * meet in one save routine, which copies the values under the mutex and writes the copy without
 * it. When both of a store's locks are needed, saveMutex is taken before mutex. A registry of weak
 * pointers lets one instance find the others, and its own lock is released before a store is
 * locked. Typed reads convert whatever value is stored and never change it.
 */
#include "platform/foundation/UserDefaults.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Queues.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace fs = std::filesystem;

namespace foundation {

namespace {

constexpr const char* kDateTag = "$date";

// Process-wide state, kept in a function-local static so that it exists whenever first asked for,
// even during the start-up of other statics.
struct DirectoryOverride {
  std::mutex mutex;
  std::optional<fs::path> directory;
};

DirectoryOverride& directoryOverride() {
  static DirectoryOverride d;
  return d;
}

// The shape alone decides: an object with exactly one member, "$date", holding a number. A
// dictionary of that same shape therefore reads as a date, and {"$date": 5, "x": 1} stays a
// dictionary.
bool isTaggedDate(const Json& v) {
  return v.is_object() && v.size() == 1 && v.contains(kDateTag) && v[kDateTag].is_number();
}

std::string numberText(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  // Unsigned first: an unsigned value is an integer too, and above the signed range it would
  // print as a negative number.
  if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  const double d = v.get<double>();
  // Whole values below 1e15 print without fraction or exponent, so 3.0 gives "3"; the bound also
  // keeps the cast within long long. Others take the shortest text that reads back as the same
  // double: 0.5 gives "0.5" and 1e15 gives "1e+15".
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<long long>(d));
  }
  // The shortest form of a double needs at most 24 characters, so the conversion cannot run out of
  // room and its error code needs no check.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

fs::path fileFor(const std::string& domain) { return UserDefaults::settingsDirectory() / (domain + ".json"); }

struct Loaded {
  Json values = Json::object();
  // The unreadable file is still in place: it must not be overwritten.
  bool keepOut = false;
};

// Ends in one of three ways: the stored object; an empty one, when there is no file or the
// unreadable one was moved aside; or an empty one with keepOut set, when the file could not be
// moved. It does not fail towards the caller.
Loaded loadFile(const fs::path& file) {
  Loaded loaded;
  // Done before the existence check, because a first save that was cut short can leave a temporary
  // file without any settings file beside it.
  detail::removeLeftoverTemporaries(file);
  if (!Files::exists(file)) return loaded;
  std::string why;
  // Read at start on the main thread: a file in its place that is not a plain one, or one far
  // larger than settings grow, is refused without being read.
  if (auto bytes = Files::read(file, UserDefaults::kMaximumFileBytes); !bytes) {
    why = bytes.error().message;
  } else if (auto parsed = parseJson(*bytes); !parsed) {
    why = parsed.error().message;
  } else if (!parsed->is_object()) {
    why = "not a dictionary";
  } else {
    loaded.values = std::move(parsed).value();
    return loaded;
  }
  // Reached only with a reason in `why`, since a good file has already returned above.
  auto aside = detail::moveAside(file, ".corrupt");
  if (aside) {
    Log::error("UserDefaults: the settings file ", file.string(), " cannot be read (", why, "); moved aside to ",
               aside->string(), "; starting with empty settings");
  } else {
    Log::error("UserDefaults: the settings file ", file.string(), " cannot be read (", why,
               ") nor moved aside (", aside.error().message, "); settings are not saved in this run");
    // From here on save() turns every attempt down, which keeps the old file from being replaced
    // by the nearly empty settings of this run.
    loaded.keepOut = true;
  }
  return loaded;
}

struct ChangeObservers {
  std::mutex mutex;
  std::vector<UserDefaults::ChangeObserver> observers;
};

ChangeObservers& changeObservers() {
  static ChangeObservers observers;
  return observers;
}

// Called without the store's lock: an observer may read the settings.
void tellChanged(const std::string& domain, std::optional<std::string> key) {
  auto& registered = changeObservers();
  std::vector<UserDefaults::ChangeObserver> observers;
  {
    std::lock_guard lock(registered.mutex);
    if (registered.observers.empty()) return;
    // Copied so that observers run with the registration lock free: one that registers another
    // observer does not block, and the new one hears only of later changes.
    observers = registered.observers;
  }
  // The task owns copies of the list, the domain and the key, because on another thread it runs
  // after this call has returned.
  auto tell = [observers = std::move(observers), domain, key = std::move(key)] {
    for (const auto& observer : observers) observer(domain, key);
  };
  if (RunLoop::main().isMainThread()) {
    tell();
  } else {
    RunLoop::main().post(std::move(tell));
  }
}

}  // namespace

void UserDefaults::addChangeObserver(ChangeObserver observer) {
  if (!observer) return;
  auto& registered = changeObservers();
  std::lock_guard lock(registered.mutex);
  registered.observers.push_back(std::move(observer));
}

// The state shared by an instance and its background saves. It must be owned by a shared_ptr, as
// scheduleSave() asks for weak_from_this().
struct UserDefaults::Store : std::enable_shared_from_this<UserDefaults::Store> {
  // Set once by the constructor before the store is shared, hence read without the lock.
  std::string domain;
  mutable std::mutex mutex;
  fs::path file;
  Json values = Json::object();
  // Set only by load(); while it holds, changes live in memory and the file is left alone.
  bool keepOut = false;
  bool failWrites = false;
  // True from a change until a save has written exactly that state; a failed save leaves it true.
  bool dirty = false;
  // Counts writes only, so that save() can tell whether the values moved on while it was at the
  // disk.
  std::uint64_t version = 0;
  // Every change of `values`, reloads included; read without the lock.
  std::atomic<std::uint64_t> changes{0};
  std::uint64_t saves = 0;
  // The latest failed save, kept until a save succeeds or the file is loaded again; later writes
  // answer with it.
  std::optional<Error> lastError;
  std::atomic<bool> saveScheduled{false};
  // One save at a time; each takes the newest values when it starts.
  std::mutex saveMutex;
  std::condition_variable backgroundDone;
  // Saves handed to another thread and not yet finished. Guarded by `mutex`, with backgroundDone
  // signalled on each decrease.
  int backgroundSaves = 0;

  // Needs `mutex` held, except in the constructor, where no other thread knows the store yet. It
  // replaces the values outright, so callers save pending changes first.
  void load(const fs::path& path) {
    auto loaded = loadFile(path);
    file = path;
    values = std::move(loaded.values);
    changes.fetch_add(1, std::memory_order_release);
    keepOut = loaded.keepOut;
    dirty = false;
    lastError.reset();
  }

  // Needs `mutex` held. Success means that no obstacle is known, not that the latest change is
  // already on disk.
  Status refusal() const {
    if (keepOut) return Status::failure("the settings file " + file.string() + " cannot be read; settings are not saved");
    if (lastError) return Status(*lastError);
    return {};
  }

  // Called with `mutex` held after a change.
  Status changedLocked() {
    ++version;
    changes.fetch_add(1, std::memory_order_release);
    dirty = true;
    scheduleSave();
    // The change is already in memory whatever this answers: after a failed save, a write returns
    // that earlier error and still takes effect.
    return refusal();
  }

  void scheduleSave() {
    if (saveScheduled.exchange(true)) return;
    // Cleared when the delayed work runs (before the save takes its snapshot, so that a change
    // made meanwhile schedules the next save), or when a reset run loop drops it.
    struct Pending {
      std::weak_ptr<Store> store;
      bool ran = false;
      ~Pending() {
        if (ran) return;
        if (auto s = store.lock()) s->saveScheduled = false;
      }
    };
    auto pending = std::make_shared<Pending>(Pending{weak_from_this()});
    // The task holds only a weak pointer, so a waiting timer does not keep the store of a
    // destroyed instance alive; that instance's destructor has done the save itself.
    RunLoop::main().postAfter(kSaveDelay, [pending] {
      pending->ran = true;
      auto self = pending->store.lock();
      if (!self) return;
      self->saveScheduled = false;
      {
        std::lock_guard lock(self->mutex);
        // Counted before the work is queued, so that waitForBackgroundSave() also covers a save
        // still waiting for a worker.
        ++self->backgroundSaves;
      }
      // The strong pointer keeps the store alive until the save ends, even if the instance goes
      // away.
      GlobalQueue::shared().async([self] { self->saveInBackground(); });
    });
  }

  // A save counted in backgroundSaves (taken with the mutex held when it was started).
  void saveInBackground() {
    (void)save();
    // The count goes down after a failed save too; otherwise a waiting destructor would never
    // wake.
    std::lock_guard lock(mutex);
    --backgroundSaves;
    backgroundDone.notify_all();
  }

  // Takes both mutexes itself, so it must be called with neither held. Callers queue on saveMutex,
  // and one that waited for another's save usually finds nothing dirty and writes nothing.
  Status save() {
    std::lock_guard saving(saveMutex);
    Json snapshot;
    std::uint64_t snapshotVersion = 0;
    fs::path target;
    bool fail = false;
    {
      std::lock_guard lock(mutex);
      if (!dirty) return refusal();
      if (keepOut) return refusal();
      // A full copy, so that reads and writes go on while the disk is busy.
      snapshot = values;
      snapshotVersion = version;
      target = file;
      fail = failWrites;
    }
    Status result;
    // Asked at every save, so the folder need not exist when the instance is created; a failure
    // here is handled like a failed write.
    if (auto dir = Files::createDirectory(target.parent_path()); !dir) {
      result = dir;
    } else {
      const std::string bytes = compactJson(snapshot);
      // One fsync: the file's; the rename itself is not waited for.
      result = detail::writeFileAtomically(target, bytes, detail::narrowedMode(target, 0600),
                                           fail ? std::optional<std::size_t>(bytes.size() / 2) : std::nullopt,
                                           /*syncFolder=*/false);
    }
    {
      std::lock_guard lock(mutex);
      if (result) {
        ++saves;
        lastError.reset();
        // If the snapshot was version 5 and a write made it 6 meanwhile, the file holds 5 and the
        // store stays dirty for the next save.
        if (version == snapshotVersion && file == target) dirty = false;
      } else {
        // No retry is scheduled from here; the next change, synchronize() or the destructor tries
        // again.
        lastError = result.error();
      }
    }
    if (!result) {
      Log::error("UserDefaults: cannot save the settings to ", target.string(), ": ", result.error().message,
                 "; the changes are kept and saved at the next attempt");
      reportFailure(domain, result.error());
    }
    return result;
  }

  static void reportFailure(const std::string& domain, const Error& error);
};

namespace {

// Stores are held weakly, so being listed does not prolong their life; expired entries are dropped
// the next time the list is walked.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<UserDefaults::Store>> stores;
  std::function<void(const std::string&, const Error&)> failureHandler;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

// save() still holds saveMutex here, so the handler is posted instead of called: a handler that
// called synchronize() from within the save would block on that mutex.
void UserDefaults::Store::reportFailure(const std::string& domain, const Error& error) {
  std::function<void(const std::string&, const Error&)> handler;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    handler = r.failureHandler;
  }
  if (handler) RunLoop::main().post([handler, domain, error] { handler(domain, error); });
}

void UserDefaults::setSaveFailureHandler(std::function<void(const std::string&, const Error&)> handler) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.failureHandler = std::move(handler);
}

namespace {

// Returns strong pointers so that callers can lock and save each store after the registry lock is
// released, without one vanishing midway.
std::vector<std::shared_ptr<UserDefaults::Store>> liveStores() {
  std::vector<std::shared_ptr<UserDefaults::Store>> live;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.stores, [&](const std::weak_ptr<UserDefaults::Store>& weak) {
    auto store = weak.lock();
    if (!store) return true;
    live.push_back(std::move(store));
    return false;
  });
  return live;
}

// Another instance's unsaved changes to `file` reach it before `file` is read.
void saveOthersWriting(const fs::path& file, const UserDefaults::Store* except) {
  for (const auto& store : liveStores()) {
    if (store.get() == except) continue;
    bool same;
    {
      // Held only for the check, because save() locks the same non-recursive mutex.
      std::lock_guard lock(store->mutex);
      same = store->file == file && store->dirty;
    }
    if (same) (void)store->save();
  }
}

}  // namespace

const char* UserDefaults::applicationFolderName() { return "merchant-companion"; }

fs::path UserDefaults::settingsDirectory() {
  {
    auto& o = directoryOverride();
    std::lock_guard lock(o.mutex);
    if (o.directory) return *o.directory;
  }
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("MC_SETTINGS_DIR"); dir && *dir) return fs::path(dir);
  return Files::dataDirectory();
}

// Affects instances created from now on; existing ones keep their path, and the standard one looks
// again only in resetStandardForTesting(). Passing nothing brings back the environment variable or
// the data directory.
void UserDefaults::setSettingsDirectory(std::optional<fs::path> directory) {
  auto& o = directoryOverride();
  std::lock_guard lock(o.mutex);
  o.directory = std::move(directory);
}

UserDefaults& UserDefaults::standard() {
  // The constructor uses the registry, so that static is complete before this one and is destroyed
  // after it; the save in the destructor can still report a failure.
  static UserDefaults defaults(Bundle::main().bundleIdentifier());
  return defaults;
}

void UserDefaults::resetStandardForTesting() {
  auto& d = standard();
  (void)d.synchronize();
  // Worked out anew, so a directory set since the first use takes effect. The instance itself
  // stays, and references from standard() remain valid.
  const fs::path file = fileFor(d.store_->domain);
  saveOthersWriting(file, d.store_.get());
  {
    std::lock_guard lock(d.store_->mutex);
    d.store_->load(file);
    d.store_->failWrites = false;
  }
  tellChanged(d.store_->domain, std::nullopt);
}

// The domain is copied, not moved, because the order in which the two arguments are evaluated is
// unspecified.
UserDefaults::UserDefaults(std::string domain) : UserDefaults(domain, fileFor(domain)) {}

UserDefaults::UserDefaults(std::string domain, fs::path file) : store_(std::make_shared<Store>()) {
  store_->domain = std::move(domain);
  saveOthersWriting(file, nullptr);
  store_->load(file);
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Listed only once loaded, so no other thread meets a half-filled store.
  r.stores.push_back(store_);
}

UserDefaults::~UserDefaults() {
  // Lets a running save finish first; the save after it then picks up what changed since. A
  // failure there is logged and reported, as a destructor has nobody to answer.
  waitForBackgroundSave();
  (void)store_->save();
}

const std::string& UserDefaults::domain() const { return store_->domain; }

fs::path UserDefaults::filePath() const {
  std::lock_guard lock(store_->mutex);
  return store_->file;
}

void UserDefaults::reload() {
  (void)synchronize();
  {
    std::lock_guard lock(store_->mutex);
    const fs::path file = store_->file;
    const bool failWrites = store_->failWrites;
    store_->load(file);
    store_->failWrites = failWrites;
  }
  tellChanged(store_->domain, std::nullopt);
}

Status UserDefaults::synchronize() { return store_->save(); }

void UserDefaults::synchronizeAll() {
  // A store whose background save is under way makes this wait on its saveMutex; if that save has
  // not begun, this one does the writing and the later one finds nothing to do.
  for (const auto& store : liveStores()) (void)store->save();
}

void UserDefaults::startSavingAll() {
  std::vector<std::shared_ptr<Store>> pending;
  for (auto& store : liveStores()) {
    std::lock_guard lock(store->mutex);
    if (!store->dirty || store->keepOut) continue;
    // Raised here and not on the new thread, so that a destructor running before the thread starts
    // still waits.
    ++store->backgroundSaves;
    // The lock guard refers to a mutex inside the store, which `pending` now keeps alive past the
    // unlock.
    pending.push_back(std::move(store));
  }
  if (pending.empty()) return;
  const auto saveAll = [](const std::vector<std::shared_ptr<Store>>& stores) {
    for (const auto& store : stores) store->saveInBackground();
  };
  try {
    // Not the global queue: starting its pool for one save would cost the quit more than it saves.
    std::thread([pending, saveAll] { saveAll(pending); }).detach();
  } catch (const std::system_error&) {
    // No thread could be started, so the saves run here. They must run, since the counts raised
    // above are lowered only by saveInBackground().
    saveAll(pending);
  }
}

bool UserDefaults::hasPendingChanges() const {
  std::lock_guard lock(store_->mutex);
  return store_->dirty;
}

// Waits only for saves already handed over; a change whose delay is still running does not hold it
// up.
void UserDefaults::waitForBackgroundSave() {
  std::unique_lock lock(store_->mutex);
  store_->backgroundDone.wait(lock, [this] { return store_->backgroundSaves == 0; });
}

// The count rises after the values have changed. Code caching a derived value should read the
// count first: a change in between then causes one needless refresh, not a stale result.
std::uint64_t UserDefaults::changeCount() const { return store_->changes.load(std::memory_order_acquire); }

std::uint64_t UserDefaults::saveCountForTesting() const {
  std::lock_guard lock(store_->mutex);
  return store_->saves;
}

// Returns a copy, so the result stays valid whatever is written later. A stored "AppleLanguages"
// wins over the system's list.
std::optional<Json> UserDefaults::object(const std::string& key) const {
  {
    std::lock_guard lock(store_->mutex);
    auto it = store_->values.find(key);
    if (it != store_->values.end()) return *it;
  }
  if (key == "AppleLanguages") return Json(Locale::preferredLanguages());
  return std::nullopt;
}
std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number() || v->is_boolean()) return numberText(*v);
  return std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return NumberFormatter::parseDecimal(v->get<std::string>(), Locale::current());
  return std::nullopt;
}

long long UserDefaults::integer(const std::string& key) const {
  auto v = object(key);
  if (v && v->is_number_unsigned()) {
    // Above the signed range the whole number saturates; it never wraps to a negative one.
    const auto u = v->get<unsigned long long>();
    return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
  // would come back as 9007199254740992.
  if (v && v->is_number_integer()) return v->get<long long>();
  auto n = number(key);
  if (!n || !std::isfinite(*n)) return 0;
  // As a double the largest long long rounds up to 2^63, so >= catches the first value that the
  // cast below could not hold. Values inside the range lose their fraction towards zero: 2.9 gives
  // 2 and -2.9 gives -2.
  if (*n >= static_cast<double>(std::numeric_limits<long long>::max())) return std::numeric_limits<long long>::max();
  if (*n <= static_cast<double>(std::numeric_limits<long long>::min())) return std::numeric_limits<long long>::min();
  return static_cast<long long>(*n);
}

double UserDefaults::doubleValue(const std::string& key) const { return number(key).value_or(0.0); }

bool UserDefaults::boolean(const std::string& key) const {
  auto v = object(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const auto s = v->get<std::string>();
    return Text::boolValue(s) || s == "YES" || s == "yes";
  }
  return false;
}

std::optional<Date> UserDefaults::date(const std::string& key) const {
  auto v = object(key);
  if (!v || !isTaggedDate(*v)) return std::nullopt;
  return Date((*v)[kDateTag].get<double>());
}

std::optional<Json> UserDefaults::dictionary(const std::string& key) const {
  auto v = object(key);
  // A stored date is an object too, and is left to date().
  if (!v || !v->is_object() || isTaggedDate(*v)) return std::nullopt;
  return v;
}

std::optional<Json> UserDefaults::array(const std::string& key) const {
  auto v = object(key);
  if (!v || !v->is_array()) return std::nullopt;
  return v;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
  auto v = array(key);
  if (!v) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : *v) {
    // One element of another kind rejects the whole list, while an empty array gives an empty list
    // and not nothing.
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

Json UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(store_->mutex);
  return store_->values;
}

Status UserDefaults::setObject(const std::string& key, const std::optional<Json>& value) {
  Status status;
  {
    std::lock_guard lock(store_->mutex);
    auto& values = store_->values;
    if (!value || value->is_null()) {
      auto it = values.find(key);
      // Removing an absent key is no change: nothing is scheduled and no observer runs, but a
      // standing save error is still answered.
      if (it == values.end()) return store_->refusal();
      values.erase(it);
    } else {
      auto it = values.find(key);
      // The same value again writes nothing.
      if (it != values.end() && *it == *value) return store_->refusal();
      values[key] = *value;
    }
    status = store_->changedLocked();
  }
  tellChanged(store_->domain, key);
  return status;
}

Status UserDefaults::setString(const std::string& key, const std::string& value) { return setObject(key, Json(value)); }
Status UserDefaults::setInteger(const std::string& key, long long value) { return setObject(key, Json(value)); }
Status UserDefaults::setDouble(const std::string& key, double value) { return setObject(key, Json(value)); }
Status UserDefaults::setBool(const std::string& key, bool value) { return setObject(key, Json(value)); }
Status UserDefaults::setDate(const std::string& key, Date value) {
  return setObject(key, Json{{kDateTag, value.timeIntervalSinceReferenceDate()}});
}
Status UserDefaults::removeObject(const std::string& key) { return setObject(key, std::nullopt); }

Status UserDefaults::removeAll() {
  Status status;
  {
    std::lock_guard lock(store_->mutex);
    // An empty domain with nothing unsaved is left as it is; one that is empty but still dirty
    // counts as changed again.
    if (store_->values.empty() && !store_->dirty) return store_->refusal();
    store_->values = Json::object();
    status = store_->changedLocked();
  }
  tellChanged(store_->domain, std::nullopt);
  return status;
}

void UserDefaults::setFailWritesForTesting(bool fail) {
  std::lock_guard lock(store_->mutex);
  // Read when a save takes its snapshot, so one already past that point is not affected.
  store_->failWrites = fail;
}

}  // namespace foundation
