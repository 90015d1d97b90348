#include "Source/backend/model/KVMessage.h"
