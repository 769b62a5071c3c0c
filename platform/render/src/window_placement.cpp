/*
 * Takes the Xlib display and window behind an SDL window, to look for a window manager's mark on
 * the root window and to place the window by direct X requests; without X11 the query answers
 * false and placement does nothing.
 */
#include "platform/render/src/window_placement.h"

#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::detail {

namespace {
#if defined(SDL_VIDEO_DRIVER_X11)
bool X11Of(SDL_Window* window, Display** display, Window* x11) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, so it must be set before the call below.
  SDL_VERSION(&info.version);
  if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  *display = info.info.x11.display;
  *x11 = info.info.x11.window;
  return *display != nullptr;
}
#endif
}  // namespace

bool WithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  Window x11 = 0;
  if (!X11Of(window, &display, &x11)) return false;
  // A window manager that follows the desktop conventions names its check window on the root.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  // With only-if-exists True, None means no client has ever created this atom on the server, so no
  // property can carry it.
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  if (data) XFree(data);
  // A missing property still returns Success, with count 0.
  return status != Success || count == 0;
#else
  (void)window;
  return false;
#endif
}

void PlaceWindow(SDL_Window* window, int x, int y, int w, int h) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  Window x11 = 0;
  // A negative size would turn huge in the unsigned casts below, and X rejects zero.
  if (!X11Of(window, &display, &x11) || w <= 0 || h <= 0) return;
  XMoveResizeWindow(display, x11, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XRaiseWindow(display, x11);
  XFlush(display);
#else
  (void)window, (void)x, (void)y, (void)w, (void)h;
#endif
}

}  // namespace platform::detail
