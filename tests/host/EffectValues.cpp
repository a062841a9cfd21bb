/*
 * Builds a HostedEffect with given parameter values, reads the controller's values back after a
 * component-state chunk, and compares or prints those values in tests. The values are normalized,
 * and so is the EffectValues struct.
 */
#include "EffectValues.h"

#include "QuillonIds.h"

#include <cmath>
#include <stdexcept>

namespace QuillonHost
{
    using namespace Steinberg;

    bool sameValues (const EffectValues& a, const EffectValues& b)
    {
        // Trim and out tolerate an error of 1e-6, serial a tighter 1e-7, and bypass must match
        // exactly.
        return std::abs (a.trim - b.trim) < 1.0e-6 && std::abs (a.out - b.out) < 1.0e-6
            && std::abs (a.serial - b.serial) < 1.0e-7 && a.bypass == b.bypass;
    }

    std::ostream& operator<< (std::ostream& stream, const EffectValues& values)
    {
        return stream << "{ trim " << values.trim << ", out " << values.out << ", serial " << values.serial
                      << ", bypass " << values.bypass << " }";
    }

    std::unique_ptr<HostedEffect> effectWith (const EffectValues& values)
    {
        auto effect = std::make_unique<HostedEffect>();
        effect->activate (48000.0, 512);
        // The values are flushed only after activation at 48 kHz with 512-sample blocks.
        effect->flushParameters ({ { QuillonIds::trim, values.trim }, { QuillonIds::out, values.out },
                                   { QuillonIds::serial, values.serial }, { QuillonIds::bypass, values.bypass } });
        return effect;
    }

    EffectValues componentValues (HostedEffect& effect, const Chunk& chunk)
    {
        // Throwing turns a refused chunk into a test failure that carries this message, instead of
        // a set of stale values.
        if (effect.setComponentState (chunk) != kResultOk)
            throw std::runtime_error ("IEditController::setComponentState refused the chunk");

        auto& controller = effect.controller();
        return { controller.getParamNormalized (QuillonIds::trim), controller.getParamNormalized (QuillonIds::out),
                 controller.getParamNormalized (QuillonIds::serial), controller.getParamNormalized (QuillonIds::bypass) };
    }
}
