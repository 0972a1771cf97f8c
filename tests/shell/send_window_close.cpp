// send_window_close <pid> [seconds]: waits for a shown top-level window of that process on the
// X display (by its _NET_WM_PID) and asks it to close, as a window manager's close button does.
// Exits 0 once asked, 1 when no such window appeared in time.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The process that says it owns the window, or 0.
unsigned long owner_of(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) != Success) {
    return 0;
  }
  unsigned long pid = 0;
  if (data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// Only a shown window: toolkits also mark hidden helper windows with the process id.
bool is_window_of(Display* display, Window window, unsigned long pid, Atom pid_atom) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
    return false;
  return owner_of(display, window, pid_atom) == pid;
}

Window find_window(Display* display, Window parent, unsigned long pid, Atom pid_atom) {
  Window root = 0, ignored = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    if (is_window_of(display, children[i], pid, pid_atom)) found = children[i];
  }
  for (unsigned i = 0; i < count && found == 0; ++i) found = find_window(display, children[i], pid, pid_atom);
  if (children) XFree(children);
  return found;
}

// Windows come and go while the tree is walked (the toolkit makes and drops helper windows
// during start-up). Xlib's default handler would exit(1) on the BadWindow a vanished window
// causes; the failed request's own result already tells the walk to pass it by.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long pid = argc >= 2 ? std::strtoul(argv[1], &end, 10) : 0;
  if (argc < 2 || pid == 0 || *end != '\0') {
    std::fprintf(stderr, "usage: send_window_close <pid> [seconds]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "send_window_close: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Window window = 0;
  while ((window = find_window(display, DefaultRootWindow(display), pid, pid_atom)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "send_window_close: no window of process %lu\n", pid);
      XCloseDisplay(display);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
