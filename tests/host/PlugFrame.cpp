/*
 * Implements the test host's frame. A resize request is counted and answered at once by passing
 * the new size to the view. An interface query returns either the frame itself or the host's run
 * loop.
 */
#include "PlugFrame.h"

namespace QuillonHost
{
    using namespace Steinberg;

    tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        // A host resizes its window to the request and then confirms the size to the view.
        ++resizeRequests;
        // The view's onSize result becomes the frame's answer.
        return view->onSize (newSize);
    }

    tresult PLUGIN_API PlugFrame::queryInterface (const TUID requestedIid, void** obj)
    {
        if (FUnknownPrivate::iidEqual (requestedIid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        // A run-loop query is passed on to the run loop, which answers it itself.
        if (FUnknownPrivate::iidEqual (requestedIid, Linux::IRunLoop::iid))
            return runLoop.queryInterface (requestedIid, obj);

        *obj = nullptr;
        return kNoInterface;
    }
}
