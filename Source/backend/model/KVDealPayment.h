/*
 * Gives the generated deal payment base its concrete class, adding no members.
 */
#pragma once

#include "Source/backend/model/generated/_KVDealPayment.h"
#include "Source/backend/model/generated/KVDealPaymentAttributes.h"
#include "Source/backend/model/generated/KVDealPaymentRelationships.h"

class KVDealPayment : public _KVDealPayment {
};
