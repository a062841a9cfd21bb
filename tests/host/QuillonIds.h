#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace QuillonIds
{
    // Parameter IDs as a host stores them in projects and automation.
    constexpr Steinberg::Vst::ParamID trim   = 0x00276C22;
    constexpr Steinberg::Vst::ParamID out    = 0x0001332E;
    constexpr Steinberg::Vst::ParamID serial = 0x1194F1F4;
    constexpr Steinberg::Vst::ParamID bypass = 0x62797073;

    // Normalised value of a plain value of the parameters' ranges.
    constexpr double normalisedDecibels (double db)  { return (db + 24.0) / 48.0; }
    constexpr double normalisedSerial (int number)    { return number / 1000000.0; }
}
