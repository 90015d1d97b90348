#include "platform/foundation/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/foundation/Bundle.h"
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

struct DirectoryOverride {
  std::mutex mutex;
  std::optional<fs::path> directory;
};

DirectoryOverride& directoryOverride() {
  static DirectoryOverride d;
  return d;
}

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
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<long long>(d));
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

fs::path fileFor(const std::string& domain) { return UserDefaults::settingsDirectory() / (domain + ".json"); }

Json loadFile(const fs::path& file) {
  if (!Files::exists(file)) return Json::object();
  auto bytes = Files::read(file);
  if (!bytes) {
    Log::warning("UserDefaults: ", bytes.error().message);
    return Json::object();
  }
  auto parsed = parseJson(*bytes);
  if (!parsed || !parsed->is_object()) {
    Log::warning("UserDefaults: ignoring unreadable file ", file.string());
    return Json::object();
  }
  return std::move(parsed).value();
}

}  // namespace

const char* UserDefaults::applicationFolderName() { return "merchant-companion"; }

fs::path UserDefaults::settingsDirectory() {
  {
    auto& o = directoryOverride();
    std::lock_guard lock(o.mutex);
    if (o.directory) return *o.directory;
  }
  if (const char* dir = std::getenv("MC_SETTINGS_DIR"); dir && *dir) return fs::path(dir);
  return Files::dataDirectory();
}

void UserDefaults::setSettingsDirectory(std::optional<fs::path> directory) {
  auto& o = directoryOverride();
  std::lock_guard lock(o.mutex);
  o.directory = std::move(directory);
}

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(Bundle::main().bundleIdentifier());
  return defaults;
}

void UserDefaults::resetStandardForTesting() {
  auto& d = standard();
  std::lock_guard lock(d.mutex_);
  d.file_ = fileFor(d.domain_);
  d.values_ = loadFile(d.file_);
  d.failWrites_ = false;
}

UserDefaults::UserDefaults(std::string domain) : UserDefaults(domain, fileFor(domain)) {}

UserDefaults::UserDefaults(std::string domain, fs::path file)
    : domain_(std::move(domain)), file_(std::move(file)) {
  values_ = loadFile(file_);
}

void UserDefaults::reload() {
  std::lock_guard lock(mutex_);
  values_ = loadFile(file_);
}

std::optional<Json> UserDefaults::object(const std::string& key) const {
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) return *it;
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
  if (v && v->is_number_integer()) return v->get<long long>();
  auto n = number(key);
  if (!n || !std::isfinite(*n)) return 0;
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
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

Json UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

Status UserDefaults::writeLocked(const Json& contents) {
  Status result;
  if (auto dir = Files::createDirectory(file_.parent_path()); !dir) {
    result = dir;
  } else {
    const std::string bytes = compactJson(contents);
    result = detail::writeFileAtomically(
        file_, bytes, 0600, failWrites_ ? std::optional<std::size_t>(bytes.size() / 2) : std::nullopt);
  }
  if (!result) Log::error("UserDefaults: write failed: ", result.error().message);
  return result;
}

Status UserDefaults::setObject(const std::string& key, const std::optional<Json>& value) {
  std::lock_guard lock(mutex_);
  Json next = values_;
  if (!value || value->is_null()) {
    if (!next.contains(key)) return {};
    next.erase(key);
  } else {
    next[key] = *value;
  }
  auto written = writeLocked(next);
  if (written) values_ = std::move(next);
  return written;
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
  std::lock_guard lock(mutex_);
  auto written = writeLocked(Json::object());
  if (written) values_ = Json::object();
  return written;
}

void UserDefaults::setFailWritesForTesting(bool fail) {
  std::lock_guard lock(mutex_);
  failWrites_ = fail;
}

}  // namespace foundation
