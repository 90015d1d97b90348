/*
 * Turns a reply's type into the action code that the pending controller passes to the client's
 * modifyBooking.
 */
#include "Source/bookings/Pending/KVBookingControllerAction.h"

#include "Source/backend/KVBookingAPIClient.h"

int KVBookingControllerAction::modifyAction() const {
  if (type == kTypeAccept) return KVBookingAPIClient::kActionConfirm;
  if (type == kTypeDecline) return KVBookingAPIClient::kActionDecline;
  return KVBookingAPIClient::kActionMarkAsSeen;
}
