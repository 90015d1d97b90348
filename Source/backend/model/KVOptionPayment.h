/*
 * Plain entity class over the generated _KVOptionPayment; including it also brings its attribute
 * and relationship headers.
 */
#pragma once

#include "Source/backend/model/generated/_KVOptionPayment.h"
#include "Source/backend/model/generated/KVOptionPaymentAttributes.h"
#include "Source/backend/model/generated/KVOptionPaymentRelationships.h"

class KVOptionPayment : public _KVOptionPayment {
};
