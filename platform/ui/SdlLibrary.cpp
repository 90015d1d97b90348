/*
 * Defines the SDL functions as forwarders to a library opened at run time, so callers use the
 * ordinary SDL names without linking against it. One macro list is expanded three times: into the
 * pointers of a table, into the lookups that fill it, and into the forwarders themselves. load()
 * makes a single attempt and remembers the outcome. A forwarder that finds no pointer runs load()
 * itself, and ends the process if that fails.
 */
#include "platform/ui/SdlLibrary.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
// Xlib's macros of these names would rename foundation::Status, ui's None members and others in
// the files batched after this one.
#undef Status
#undef None
#undef Bool
#undef True
#undef False
#undef Success
#undef Always

#include <cstdio>
#include <cstdlib>
#include <string>

// Every SDL function the window host (and the window tests) call: return type, name, parameters,
// arguments. One line per function.
#define MC_SDL_FUNCTIONS(X)                                                                                           \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * a, int b, Uint32 c), (a, b, c))                                  \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom, (void* a, int b, int c, int d, int e, Uint32 f), (a, b, c, d, e, f))\
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * a, Uint32 b, int c, int d, int e), (a, b, c, d, e))              \
  X(SDL_Window*, SDL_CreateWindow, (const char* a, int b, int c, int d, int e, Uint32 f), (a, b, c, d, e, f))         \
  X(Uint8, SDL_EventState, (Uint32 a, int b), (a, b))                                                                 \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * a), (a))                                                               \
  X(void, SDL_DestroyTexture, (SDL_Texture * a), (a))                                                                 \
  X(void, SDL_DestroyWindow, (SDL_Window * a), (a))                                                                   \
  X(int, SDL_FillRect, (SDL_Surface * a, const SDL_Rect* b, Uint32 c), (a, b, c))                                     \
  X(void, SDL_free, (void* a), (a))                                                                                   \
  X(void, SDL_FreeSurface, (SDL_Surface * a), (a))                                                                    \
  X(char*, SDL_GetClipboardText, (void), ())                                                                          \
  X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                                               \
  X(int, SDL_GetDisplayDPI, (int a, float* b, float* c, float* d), (a, b, c, d))                                      \
  X(int, SDL_GetDisplayUsableBounds, (int a, SDL_Rect* b), (a, b))                                                    \
  X(const char*, SDL_GetError, (void), ())                                                                            \
  X(SDL_Keymod, SDL_GetModState, (void), ())                                                                          \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer * a, int* b, int* c), (a, b, c))                                    \
  X(int, SDL_GetWindowBordersSize, (SDL_Window * a, int* b, int* c, int* d, int* e), (a, b, c, d, e))                 \
  X(int, SDL_GetWindowDisplayIndex, (SDL_Window * a), (a))                                                            \
  X(SDL_Window*, SDL_GetWindowFromID, (Uint32 a), (a))                                                                \
  X(Uint32, SDL_GetWindowID, (SDL_Window * a), (a))                                                                   \
  X(void, SDL_GetWindowPosition, (SDL_Window * a, int* b, int* c), (a, b, c))                                         \
  X(void, SDL_GetWindowSize, (SDL_Window * a, int* b, int* c), (a, b, c))                                             \
  X(void, SDL_GetWindowSizeInPixels, (SDL_Window * a, int* b, int* c), (a, b, c))                                     \
  X(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * a), (a))                                                        \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * a, SDL_SysWMinfo * b), (a, b))                                       \
  X(SDL_bool, SDL_HasClipboardText, (void), ())                                                                       \
  X(int, SDL_InitSubSystem, (Uint32 a), (a))                                                                          \
  X(int, SDL_LockSurface, (SDL_Surface * a), (a))                                                                     \
  X(Uint32, SDL_MapRGB, (const SDL_PixelFormat* a, Uint8 b, Uint8 c, Uint8 d), (a, b, c, d))                          \
  X(int, SDL_PeepEvents, (SDL_Event * a, int b, SDL_eventaction c, Uint32 d, Uint32 e), (a, b, c, d, e))              \
  X(int, SDL_PollEvent, (SDL_Event * a), (a))                                                                         \
  X(void, SDL_PumpEvents, (void), ())                                                                                 \
  X(int, SDL_PushEvent, (SDL_Event * a), (a))                                                                         \
  X(void, SDL_Quit, (void), ())                                                                                       \
  X(void, SDL_QuitSubSystem, (Uint32 a), (a))                                                                         \
  X(int, SDL_RenderClear, (SDL_Renderer * a), (a))                                                                    \
  X(int, SDL_RenderCopy, (SDL_Renderer * a, SDL_Texture * b, const SDL_Rect* c, const SDL_Rect* d), (a, b, c, d))     \
  X(void, SDL_RenderPresent, (SDL_Renderer * a), (a))                                                                 \
  X(int, SDL_RenderReadPixels, (SDL_Renderer * a, const SDL_Rect* b, Uint32 c, void* d, int e), (a, b, c, d, e))      \
  X(int, SDL_SetClipboardText, (const char* a), (a))                                                                  \
  X(SDL_bool, SDL_SetHint, (const char* a, const char* b), (a, b))                                                    \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * a, Uint8 b, Uint8 c, Uint8 d, Uint8 e), (a, b, c, d, e))             \
  X(int, SDL_SetSurfaceBlendMode, (SDL_Surface * a, SDL_BlendMode b), (a, b))                                         \
  X(void, SDL_SetWindowMinimumSize, (SDL_Window * a, int b, int c), (a, b, c))                                        \
  X(void, SDL_SetWindowPosition, (SDL_Window * a, int b, int c), (a, b, c))                                           \
  X(void, SDL_SetWindowSize, (SDL_Window * a, int b, int c), (a, b, c))                                               \
  X(void, SDL_StartTextInput, (void), ())                                                                             \
  X(void, SDL_StopTextInput, (void), ())                                                                              \
  X(void, SDL_UnlockSurface, (SDL_Surface * a), (a))                                                                  \
  X(int, SDL_UpdateTexture, (SDL_Texture * a, const SDL_Rect* b, const void* c, int d), (a, b, c, d))                 \
  X(int, SDL_UpdateWindowSurface, (SDL_Window * a), (a))                                                              \
  X(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * a, const SDL_Rect* b, int c), (a, b, c))                         \
  X(int, SDL_UpperBlit, (SDL_Surface * a, const SDL_Rect* b, SDL_Surface* c, SDL_Rect* d), (a, b, c, d))              \
  X(Uint32, SDL_WasInit, (Uint32 a), (a))

namespace {

// Has one pointer per listed function, under the function's own name. The pointers stay null until
// a load succeeds completely, and the forwarders rely on that to tell whether they can call
// straight through.
struct Table {
  // Set by the first attempt whatever its outcome, so a failed load is not tried again.
  bool tried = false;
  // Also empty before the first attempt, which is why isLoaded() looks at `tried` as well.
  std::string failure;  // empty once loaded
// The type comes from SDL's own declaration, so it follows the header. The leading :: reaches the
// global function, because the field being declared has the same name.
#define MC_SDL_POINTER(ret, name, params, args) decltype(&::name) name = nullptr;
  MC_SDL_FUNCTIONS(MC_SDL_POINTER)
#undef MC_SDL_POINTER
};

// The table is built on first use, so an SDL call made while other files' static objects are being
// constructed still finds it ready.
Table& table() {
  static Table instance;
  return instance;
}

// A call before the library was loaded loads it; where it cannot be, the caller did not check
// `SdlLibrary::load()` first: say which function and stop.
const Table& loadedTable(const char* name) {
  // After the first attempt this only reads the remembered outcome.
  if (!ui::SdlLibrary::load().ok()) {
    std::fprintf(stderr, "%s called without SDL2: %s\n", name, table().failure.c_str());
    // A forwarder has no general way to report this failure: its return type differs from function
    // to function, and some return nothing.
    std::abort();
  }
  return table();
}

}  // namespace

namespace ui {

// Callers should check this result before their first SDL call, since a failure here is an
// ordinary status while the same failure inside a forwarder aborts.
foundation::Status SdlLibrary::load() {
  Table& t = table();
  // Later calls repeat the first answer, including the same failure text.
  if (t.tried) return t.failure.empty() ? foundation::Status() : foundation::Status::failure(t.failure);
  // Marked before the work starts, so the early returns below also leave the attempt recorded.
  t.tried = true;
  // The library stays loaded for the life of the process (SDL keeps threads and handlers).
  void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes unresolved symbols fail here instead of at some later call. RTLD_LOCAL keeps
  // the library's names out of the global scope, where the forwarders have the same names.
  if (!handle) {
    // dlerror() clears its message when read, so it is called once and kept. It may return null,
    // which must not be appended to a std::string.
    const char* error = ::dlerror();
    t.failure = std::string("SDL2 cannot be loaded: ") + (error ? error : "libSDL2-2.0.so.0 not found");
    return foundation::Status::failure(t.failure);
  }
  // The pointers are collected in a local table and published only when complete. If one is
  // missing, the shared table keeps all its pointers null, so no forwarder can run on a
  // half-filled table.
  Table loaded;
// Looking up through the handle finds the library's function and not the forwarder of the same
// name in this program. The name is turned into a string both for dlsym() and for the message. The
// return inside the macro leaves load() itself, so the first missing function ends the search.
#define MC_SDL_LOOK_UP(ret, name, params, args)                                              \
  loaded.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                  \
  if (!loaded.name) {                                                                        \
    t.failure = "SDL2 has no " #name;                                                        \
    return foundation::Status::failure(t.failure);                                           \
  }
  // Lookups run in list order. A library without SDL_GetWindowSizeInPixels, for example, fails
  // with "SDL2 has no SDL_GetWindowSizeInPixels", even if nothing would ever have called it.
  MC_SDL_FUNCTIONS(MC_SDL_LOOK_UP)
#undef MC_SDL_LOOK_UP
  loaded.tried = true;
  // This overwrites the whole table, `tried` included, so the local copy has to have it set
  // already; otherwise the next load() would start again.
  t = loaded;
  return foundation::Status();
}

// Only reports and never triggers a load, so it is false until load() or a forwarder has run.
bool SdlLibrary::isLoaded() { return table().tried && table().failure.empty(); }

}  // namespace ui

// The SDL functions themselves, forwarding to the loaded library.
extern "C" {
// Once loaded, a call costs a null check and an indirect call. With a null pointer it goes through
// loadedTable(), which either returns a filled table or does not return. `return` also works for
// the void functions, as C++ allows returning a void expression from them.
#define MC_SDL_FORWARD(ret, name, params, args) \
  ret name params {                             \
    auto function = table().name;               \
    if (!function) function = loadedTable(#name).name; \
    return function args;                       \
  }
// The signatures in the list must agree with SDL.h, because these definitions meet its
// declarations in the same file. A new SDL call needs just a line in the list. Macros of SDL are
// listed by the function behind them: SDL_BlitSurface, for instance, expands to SDL_UpperBlit.
MC_SDL_FUNCTIONS(MC_SDL_FORWARD)
#undef MC_SDL_FORWARD
}
