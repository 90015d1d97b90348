/*
 * Creates path makers for a base path, either bare or with the client and device identifiers added
 * as query parameters; the longer form builds on the bare one, so both start from the same maker.
 */
#include "Source/backend/KVPathMaker.h"

std::shared_ptr<KVPathMaker> KVPathMaker::pathMakerWithBasePath(const std::string& basePath) {
  return std::make_shared<KVPathMaker>(basePath);
}

std::shared_ptr<KVPathMaker> KVPathMaker::pathMakerWithBasePath(const std::string& basePath,
                                                                const std::optional<std::string>& clientId,
                                                                const std::optional<std::string>& deviceId) {
  auto maker = pathMakerWithBasePath(basePath);
  maker->addQueryParam("client_id", clientId);
  maker->addQueryParam("device_id", deviceId);
  return maker;
}
