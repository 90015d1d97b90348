// The display connection's descriptor, kept apart from the rest of the host: SDL's window-manager
// header brings in Xlib, whose macros (Status, None, Bool) clash with the project's names.
#include <SDL.h>
#include <SDL_syswm.h>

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

}  // namespace ui::detail
