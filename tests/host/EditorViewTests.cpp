/*
 * Hosts the effect's editor view in an X11 window the way a host would. The fixture opens a
 * display and a hosted effect, plus a run loop and a plug frame built on that loop. The tests
 * check the view's platform support, initial size and resizing, then attach it to a host window
 * and pump the loop. They also check that removing the view leaves no event handlers or timers on
 * the loop.
 */
#include "HostedEffect.h"
#include "HostRunLoop.h"
#include "HostWindow.h"
#include "PlugFrame.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
    class HostEditorView : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A failed assertion in SetUp skips the test body, so every test here needs a display.
            ASSERT_NE (display.get(), nullptr) << "editor views need an X display (run under xvfb-run)";
        }

        IPtr<IPlugView> createEditorView()
        {
            return owned (effect.controller().createView (Vst::ViewType::kEditor));
        }

        QuillonHost::HostDisplay display;
        QuillonHost::HostedEffect effect;
        // Members are built in declaration order, so the run loop exists before frame takes a
        // reference to it and outlives frame on destruction.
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

    // An unknown view type must yield no view.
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

    QuillonHost::HostWindow window (display.get(), size.getWidth(), size.getHeight());
    // The frame, which carries the host's run loop, is set before attached.
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultOk);

    // Pumping for 300 ms gives the editor time to register its handlers and embed its window.
    runLoop->pump (300ms);

    // JUCE hands its X11 connection to the host's loop rather than running a thread of its own.
    EXPECT_GT (runLoop->numEventHandlers(), 0u);
    EXPECT_GE (window.numChildren(), 1u) << "the editor did not embed a window";

    EXPECT_EQ (view->removed(), kResultOk);
    // Clearing the frame and dropping the last reference release the view. The short pump that
    // follows lets any deferred cleanup run before the counts are checked.
    view->setFrame (nullptr);
    view = nullptr;
    runLoop->pump (50ms);

    EXPECT_EQ (runLoop->numEventHandlers(), 0u);
    EXPECT_EQ (runLoop->numTimers(), 0u);
}
