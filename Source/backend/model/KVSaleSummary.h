/*
 * Plain entity class that adds no members to the generated _KVSaleSummary.
 */
#pragma once

#include "Source/backend/model/generated/_KVSaleSummary.h"
#include "Source/backend/model/generated/KVSaleSummaryAttributes.h"

class KVSaleSummary : public _KVSaleSummary {
};
