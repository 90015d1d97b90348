/*
 * Derives an empty class from the generated _KVVoucherSearch, adding no members.
 */
#pragma once

#include "Source/backend/model/generated/_KVVoucherSearch.h"
#include "Source/backend/model/generated/KVVoucherSearchAttributes.h"

class KVVoucherSearch : public _KVVoucherSearch {
};
