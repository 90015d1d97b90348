#pragma once

namespace ui {

// Posted once a dismissal has finished (its completion has run): what a presented screen covered
// may be seen again.
inline constexpr const char* kPresentationDidEndNotification = "PresentationDidEndNotification";

}  // namespace ui
