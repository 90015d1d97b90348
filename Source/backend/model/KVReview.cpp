#include "Source/backend/model/KVReview.h"
