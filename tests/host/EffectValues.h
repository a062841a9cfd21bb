#pragma once

#include "HostedEffect.h"

#include <memory>
#include <ostream>

namespace QuillonHost
{
    /** The values of the effect that a state carries, normalised as the host sees them: the
        three parameters and the wrapper's bypass.
    */
    struct EffectValues
    {
        double trim, out, serial, bypass;
    };

    /** Equal within what a float parameter keeps of a double. */
    bool sameValues (const EffectValues& a, const EffectValues& b);

    std::ostream& operator<< (std::ostream& stream, const EffectValues& values);

    /** An active instance whose component holds the values, sent as a host sends them. */
    std::unique_ptr<HostedEffect> effectWith (const EffectValues& values);

    /** The component's values as its controller reads them when the host passes the chunk on.
        Throws if the controller refuses the chunk.
    */
    EffectValues componentValues (HostedEffect& effect, const Chunk& chunk);
}
