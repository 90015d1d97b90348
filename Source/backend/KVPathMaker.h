#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/NLPathMaker.h"

// The path maker of this application: every path carries "client_id" and "device_id".
class KVPathMaker : public NLPathMaker {
 public:
  using NLPathMaker::NLPathMaker;

  static std::shared_ptr<KVPathMaker> pathMakerWithBasePath(const std::string& basePath);
  // Each identifier is left out when nil.
  static std::shared_ptr<KVPathMaker> pathMakerWithBasePath(const std::string& basePath,
                                                            const std::optional<std::string>& clientId,
                                                            const std::optional<std::string>& deviceId);
};
