// The SDK copy inside JUCE defines no identifiers for its view interfaces; a host defines them.
#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg
{
    DEF_CLASS_IID (IPlugView)
    DEF_CLASS_IID (IPlugFrame)
    DEF_CLASS_IID (Linux::IRunLoop)
    DEF_CLASS_IID (Linux::IEventHandler)
    DEF_CLASS_IID (Linux::ITimerHandler)
}
