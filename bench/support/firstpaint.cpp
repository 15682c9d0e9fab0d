// bench_firstpaint: starts a program and prints the milliseconds from its start to the first
// paint of a window of it, seen from outside the program: the X server's first damage event
// on a top-level window after that window was mapped. The program is then ended (SIGTERM,
// SIGKILL after a few seconds). Every program is measured the same way, whatever it logs.
//
//   bench_firstpaint [--timeout SECONDS] [--stay SECONDS] PROGRAM [ARGUMENT...]
//
// --stay keeps the program running that long after its first paint before ending it.
// Prints "program-pid <pid>" at the start, "first-paint-ms <ms>" at the paint and "cpu-ms <ms>",
// the CPU time all threads of the program had used by then, and exits 0;
// exits 2 when no paint came in time, 3 when the program ended before it painted, 1 on a usage
// or display error. The program inherits the current folder and the environment; its standard
// output goes to standard error, so standard output holds only these lines.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Windows vanish and input-only windows take no damage object; neither is an error here.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// The process id a window says it belongs to, 0 when it says nothing.
long windowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// CPU time of every thread of the process so far, in milliseconds (-1 when unreadable).
double processCpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        FILE *file = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (!file)
            continue;
        unsigned long long running = 0;
        if (std::fscanf(file, "%llu", &running) == 1)
            ns += double(running);
        std::fclose(file);
    }
    closedir(dir);
    return ns / 1e6;
}

void endProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_firstpaint [--timeout SECONDS] [--stay SECONDS] "
                         "PROGRAM [ARGUMENT...]\n");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    double timeoutS = 60;
    double stayS = 0;
    int first = 1;
    while (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        if (first + 1 >= argc)
            return usage();
        if (std::strcmp(argv[first], "--timeout") == 0)
            timeoutS = std::atof(argv[first + 1]);
        else if (std::strcmp(argv[first], "--stay") == 0)
            stayS = std::atof(argv[first + 1]);
        else
            return usage();
        first += 2;
    }
    if (first >= argc)
        return usage();

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_firstpaint: no display\n");
        return 1;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_firstpaint: the X server has no DAMAGE extension\n");
        return 1;
    }
    int major = 1;
    int minor = 1;
    XDamageQueryVersion(display, &major, &minor);
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    // New top-level windows are announced on the root window before they can be drawn.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double started = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench_firstpaint: fork");
        return 1;
    }
    if (pid == 0) {
        close(ConnectionNumber(display));
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "bench_firstpaint: cannot start %s: %s\n", argv[first],
                     std::strerror(errno));
        _exit(127);
    }

    std::printf("program-pid %ld\n", long(pid));
    std::fflush(stdout);

    std::set<Window> tracked;
    std::set<Window> mapped;
    auto track = [&](Window window) {
        // The damage object is made as soon as the window exists, so no drawing is missed.
        if (tracked.insert(window).second)
            XDamageCreate(display, window, XDamageReportNonEmpty);
    };

    double painted = -1;
    double cpuAtPaint = -1;
    const double deadline = started + timeoutS * 1000;
    int result = 0;
    while (painted < 0) {
        while (XPending(display) && painted < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
                !event.xcreatewindow.override_redirect) {
                track(event.xcreatewindow.window);
            } else if (event.type == MapNotify && event.xmap.event == root &&
                       !event.xmap.override_redirect) {
                const long owner = windowPid(display, event.xmap.window);
                if (owner == 0 || owner == long(pid)) {
                    track(event.xmap.window);
                    mapped.insert(event.xmap.window);
                }
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
                if (mapped.count(damage->drawable)) {
                    painted = nowMs();
                    cpuAtPaint = processCpuMs(pid);
                }
            }
        }
        if (painted >= 0)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_firstpaint: %s ended before its first paint\n",
                         argv[first]);
            return 3;
        }
        const double left = deadline - nowMs();
        if (left <= 0) {
            std::fprintf(stderr, "bench_firstpaint: no paint within %.0f s\n", timeoutS);
            result = 2;
            break;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left < 50 ? left + 1 : 50));
    }
    if (painted >= 0) {
        std::printf("first-paint-ms %.2f\n", painted - started);
        std::printf("cpu-ms %.2f\n", cpuAtPaint);
        std::fflush(stdout);
        if (stayS > 0)
            usleep(useconds_t(stayS * 1e6));
    }
    endProgram(pid);
    XCloseDisplay(display);
    return result;
}
