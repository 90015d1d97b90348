/*
 * Plain entity class that adds no members to the generated _KVPlace.
 */
#pragma once

#include "Source/backend/model/generated/_KVPlace.h"
#include "Source/backend/model/generated/KVPlaceAttributes.h"
#include "Source/backend/model/generated/KVPlaceRelationships.h"

class KVPlace : public _KVPlace {
};
