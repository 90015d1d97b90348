/*
 * Gives the generated base its concrete class and adds no members to it.
 */
#pragma once

#include "Source/backend/model/generated/_KVBookingStats.h"
#include "Source/backend/model/generated/KVBookingStatsAttributes.h"
#include "Source/backend/model/generated/KVBookingStatsRelationships.h"

class KVBookingStats : public _KVBookingStats {
};
