// What the window asks of the system under SDL: whether its OpenGL draws on
// the CPU, whether a window manager runs on its X display, and an X
// connection that is lost for good.
#pragma once

#include <SDL.h>

// Whether the OpenGL behind a renderer draws on the CPU (Mesa's llvmpipe,
// softpipe, swrast: no GPU, a VM, a remote desktop).
bool gl_is_software();

// Whether the window's X server offers no way to a GPU (no DRI3, DRI2 or
// NVIDIA's GLX: Xvfb, a VNC or remote-desktop server), so that its OpenGL
// can only be software. Known without making a context, which in software
// costs about 90 ms before the first picture. False where it cannot tell.
bool x_server_without_gpu(SDL_Window* window);

// Whether a window manager runs on the window's X display (it says so with
// _NET_SUPPORTING_WM_CHECK on the root window); other displays have one.
bool window_manager_on(SDL_Window* window);

// Once the window is open on X: a connection that goes (the window killed
// from outside, the server ended) is noticed, display_lost() is true from
// then on, and the thread that met it stops for good: Xlib ends the process
// if its handler returns, and SDL's clean-up could block on the dead
// connection, so the PC's thread ends the process, recordings completed.
void watch_for_a_lost_display();
bool display_lost();
