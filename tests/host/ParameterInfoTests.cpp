/*
 * Checks what the VST 3 controller reports for each parameter. There must be four entries in a
 * fixed order, with titles, short titles, units, step counts, defaults, flags and unit ID that
 * match a table. On a fresh instance, each current normalised value must equal its default. Index
 * 4, one past the last, must be refused.
 */
#include "HostedEffect.h"
#include "QuillonIds.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

using namespace Steinberg;

namespace
{
    // One row per getParameterInfo index; the row order is the order in which the controller must
    // list the parameters.
    struct ExpectedParameter
    {
        Vst::ParamID id;
        const char* title;
        const char* shortTitle;
        int32 stepCount;
        // A normalised value, compared to within 1e-7.
        double defaultValue;
        // The whole flag word must match exactly, so any extra flag fails the row.
        int32 flags;
    };

    // The short title is JUCE's name cut to 8 characters. JUCE gives a step count only to
    // discrete parameters, and its AudioParameterInt is not one, so "Serial No" has none.
    const ExpectedParameter expectedParameters[]
    {
        { QuillonIds::trim,   "Input Drive", "Input Dr", 0,       0.5,      Vst::ParameterInfo::kCanAutomate },
        { QuillonIds::out,    "Output Vol",  "Output V", 0,       0.5,      Vst::ParameterInfo::kCanAutomate },
        { QuillonIds::serial, "Serial No",   "Serial N", 0,       0.123456, Vst::ParameterInfo::kCanAutomate },
        { QuillonIds::bypass, "Bypass",      "Bypass",   1,       0.0,      Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass },
    };
}

TEST (HostParameterInfo, ControllerListsTheThreeParametersThenTheBypass)
{
    QuillonHost::HostedEffect effect;
    auto& controller = effect.controller();

    ASSERT_EQ (controller.getParameterCount(), 4);

    for (int32 index = 0; index < 4; ++index)
    {
        // The table is indexed by the controller's index, so a reordering fails on the ID check
        // even if every parameter is present.
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.title);

        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (index, info), kResultOk);

        EXPECT_EQ (info.id, expected.id);
        EXPECT_EQ (Vst::StringConvert::convert (info.title), expected.title);
        EXPECT_EQ (Vst::StringConvert::convert (info.shortTitle), expected.shortTitle);
        EXPECT_EQ (Vst::StringConvert::convert (info.units), "");
        EXPECT_EQ (info.stepCount, expected.stepCount);
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultValue, 1.0e-7);
        EXPECT_EQ (info.flags, expected.flags);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);

        // Nothing has been set yet, so the current value must still equal the advertised default.
        EXPECT_NEAR (controller.getParamNormalized (expected.id), expected.defaultValue, 1.0e-7);
    }

    Vst::ParameterInfo beyond {};
    // Asking for one past the end must give any result other than kResultOk.
    EXPECT_NE (controller.getParameterInfo (4, beyond), kResultOk);
}
