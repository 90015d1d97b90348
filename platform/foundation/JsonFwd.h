#pragma once

// The project's JSON value type, declared only: for headers that name it in declarations and
// references, so that they do not pull the whole JSON library into every unit that includes them.
// A unit that builds, reads or copies JSON values includes "platform/foundation/Json.h".
#include <nlohmann/json_fwd.hpp>

namespace foundation {

using Json = nlohmann::json;

}  // namespace foundation
