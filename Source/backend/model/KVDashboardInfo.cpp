#include "Source/backend/model/KVDashboardInfo.h"
