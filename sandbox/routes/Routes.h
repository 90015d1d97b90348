#pragma once

namespace sandbox {

class Server;

// Each client family registers its routes in its own file under routes/ with a function declared
// here and called from registerRoutes() (Routes.cpp), one line per family.
void registerRoutes(Server& server);

void registerAuthRoutes(Server& server);

}  // namespace sandbox
