#pragma once

// Where the logins of the US and the EMEA (German) back end are posted.
inline constexpr const char* kUSTokenPath = "v2/oauth/access_token";
inline constexpr const char* kEMEATokenPath = "mobile/DE/oauth/access_token";
