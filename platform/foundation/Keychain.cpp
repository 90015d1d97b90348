#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/AtomicWrite.h"

namespace fs = std::filesystem;

namespace foundation {

namespace {

fs::path fileFor(const std::string& service) {
  return UserDefaults::settingsDirectory() / "secrets" / (service + ".json");
}

// Never logs contents: only that the file could not be used.
Json loadSecrets(const fs::path& file) {
  if (!Files::exists(file)) return Json::object();
  ::chmod(file.c_str(), 0600);
  auto bytes = Files::read(file);
  if (!bytes) {
    Log::warning("Keychain: cannot read the secret store");
    return Json::object();
  }
  auto parsed = parseJson(*bytes);
  if (!parsed || !parsed->is_object()) {
    Log::warning("Keychain: the secret store is unreadable; starting empty");
    return Json::object();
  }
  return std::move(parsed).value();
}

}  // namespace

Keychain& Keychain::standard() {
  static Keychain keychain(Bundle::main().bundleIdentifier());
  return keychain;
}

void Keychain::resetStandardForTesting() {
  auto& k = standard();
  std::lock_guard lock(k.mutex_);
  k.file_ = fileFor(k.service_);
  k.items_ = loadSecrets(k.file_);
  k.failWrites_ = false;
}

Keychain::Keychain(std::string service) : Keychain(service, fileFor(service)) {}

Keychain::Keychain(std::string service, fs::path file) : service_(std::move(service)), file_(std::move(file)) {
  items_ = loadSecrets(file_);
}

Status Keychain::write(const Json& contents) {
  if (failWrites_) {
    Log::error("Keychain: write refused");
    return Status::failure("the secret store refused the write");
  }
  const fs::path folder = file_.parent_path();
  if (auto dir = Files::createDirectory(folder, 0700); !dir) {
    Log::error("Keychain: cannot create the secret store folder");
    return dir;
  }
  ::chmod(folder.c_str(), 0700);
  auto written = detail::writeFileAtomically(file_, compactJson(contents), 0600);
  if (!written) Log::error("Keychain: write failed: ", written.error().message);
  return written;
}

Status Keychain::set(const std::string& key, const Secret& value) {
  std::lock_guard lock(mutex_);
  Json next = items_;
  next[key] = value.reveal();
  auto written = write(next);
  if (written) items_ = std::move(next);
  return written;
}

std::optional<Secret> Keychain::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end() || !it->is_string()) return std::nullopt;
  return Secret(it->get<std::string>());
}

Status Keychain::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (!items_.contains(key)) return {};
  Json next = items_;
  next.erase(key);
  auto written = write(next);
  if (written) items_ = std::move(next);
  return written;
}

Status Keychain::removeAll() {
  std::lock_guard lock(mutex_);
  auto written = write(Json::object());
  if (written) items_ = Json::object();
  return written;
}

void Keychain::setFailWrites(bool fail) {
  std::lock_guard lock(mutex_);
  failWrites_ = fail;
}

}  // namespace foundation
