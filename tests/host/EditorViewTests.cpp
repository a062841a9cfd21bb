#include "HostedEffect.h"
#include "HostRunLoop.h"
#include "PlugFrame.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
    // Like any host, keep running through X errors: JUCE installs no handler of its own inside a
    // plug-in, and under Xvfb without a window manager some of the atoms it sets do not exist.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    /** A host's editor window: a top-level X11 window that the plug-in view embeds itself in. */
    class HostWindow
    {
    public:
        HostWindow (Display* displayToUse, int width, int height)
            : display (displayToUse),
              window (XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                           static_cast<unsigned> (width), static_cast<unsigned> (height), 0, 0, 0))
        {
            XMapWindow (display, window);
            XSync (display, False);
        }

        ~HostWindow()
        {
            XDestroyWindow (display, window);
            XSync (display, False);
        }

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        Window id() const noexcept  { return window; }

        unsigned numChildren() const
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

    private:
        Display* display;
        Window window;
    };

    class HostEditorView : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            XInitThreads();
            XSetErrorHandler (ignoreXError);
            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr) << "editor views need an X display (run under xvfb-run)";
        }

        void TearDown() override
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        IPtr<IPlugView> createEditorView()
        {
            return owned (effect.controller().createView (Vst::ViewType::kEditor));
        }

        Display* display = nullptr;
        QuillonHost::HostedEffect effect;
        IPtr<QuillonHost::HostRunLoop> runLoop = owned (new QuillonHost::HostRunLoop());
        QuillonHost::PlugFrame frame { *runLoop };
    };
}

TEST_F (HostEditorView, ControllerOffersAnX11EditorView)
{
    const auto view = createEditorView();
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultFalse);

    // The plug-in's own editor: 800 x 500 at first, and resizable.
    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 800);
    EXPECT_EQ (size.getHeight(), 500);
    EXPECT_EQ (view->canResize(), kResultTrue);

    EXPECT_EQ (owned (effect.controller().createView ("no such view")), nullptr);
}

TEST_F (HostEditorView, AttachesToAHostWindowAndRunsOnTheHostsRunLoop)
{
    auto view = createEditorView();
    ASSERT_NE (view, nullptr);

    ViewRect size {};
    ASSERT_EQ (view->getSize (&size), kResultOk);
    ASSERT_GT (size.getWidth(), 0);
    ASSERT_GT (size.getHeight(), 0);

    HostWindow window (display, size.getWidth(), size.getHeight());
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultOk);

    runLoop->pump (300ms);

    // JUCE hands its X11 connection to the host's loop rather than running a thread of its own.
    EXPECT_GT (runLoop->numEventHandlers(), 0u);
    EXPECT_GE (window.numChildren(), 1u) << "the editor did not embed a window";

    EXPECT_EQ (view->removed(), kResultOk);
    view->setFrame (nullptr);
    view = nullptr;
    runLoop->pump (50ms);

    EXPECT_EQ (runLoop->numEventHandlers(), 0u);
    EXPECT_EQ (runLoop->numTimers(), 0u);
}
