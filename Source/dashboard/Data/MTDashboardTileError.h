#pragma once

#include "Source/shell/module/MTError.h"

// The dashboard's module error: a failed tile request, never shown on screen.
class MTDashboardTileError : public MTError<MTDashboardTileError> {};
