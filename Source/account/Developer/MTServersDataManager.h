#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KVServer;

// The configured back-end servers (the defaults file's server map) and the override in use.
class MTServersDataManager {
 public:
  virtual ~MTServersDataManager() = default;
  virtual std::vector<std::shared_ptr<KVServer>> servers();
  virtual std::shared_ptr<KVServer> serverOverridden();
  virtual std::shared_ptr<KVServer> serverWithIdentifier(const std::string& identifier);
  // Null clears the override; the shared API connection is rebuilt either way.
  virtual void overrideWithServer(const std::shared_ptr<KVServer>& server);
};
