#pragma once

#include "Source/account/Support/MTSupportFormInteractorInputProtocol.h"
#include "Source/shell/module/MTAbstractDataManager.h"

// The support form's data manager: nothing to load or keep.
class MTSupportFormDataManager : public MTAbstractDataManager, public MTSupportFormDataManagerInputProtocol {};
