#include "Source/backend/model/KVPlace.h"
