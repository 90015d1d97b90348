#include "sandbox/routes/Routes.h"

#include "sandbox/Server.h"

namespace sandbox {

void registerRoutes(Server& server) {
  registerAuthRoutes(server);
}

}  // namespace sandbox
