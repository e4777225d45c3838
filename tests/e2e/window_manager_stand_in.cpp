// The least of a window manager that the window-chrome tests need on a bare
// Xvfb screen: it answers the EWMH requests a client sends to the root window
// (maximize and restore through _NET_WM_STATE, iconify through WM_CHANGE_STATE)
// and reports a move or resize drag request instead of carrying it out.
// It redirects nothing, so windows map and stay top-level as without it.
//
// Prints "ready" once it is announced on the screen, then one line per
// request it handled: "state 0x<id> maximized|restored", "iconify 0x<id>",
// "moveresize 0x<id> <direction>".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>

namespace {

struct Atoms {
  Atom supported, check, name, utf8, state, vert, horz, moveresize, change_state;
};

struct Saved {
  int x, y;
  unsigned width, height;
};

Atoms intern(Display* d) {
  return {XInternAtom(d, "_NET_SUPPORTED", False),
          XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
          XInternAtom(d, "_NET_WM_NAME", False),
          XInternAtom(d, "UTF8_STRING", False),
          XInternAtom(d, "_NET_WM_STATE", False),
          XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
          XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
          XInternAtom(d, "_NET_WM_MOVERESIZE", False),
          XInternAtom(d, "WM_CHANGE_STATE", False)};
}

void announce(Display* d, Window root, const Atoms& a) {
  Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  for (Window w : {root, check})
    XChangeProperty(d, w, a.check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check), 1);
  const char name[] = "quillpost-e2e-wm";
  XChangeProperty(d, check, a.name, a.utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name),
                  sizeof name - 1);
  Atom supported[] = {a.supported, a.check, a.state, a.vert, a.horz, a.moveresize};
  XChangeProperty(d, root, a.supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(supported),
                  sizeof supported / sizeof supported[0]);
}

bool wants(long action, bool now) { return action == 1 || (action == 2 && !now); }

void change_state(Display* d, Window root, const Atoms& a, const XClientMessageEvent& m,
                  std::map<Window, Saved>& saved) {
  const bool maximized = saved.count(m.window) > 0;
  const bool names_maximize = static_cast<Atom>(m.data.l[1]) == a.vert || static_cast<Atom>(m.data.l[1]) == a.horz;
  if (!names_maximize) return;
  const bool on = wants(m.data.l[0], maximized);
  if (on == maximized) return;
  if (on) {
    Window child;
    XWindowAttributes attrs;
    int x = 0, y = 0;
    XGetWindowAttributes(d, m.window, &attrs);
    XTranslateCoordinates(d, m.window, root, 0, 0, &x, &y, &child);
    saved[m.window] = {x, y, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height)};
    Atom state[] = {a.vert, a.horz};
    XChangeProperty(d, m.window, a.state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    const int screen = DefaultScreen(d);
    XMoveResizeWindow(d, m.window, 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                      static_cast<unsigned>(DisplayHeight(d, screen)));
  } else {
    Saved s = saved[m.window];
    saved.erase(m.window);
    XChangeProperty(d, m.window, a.state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    XMoveResizeWindow(d, m.window, s.x, s.y, s.width, s.height);
  }
  std::printf("state 0x%lx %s\n", m.window, on ? "maximized" : "restored");
}

}  // namespace

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(d);
  const Atoms a = intern(d);
  // Client messages to the root are sent to whoever selects substructure events there.
  XSelectInput(d, root, SubstructureNotifyMask);
  announce(d, root, a);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);

  std::map<Window, Saved> saved;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == DestroyNotify) saved.erase(e.xdestroywindow.window);
    if (e.type != ClientMessage) continue;
    const XClientMessageEvent& m = e.xclient;
    if (m.message_type == a.state) {
      change_state(d, root, a, m, saved);
    } else if (m.message_type == a.change_state && m.data.l[0] == IconicState) {
      XUnmapWindow(d, m.window);
      std::printf("iconify 0x%lx\n", m.window);
    } else if (m.message_type == a.moveresize) {
      std::printf("moveresize 0x%lx %ld\n", m.window, m.data.l[2]);
    } else {
      continue;
    }
    XFlush(d);
    std::fflush(stdout);
  }
}
