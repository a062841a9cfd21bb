#include "HostWindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace QuillonHost
{
    namespace
    {
        int ignoreXError (Display*, XErrorEvent*)
        {
            return 0;
        }
    }

    HostDisplay::HostDisplay()
    {
        // A desktop host draws its own text with fontconfig, so the library stays loaded when a
        // module that brought it in is unloaded. Without that, fontconfig would leave with the
        // module at exit, and LeakSanitizer would report the process-wide state that fontconfig
        // frees only in FcFini.
        dlopen ("libfontconfig.so.1", RTLD_LAZY | RTLD_NODELETE);

        XInitThreads();
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);
    }

    HostDisplay::~HostDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    HostWindow::HostWindow (Display* displayToUse, int width, int height)
        : display (displayToUse),
          window (XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                       static_cast<unsigned> (width), static_cast<unsigned> (height), 0, 0, 0))
    {
        XMapWindow (display, window);
        XSync (display, False);
    }

    HostWindow::~HostWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    unsigned HostWindow::numChildren() const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            XFree (children);

        return count;
    }
}
