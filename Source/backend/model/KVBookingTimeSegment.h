/*
 * Gives the generated time segment base its concrete class and adds no members to it.
 */
#pragma once

#include "Source/backend/model/generated/_KVBookingTimeSegment.h"
#include "Source/backend/model/generated/KVBookingTimeSegmentAttributes.h"
#include "Source/backend/model/generated/KVBookingTimeSegmentRelationships.h"

class KVBookingTimeSegment : public _KVBookingTimeSegment {
};
