#pragma once

// Xlib's display type, declared as Xlib does, so that its macros (None, Bool, Status...) stay
// out of the files that include this one.
typedef struct _XDisplay Display;

namespace QuillonHost
{
    /** The X display connection of a desktop host, which keeps running through X errors as any
        host does: JUCE installs no handler of its own inside a plug-in, and under Xvfb without a
        window manager some of the atoms it sets do not exist. Like a desktop host, the process
        also keeps fontconfig loaded for itself.
    */
    class HostDisplay
    {
    public:
        HostDisplay();
        ~HostDisplay();

        HostDisplay (const HostDisplay&) = delete;
        HostDisplay& operator= (const HostDisplay&) = delete;

        /** Null when there is no X display to connect to. */
        Display* get() const noexcept  { return display; }

    private:
        Display* display = nullptr;
    };

    /** A host's editor window: a top-level X11 window that the plug-in view embeds itself in. */
    class HostWindow
    {
    public:
        HostWindow (Display* displayToUse, int width, int height);
        ~HostWindow();

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        /** The X window id, as the view's attached() takes it. */
        unsigned long id() const noexcept  { return window; }

        unsigned numChildren() const;

    private:
        Display* display;
        unsigned long window;
    };
}
