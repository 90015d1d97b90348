#pragma once

#include "Source/backend/model/generated/KVReviewAttributes.h"
#include "Source/backend/model/generated/KVReviewRelationships.h"
#include "Source/backend/model/generated/_KVReview.h"

// A customer's review, with the merchant's reply.
class KVReview : public _KVReview {
 public:
  // Whether the sentiment is exactly "positive".
  bool positive() const { return sentimentType() == "positive"; }
};
