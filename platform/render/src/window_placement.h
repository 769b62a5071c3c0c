#pragma once
// Desktop fullscreen where no window manager acts on it. On X11 a window asks the window manager for
// fullscreen; without one (a bare X server, a kiosk) nothing happens to the X window, while SDL
// reports it at the desktop's size, so the picture is drawn larger than the window and cut off. There
// the game places its window over the display itself, and back again.
#include <SDL2/SDL.h>

namespace platform::detail {

/// Whether `window` runs on X11 with no window manager running.
bool WithoutWindowManager(SDL_Window* window);
/// Moves the window's X window to (x, y) and sizes it to w x h, past SDL's own bookkeeping (which
/// keeps a fullscreen window's size to itself); SDL hears of it like of any other move.
void PlaceWindow(SDL_Window* window, int x, int y, int w, int h);

}  // namespace platform::detail
