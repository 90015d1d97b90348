#include "Source/backend/model/KVSaleSummary.h"
