#pragma once

#include "Source/shell/module/MTListInteractorOutputProtocol.h"

// What the payment history interactor asks of its presenter.
class MTPaymentHistoryInteractorOutputProtocol : public virtual MTListInteractorOutputProtocol {};
