#include "Source/backend/model/KVVoucherSearch.h"
