#pragma once

// The one cell object of the voucher-search shortcut above the campaigns.
class MTDealsAllVouchersDO {};
