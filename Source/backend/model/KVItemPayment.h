/*
 * Gives the generated item payment base its concrete class, adding no members.
 */
#pragma once

#include "Source/backend/model/generated/_KVItemPayment.h"
#include "Source/backend/model/generated/KVItemPaymentAttributes.h"
#include "Source/backend/model/generated/KVItemPaymentRelationships.h"

class KVItemPayment : public _KVItemPayment {
};
