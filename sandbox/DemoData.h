#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Result.h"
#include "sandbox/VoucherIndex.h"

namespace sandbox {

using Json = foundation::Json;

// The demo data the routes answer from. Every "*.json" file of the data folder is read in name
// order and merged at the top level (objects key by key, arrays appended), so that each client
// family can keep its own file ("accounts.json", "vouchers.json" ...). Routes read and change it
// under one lock; `reload()` returns to the files' contents.
class DemoData {
 public:
  // The folder of the repository's demo data.
  static std::filesystem::path defaultFolder();

  foundation::Status load(const std::filesystem::path& folder);
  foundation::Status reload();

  // A copy of everything.
  Json snapshot() const;
  // Runs `work` with the data under the lock; it may change it.
  void update(const std::function<void(Json&)>& work);
  // The same for a change that leaves the "vouchers" as they are (their index is kept).
  void updateKeepingVouchers(const std::function<void(Json&)>& work);
  void read(const std::function<void(const Json&)>& work) const;

  // The data with the index of its "vouchers" (made when missing), under the lock. The index may
  // order a merchant's vouchers while it is used.
  void readVouchers(const std::function<void(const Json&, VoucherIndex&)>& work);
  // Runs `work` on the first voucher with this UUID, under the lock, and refreshes its entry of
  // the index; false when there is none. `work` changes nothing but the voucher.
  bool updateVoucher(const std::string& uuid, const std::function<void(Json& data, Json& voucher)>& work);

  // Convenience look-ups over the "users" and "merchants" arrays.
  std::optional<Json> userNamed(const std::string& username) const;
  std::optional<Json> merchantWithId(const std::string& id) const;
  std::optional<Json> merchantWithUuid(const std::string& uuid) const;

  // Reads a folder without keeping it.
  static foundation::Result<Json> readFolder(const std::filesystem::path& folder);

 private:
  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  Json data_ = Json::object();
  VoucherIndex vouchers_;
};

// The text of an identifier that the data may hold as text or number.
std::string idText(const Json& value);

}  // namespace sandbox
