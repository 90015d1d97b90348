/*
 * Plain entity class over the generated _KVReviewReply; including it also brings its attribute and
 * relationship headers.
 */
#pragma once

#include "Source/backend/model/generated/_KVReviewReply.h"
#include "Source/backend/model/generated/KVReviewReplyAttributes.h"
#include "Source/backend/model/generated/KVReviewReplyRelationships.h"

class KVReviewReply : public _KVReviewReply {
};
