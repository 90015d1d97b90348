#pragma once

namespace ui {

// Posted once a dismissal has finished (its completion has run): what a presented screen covered
// may be seen again.
inline constexpr const char* kPresentationDidEndNotification = "PresentationDidEndNotification";
// Posted as a presentation begins (its container has just been put in the window): what is on
// screen beneath it may now be covered.
inline constexpr const char* kPresentationDidBeginNotification = "PresentationDidBeginNotification";

}  // namespace ui
