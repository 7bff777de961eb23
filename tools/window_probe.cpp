// Watches and closes top-level windows on an X display, for the scripts and tests
// that start the program from outside (start-up time, install test, run script).
//
//   window_probe first-paint TITLE PROGRAM [ARGS...]
//       Starts PROGRAM, prints "first_paint_ms: X", the time from its start until the
//       X server first asks its top-level window TITLE to paint (the first Expose after
//       the window is mapped), then closes that window as a window manager's close
//       button does and waits for the program to end.
//   window_probe close WINDOW_ID
//       Asks the window to close (WM_DELETE_WINDOW), the clean way out of a program.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; } // windows may vanish under us

std::string WindowTitle(Display* dpy, Window w)
{
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty())
    {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name)
        {
            title = name;
            XFree(name);
        }
    }
    return title;
}

void SendClose(Display* dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

/// Waits up to `seconds` for the child to end; kills it after that. Its exit code, or
/// 128 + signal.
int Reap(pid_t child, double seconds)
{
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;)
    {
        const pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child)
            break;
        if (got < 0)
            return 127;
        if (Clock::now() > until)
        {
            std::fprintf(stderr, "window_probe: the program did not end, killing it\n");
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int FirstPaint(const std::string& title, char** argv)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(dpy);
    // Top-level windows are children of the root when no window manager runs.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        execvp(argv[0], argv);
        std::perror("window_probe: exec");
        _exit(127);
    }
    if (child < 0)
        return 2;

    const auto deadline = start + std::chrono::seconds(60);
    const int fd = ConnectionNumber(dpy);
    Window painted = 0;
    while (!painted && Clock::now() < deadline)
    {
        while (XPending(dpy) && !painted)
        {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root)
                XSelectInput(dpy, ev.xcreatewindow.window, ExposureMask | StructureNotifyMask);
            else if (ev.type == MapNotify && ev.xmap.event == root)
                XSelectInput(dpy, ev.xmap.window, ExposureMask | StructureNotifyMask);
            else if (ev.type == Expose && WindowTitle(dpy, ev.xexpose.window) == title)
                painted = ev.xexpose.window;
        }
        if (painted)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            std::fprintf(stderr, "window_probe: the program ended before its window showed\n");
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 20000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
    if (!painted)
    {
        std::fprintf(stderr, "window_probe: no window \"%s\" within 60 s\n", title.c_str());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("first_paint_ms: %.1f\n", ms);
    std::fflush(stdout);

    SendClose(dpy, painted);
    const int code = Reap(child, 15.0);
    XCloseDisplay(dpy);
    return code;
}

int Close(const char* id)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 2;
    }
    SendClose(dpy, static_cast<Window>(std::strtoul(id, nullptr, 0)));
    XCloseDisplay(dpy);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "first-paint") == 0)
        return FirstPaint(argv[2], argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return Close(argv[2]);
    std::fprintf(stderr,
                 "usage: window_probe first-paint TITLE PROGRAM [ARGS...]\n"
                 "       window_probe close WINDOW_ID\n");
    return 2;
}
