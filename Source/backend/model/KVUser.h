/*
 * Plain entity class that adds no members to the generated _KVUser.
 */
#pragma once

#include "Source/backend/model/generated/_KVUser.h"
#include "Source/backend/model/generated/KVUserAttributes.h"
#include "Source/backend/model/generated/KVUserRelationships.h"

class KVUser : public _KVUser {
};
