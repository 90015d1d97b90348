/*
 * Loads a folder of JSON files into one merged document and serves it under a single mutex,
 * together with an index of its vouchers. Loading builds the index; a general update drops it, and
 * the next voucher access rebuilds it from the data. Callbacks run while the mutex is held, and it
 * is not recursive, so they must not call back into the same object.
 */
#include "sandbox/DemoData.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "sandbox/routes/MerchantScope.h"

namespace sandbox {

#ifndef MC_SANDBOX_DATA_DIR
#define MC_SANDBOX_DATA_DIR "sandbox/data"
#endif

namespace {

// Arrays are appended without removing duplicates, so {"users":[a]} and {"users":[b]} give [a,b].
// Objects merge recursively; where the kinds differ or the values are scalars, the later file's
// value replaces the earlier one.
void merge(Json& into, const Json& from) {
  for (auto it = from.begin(); it != from.end(); ++it) {
    auto existing = into.find(it.key());
    if (existing == into.end()) {
      into[it.key()] = it.value();
    } else if (existing->is_array() && it->is_array()) {
      for (const auto& item : *it) existing->push_back(item);
    } else if (existing->is_object() && it->is_object()) {
      merge(*existing, *it);
    } else {
      *existing = it.value();
    }
  }
}

// Returns a copy of the first match, which callers may keep after the lock is released. A missing
// or non-array section counts as no match.
std::optional<Json> findIn(const Json& data, const char* section, const char* key,
                           const std::string& value) {
  auto list = data.find(section);
  if (list == data.end() || !list->is_array()) return std::nullopt;
  for (const auto& item : *list) {
    if (item.is_object() && item.contains(key) && idText(item[key]) == value) return item;
  }
  return std::nullopt;
}

}  // namespace

// The number 7 and the text "7" both give "7", so look-ups need not know how a file wrote an
// identifier. Null, fractions, booleans and containers give an empty text.
std::string idText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  return {};
}

std::filesystem::path DemoData::defaultFolder() {
  // Installed: <prefix>/bin/<exe> beside <prefix>/share/merchant-companion/sandbox-data.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed = exe.parent_path().parent_path() / "share" / "merchant-companion" / "sandbox-data";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  // Reached when the link cannot be read or no installed folder exists; the path is fixed at build
  // time.
  return MC_SANDBOX_DATA_DIR;
}

foundation::Result<Json> DemoData::readFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // A folder that cannot be opened makes the loop run zero times, so without this check it would
  // pass for an empty one.
  if (ec) return foundation::Error{"cannot read the demo data folder " + folder.string()};
  // Directory order is unspecified, and merging depends on order, so sorting makes the result
  // repeatable.
  std::sort(files.begin(), files.end());
  Json merged = Json::object();
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const Json parsed = Json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return foundation::Error{file.filename().string() + ": not valid JSON"};
    if (!parsed.is_object()) return foundation::Error{file.filename().string() + ": not an object"};
    merge(merged, parsed);
  }
  return merged;
}

foundation::Status DemoData::load(const std::filesystem::path& folder) {
  // Files are read and parsed before the lock is taken: readers are not held up, and a bad file
  // leaves the current data and index untouched.
  auto data = readFolder(folder);
  if (!data.ok()) return data.error();
  std::lock_guard lock(mutex_);
  folder_ = folder;
  data_ = std::move(*data);
  // The vouchers' index is made now, as a back end keeps its indexes: the first list asked for
  // does not wait for it.
  vouchers_.rebuild(data_);
  // Runs after rebuild, using the current clock and anchor times.
  vouchers_.prepare(nowSeconds(), anchorSeconds());
  return foundation::Status::success();
}

foundation::Status DemoData::reload() {
  std::filesystem::path folder;
  {
    // The path is copied in its own scope because load() takes the same mutex and would deadlock
    // if it were still held.
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  return load(folder);
}

Json DemoData::snapshot() const {
  std::lock_guard lock(mutex_);
  return data_;
}

void DemoData::update(const std::function<void(Json&)>& work) {
  std::lock_guard lock(mutex_);
  // Cleared before the work runs, so even a callback that throws midway leaves no index describing
  // older vouchers.
  vouchers_.clear();
  work(data_);
}

void DemoData::updateKeepingVouchers(const std::function<void(Json&)>& work) {
  std::lock_guard lock(mutex_);
  work(data_);
}

void DemoData::readVouchers(const std::function<void(const Json&, VoucherIndex&)>& work) {
  std::lock_guard lock(mutex_);
  // Rebuilds after update() has dropped the index; otherwise the existing one is reused.
  if (!vouchers_.built()) vouchers_.rebuild(data_);
  work(data_, vouchers_);
}

bool DemoData::updateVoucher(const std::string& uuid, const std::function<void(Json& data, Json& voucher)>& work) {
  std::lock_guard lock(mutex_);
  if (!vouchers_.built()) vouchers_.rebuild(data_);
  const auto* entry = vouchers_.withUuid(uuid);
  if (!entry) return false;
  // Copied out so that the refresh after the callback does not depend on the entry pointer.
  const std::size_t position = entry->position;
  work(data_, data_["vouchers"][position]);
  // Only this voucher's entry is renewed, which is why the callback may not add, remove or reorder
  // vouchers.
  vouchers_.refresh(data_, position);
  return true;
}

void DemoData::read(const std::function<void(const Json&)>& work) const {
  std::lock_guard lock(mutex_);
  work(data_);
}

std::optional<Json> DemoData::userNamed(const std::string& username) const {
  std::lock_guard lock(mutex_);
  return findIn(data_, "users", "username", username);
}

std::optional<Json> DemoData::merchantWithId(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return findIn(data_, "merchants", "id", id);
}

std::optional<Json> DemoData::merchantWithUuid(const std::string& uuid) const {
  std::lock_guard lock(mutex_);
  return findIn(data_, "merchants", "uuid", uuid);
}

}  // namespace sandbox
