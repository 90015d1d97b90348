// The display connection's descriptor and the display server's time of an input, kept apart from the rest of the host: SDL's window-manager
// header brings in Xlib, whose macros (Status, None, Bool) clash with the project's names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

namespace ui::detail {

int displayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

char inputOfSystemEvent(const SDL_Event& event, std::uint32_t& serverTime) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case ButtonPress:
      serverTime = static_cast<std::uint32_t>(x.xbutton.time);
      if (x.xbutton.button >= 4 && x.xbutton.button <= 7) return 'w';
      return x.xbutton.button == 1 ? 'd' : 0;
    case ButtonRelease:
      serverTime = static_cast<std::uint32_t>(x.xbutton.time);
      return x.xbutton.button == 1 ? 'u' : 0;
    case KeyPress:
      serverTime = static_cast<std::uint32_t>(x.xkey.time);
      return 'k';
    default: return 0;
  }
#else
  (void)event;
  (void)serverTime;
  return 0;
#endif
}

}  // namespace ui::detail
