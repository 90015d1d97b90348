/*
 * Plain entity class whose members all come from the generated _KVMessage.
 */
#pragma once

#include "Source/backend/model/generated/_KVMessage.h"
#include "Source/backend/model/generated/KVMessageAttributes.h"

class KVMessage : public _KVMessage {
};
