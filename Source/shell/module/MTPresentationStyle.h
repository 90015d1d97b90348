#pragma once

// How a module's view controller V is shown from a view controller F. Any other value shows
// nothing (the completion still runs).
enum MTPresentationStyle : long {
  MTPresentationStyleDefault = 0,            // as MTPresentationStyleModal
  MTPresentationStyleRoot = 1,               // V's navigation controller (or V) becomes the window's root
  MTPresentationStyleModal = 2,              // F presents V's navigation controller (or V), animated
  MTPresentationStylePush = 3,               // V is pushed onto F's navigation stack, animated
  MTPresentationStyleSubview = 4,            // V shows itself inside F (popups only), not animated
  MTPresentationStylePushNotAnimated = 5,
  MTPresentationStyleModalNotAnimated = 6,
};
