/*
 * Builds an answer from type, message and link alone; forced version, experiments and the
 * update-read flag keep their defaults (updateRead() stays false).
 */
#include "Source/shell/KVGroundControlInfo.h"

std::shared_ptr<KVGroundControlInfo> KVGroundControlInfo::groundControlInfoWithUpdateType(
    long updateType, std::optional<std::string> message, std::optional<std::string> link) {
  auto info = std::make_shared<KVGroundControlInfo>();
  info->setUpdateType(updateType);
  info->setUpdateMessage(std::move(message));
  info->setUpdateLink(std::move(link));
  return info;
}
