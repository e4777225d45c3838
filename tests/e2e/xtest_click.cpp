// Presses and releases a mouse button at a point of the X screen through the
// XTest extension, so the program gets the events a user's hand would make
// (WebDriver's synthesized clicks never open the web view's context menu).
// Usage: quillpost-e2e-click X Y BUTTON
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s x y button\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const auto button = static_cast<unsigned>(std::atoi(argv[3]));
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  usleep(50'000);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XSync(display, False);
  usleep(50'000);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
