#include "Source/backend/model/KVUser.h"
