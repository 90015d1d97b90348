#include "Source/backend/model/KVReviewReply.h"
