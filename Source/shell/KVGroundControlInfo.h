#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// One answer of the remote status service: the kind of update, its message and link, and the
// experiment records.
class KVGroundControlInfo {
 public:
  static constexpr long kUpdateTypeNone = 0;
  static constexpr long kUpdateTypeSuggested = 1;
  static constexpr long kUpdateTypeRequired = 2;

  // With no experiments.
  static std::shared_ptr<KVGroundControlInfo> groundControlInfoWithUpdateType(long updateType,
                                                                              std::optional<std::string> message,
                                                                              std::optional<std::string> link);

  long updateType() const { return updateType_; }
  void setUpdateType(long type) { updateType_ = type; }
  const std::optional<std::string>& updateMessage() const { return updateMessage_; }
  void setUpdateMessage(std::optional<std::string> message) { updateMessage_ = std::move(message); }
  const std::optional<std::string>& updateLink() const { return updateLink_; }
  void setUpdateLink(std::optional<std::string> link) { updateLink_ = std::move(link); }
  // The version the required update asks for at least, as the service wrote it (kept with the
  // block, so that a later start knows whether it still holds).
  const std::optional<std::string>& forcedVersion() const { return forcedVersion_; }
  void setForcedVersion(std::optional<std::string> version) { forcedVersion_ = std::move(version); }
  // Whether the answer carried the update part, an object whose every version named can be read
  // (one absent, null or empty names nothing: nothing is forced): only such an answer decides a
  // required update that is kept or on screen; any other (an empty body, not an object, no
  // update part, "99.0") says nothing of it.
  bool updateRead() const { return updateRead_; }
  void setUpdateRead(bool read) { updateRead_ = read; }
  // The experiment records (a JSON array), or nothing.
  const std::optional<foundation::Json>& experiments() const { return experiments_; }
  void setExperiments(std::optional<foundation::Json> experiments) { experiments_ = std::move(experiments); }

 private:
  long updateType_ = kUpdateTypeNone;
  std::optional<std::string> updateMessage_;
  std::optional<std::string> updateLink_;
  std::optional<std::string> forcedVersion_;
  bool updateRead_ = false;
  std::optional<foundation::Json> experiments_;
};
