#pragma once

#include <string>

#include "platform/foundation/Date.h"

class KVBookingCollectionViewCell;

// How a phone booking card hands the merchant's replies to the inbox: the booking's identifier
// and how long the reply waits (the time left to undo it). A reply answers false when it was
// refused (the request no longer waits for an answer): the card then shows the booking as it is
// stored instead of playing the reply.
class KVBookingCollectionViewCellDelegate {
 public:
  virtual ~KVBookingCollectionViewCellDelegate() = default;
  virtual bool cellAcceptBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) = 0;
  // Accept of a tentative request at the start the merchant chose.
  virtual bool cellAcceptBookingIdStartEnd(KVBookingCollectionViewCell& cell, const std::string& bookingId,
                                           foundation::Date start, foundation::Date end, double delay) = 0;
  virtual bool cellDeclineBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) = 0;
  virtual bool cellAckBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) = 0;
  virtual void cellUndoBookingId(KVBookingCollectionViewCell& cell, const std::string& bookingId, double delay) = 0;
  // The card was reset, or its undo state was scrolled away: the waiting reply may run now.
  virtual void willReuseCell(KVBookingCollectionViewCell& cell, const std::string& bookingId) = 0;
};
