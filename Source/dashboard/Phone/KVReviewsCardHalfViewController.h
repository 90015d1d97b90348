#pragma once

#include "Source/dashboard/Phone/KVReviewsCardViewController.h"

// The reviews card's scene for a half-width place; it behaves as the reviews card.
class KVReviewsCardHalfViewController : public KVReviewsCardViewController {};
