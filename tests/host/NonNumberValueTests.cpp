#include "EffectValues.h"
#include "HostedEffect.h"
#include "QuillonIds.h"
#include "TestSignals.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace Steinberg;
using QuillonHost::AudioSignal;
using QuillonHost::Chunk;
using QuillonHost::HostedEffect;
using QuillonHost::ParameterChange;

// A host, a script or a damaged automation lane can hand the effect NaN where a normalised value
// belongs. NaN is no value: wherever it comes in, the parameter keeps the value it held.
namespace
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    struct Parameter
    {
        const char* name;
        Vst::ParamID id;
    };

    const Parameter allParameters[] { { "Input Drive", QuillonIds::trim }, { "Output Vol", QuillonIds::out },
                                      { "Serial No", QuillonIds::serial }, { "Bypass", QuillonIds::bypass } };

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    bool sameBits (const AudioSignal& a, const AudioSignal& b)
    {
        return sameBits (a[0], b[0]) && sameBits (a[1], b[1]);
    }

    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    /** The XML text of the processor's block at the chunk's start, for messages. */
    std::string xmlOf (const Chunk& chunk)
    {
        const auto textStart = chunk.begin() + std::min<std::ptrdiff_t> (8, static_cast<std::ptrdiff_t> (chunk.size()));
        return std::string (textStart, std::find (textStart, chunk.end(), 0));
    }

    /** A finite number in decimal digits, as in "-3.5", "4242.0" or "1.0e6": no "nan" or "inf". */
    bool isDecimalNumber (const std::string& text)
    {
        char* end = nullptr;
        const auto value = std::strtod (text.c_str(), &end);

        return ! text.empty() && text.find_first_not_of ("0123456789.-e") == std::string::npos
            && end == text.c_str() + text.size() && std::isfinite (value);
    }

    /** Whether every "value" in the saved chunk is a decimal number, as the effect's own reader
        takes it back.
    */
    ::testing::AssertionResult holdsDecimalValues (const Chunk& chunk)
    {
        const auto text = xmlOf (chunk);
        const std::string attribute = "value=\"";
        auto numValues = 0;

        for (auto start = text.find (attribute); start != std::string::npos; start = text.find (attribute, start), ++numValues)
        {
            start += attribute.size();
            const auto value = text.substr (start, text.find ('"', start) - start);

            if (! isDecimalNumber (value))
                return ::testing::AssertionFailure() << "the save holds the value \"" << value << "\"";
        }

        if (numValues != 3)
            return ::testing::AssertionFailure() << "the save holds " << numValues << " values";

        return ::testing::AssertionSuccess();
    }

    /** Whether a new instance restores the chunk and saves it again byte for byte. */
    ::testing::AssertionResult comesBackInANewInstance (const Chunk& chunk)
    {
        HostedEffect fresh;

        if (fresh.setState (chunk) != kResultOk)
            return ::testing::AssertionFailure() << "a new instance refused the save";

        if (const auto resaved = fresh.getState(); resaved != chunk)
            return ::testing::AssertionFailure() << "a new instance saves " << xmlOf (resaved) << " for " << xmlOf (chunk);

        return ::testing::AssertionSuccess();
    }

    //==============================================================================
    enum class Route { setParamNormalizedBeforeActivation, firstBlock, laterBlock, laterBlockAfterANumber };

    const char* describe (Route route)
    {
        switch (route)
        {
            case Route::setParamNormalizedBeforeActivation: return "setParamNormalized before activation";
            case Route::firstBlock:                         return "the first block's parameter changes";
            case Route::laterBlock:                         return "a later block's parameter changes";
            case Route::laterBlockAfterANumber:             return "a later block's parameter changes, after a number";
        }

        return "";
    }

    /** The values a session holds before the NaN; the bypass is on only where it is sent the NaN,
        so that the other rows are heard.
    */
    QuillonHost::EffectValues heldValues (Vst::ParamID nanFor)
    {
        return { QuillonIds::normalisedDecibels (6.0), QuillonIds::normalisedDecibels (-3.5),
                 QuillonIds::normalisedSerial (4242), nanFor == QuillonIds::bypass ? 1.0 : 0.0 };
    }

    /** A value for the parameter other than the one it holds. */
    double anotherValue (Vst::ParamID id)
    {
        switch (id)
        {
            case QuillonIds::trim:   return QuillonIds::normalisedDecibels (-12.0);
            case QuillonIds::out:    return QuillonIds::normalisedDecibels (12.0);
            case QuillonIds::serial: return QuillonIds::normalisedSerial (777);
            default:                 return 0.0;
        }
    }

    /** The values that a session leaves: those it held, but for a number sent before the NaN. */
    QuillonHost::EffectValues valuesAfter (Vst::ParamID id, Route route)
    {
        auto values = heldValues (id);

        if (route == Route::laterBlockAfterANumber)
        {
            auto& value = id == QuillonIds::trim ? values.trim
                        : id == QuillonIds::out ? values.out
                        : id == QuillonIds::serial ? values.serial
                        : values.bypass;
            value = anotherValue (id);
        }

        return values;
    }

    struct Session
    {
        AudioSignal output;
        Chunk state;
        double valueReadBack;
    };

    /** Values as a host sets them while stopped, then what the route sends the parameter, with
        or without a NaN; then audio in three stretches. The serial number is read when the
        effect is activated and heard from the activation after, so the last stretch follows two.
    */
    Session session (Vst::ParamID id, Route route, bool sendNaN)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int32 blockSize = 512;
        constexpr std::size_t stretch = 8 * blockSize;

        const auto held = heldValues (id);
        HostedEffect effect;
        auto& controller = effect.controller();
        controller.setParamNormalized (QuillonIds::trim, held.trim);
        controller.setParamNormalized (QuillonIds::out, held.out);
        controller.setParamNormalized (QuillonIds::serial, held.serial);
        controller.setParamNormalized (QuillonIds::bypass, held.bypass);

        if (route == Route::setParamNormalizedBeforeActivation && sendNaN)
            controller.setParamNormalized (id, nan);

        std::vector<ParameterChange> firstBlock, laterBlock;

        if (route == Route::firstBlock && sendNaN)
            firstBlock.push_back ({ id, nan });

        if (route == Route::laterBlockAfterANumber)
            laterBlock.push_back ({ id, anotherValue (id) });

        if ((route == Route::laterBlock || route == Route::laterBlockAfterANumber) && sendNaN)
            laterBlock.push_back ({ id, nan });

        const auto input = QuillonHost::testProgramme (sampleRate, 3 * stretch);
        const auto stretchOfInput = [&] (std::size_t index) { return QuillonHost::excerpt (input, index * stretch, stretch); };

        effect.activate (sampleRate, blockSize);
        const AudioSignal stretches[] { effect.process (stretchOfInput (0), blockSize, firstBlock),
                                        effect.process (stretchOfInput (1), blockSize, laterBlock),
                                        [&]
                                        {
                                            effect.activate (sampleRate, blockSize);
                                            effect.activate (sampleRate, blockSize);
                                            return effect.process (stretchOfInput (2), blockSize);
                                        }() };

        Session result { {}, effect.getState(), controller.getParamNormalized (id) };

        for (const auto& part : stretches)
            for (std::size_t c = 0; c < 2; ++c)
                result.output[c].insert (result.output[c].end(), part[c].begin(), part[c].end());

        return result;
    }
}

// Each session is compared with the same session in which the NaN was never sent.
TEST (HostNonNumberValues, ANaNOnAnyRouteLeavesTheParameterTheOutputAndTheSaveAsTheyWere)
{
    for (const auto& parameter : allParameters)
    {
        for (const auto route : { Route::setParamNormalizedBeforeActivation, Route::firstBlock, Route::laterBlock,
                                  Route::laterBlockAfterANumber })
        {
            SCOPED_TRACE (std::string ("NaN for ") + parameter.name + " through " + describe (route));
            const auto withoutNaN = session (parameter.id, route, false);
            const auto withNaN = session (parameter.id, route, true);

            EXPECT_TRUE (sameBits (withNaN.valueReadBack, withoutNaN.valueReadBack))
                << "the controller reads back " << withNaN.valueReadBack << " where it held " << withoutNaN.valueReadBack;
            EXPECT_TRUE (sameBits (withNaN.output, withoutNaN.output)) << "the output differs from a session without the NaN";
            EXPECT_TRUE (withNaN.state == withoutNaN.state) << "the save differs: " << xmlOf (withNaN.state);
            EXPECT_TRUE (holdsDecimalValues (withNaN.state));

            HostedEffect fresh;
            ASSERT_EQ (fresh.setState (withNaN.state), kResultOk);
            EXPECT_TRUE (fresh.getState() == withNaN.state) << "a new instance saves " << xmlOf (fresh.getState());
            const auto restored = QuillonHost::componentValues (fresh, withNaN.state);
            EXPECT_TRUE (QuillonHost::sameValues (restored, valuesAfter (parameter.id, route))) << "a new instance restores " << restored;
        }
    }
}

TEST (HostNonNumberValues, ATextThatReadsAsNaNIsRefusedAndEveryOtherKeepsItsMeaning)
{
    struct TextCase
    {
        Parameter parameter;
        const char* text;
        std::optional<double> value;
    };

    std::vector<TextCase> cases;

    for (const auto& parameter : allParameters)
        for (const auto* text : { "nan", "NaN", "-nan", " NAN", "nan dB" })
            cases.push_back ({ parameter, text, std::nullopt });

    // Decibels, limited to the range; a text that is no number reads as 0 dB.
    const auto& [drive, output, serial, bypass] = allParameters;

    for (const auto& parameter : { drive, output })
    {
        for (const auto& [text, db] : { std::pair<const char*, double> { "6", 6.0 }, { "-24", -24.0 }, { "inf", 24.0 },
                                        { "-inf", -24.0 }, { "100", 24.0 }, { "-3.5 dB", -3.5 }, { "abc", 0.0 } })
            cases.push_back ({ parameter, text, QuillonIds::normalisedDecibels (db) });
    }

    // Whole numbers from the start of the text, limited to the range; no digits read as 0.
    for (const auto& [text, number] : { std::pair<const char*, int> { "6", 6 }, { "-24", 0 }, { "inf", 0 },
                                        { "100", 100 }, { "4242.9", 4242 }, { "abc", 0 } })
        cases.push_back ({ serial, text, QuillonIds::normalisedSerial (number) });

    // On and off by name, otherwise on for any whole number but 0.
    for (const auto& [text, on] : { std::pair<const char*, bool> { "6", true }, { "-24", true }, { "inf", false },
                                    { "100", true }, { "abc", false }, { "On", true }, { "off", false } })
        cases.push_back ({ bypass, text, on ? 1.0 : 0.0 });

    HostedEffect effect;
    auto& controller = effect.controller();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\" for " + c.parameter.name);
        auto text = Vst::StringConvert::convert (std::string (c.text));
        Vst::ParamValue value = 0.25;
        const auto result = controller.getParamValueByString (c.parameter.id, text.data(), value);

        if (c.value.has_value())
        {
            EXPECT_EQ (result, kResultOk);
            EXPECT_NEAR (value, *c.value, 1.0e-7);
        }
        else
        {
            EXPECT_EQ (result, kResultFalse);
        }
    }
}

//==============================================================================
namespace
{
    /** What a careless host, a script or a damaged project might send: NaN of either sign and
        with a payload, infinities, denormals, -0.0, doubles far outside [0, 1], and half the time
        an ordinary value.
    */
    double randomValue (std::mt19937_64& random)
    {
        static const double nans[] { nan, -nan, std::numeric_limits<double>::signaling_NaN() };
        static const double unusual[] { infinity, -infinity, std::numeric_limits<double>::denorm_min(), -1.0e-310,
                                        1.0e-310, -0.0, 0.0, 1.0, 1.0e300, -1.0e300, std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::lowest(), -3.7, 1.5, 1.0e9 };

        switch (random() % 4)
        {
            case 0:  return nans[random() % std::size (nans)];
            case 1:  return unusual[random() % std::size (unusual)];
            default: return std::uniform_real_distribution<double> (0.0, 1.0) (random);
        }
    }

    Vst::ParamID randomParameter (std::mt19937_64& random)
    {
        return allParameters[random() % std::size (allParameters)].id;
    }

    std::vector<ParameterChange> withoutNaN (std::vector<ParameterChange> changes)
    {
        changes.erase (std::remove_if (changes.begin(), changes.end(),
                                       [] (const ParameterChange& c) { return std::isnan (c.normalisedValue); }),
                       changes.end());
        return changes;
    }
}

// One effect is sent random values on both routes, its twin the same without the NaNs. The
// twin is what the effect must stay: the same output to the bit, the same values on the
// controller, the same save.
TEST (HostNonNumberValues, AnEffectSentRandomValuesStaysTheTwinThatWasSentAllButTheNaNs)
{
    constexpr int32 largestBlock = 1024;
    std::mt19937_64 random (20261215);

    for (const auto sampleRate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        HostedEffect effect, twin;
        effect.activate (sampleRate, largestBlock);
        twin.activate (sampleRate, largestBlock);

        const auto input = QuillonHost::testProgramme (sampleRate, 1 << 17);
        std::size_t position = 0;
        auto numSaves = 0, numNaNs = 0;

        for (auto step = 0; step < 300; ++step)
        {
            SCOPED_TRACE ("step " + std::to_string (step));
            const auto action = random() % 20;

            if (action < 7)
            {
                const auto id = randomParameter (random);
                const auto value = randomValue (random);
                numNaNs += std::isnan (value) ? 1 : 0;

                effect.controller().setParamNormalized (id, value);

                if (! std::isnan (value))
                    twin.controller().setParamNormalized (id, value);
            }
            else if (action < 17)
            {
                std::vector<ParameterChange> changes;

                // Up to three points in a parameter's queue, so that NaNs come before, between and
                // after numbers.
                for (const auto& parameter : allParameters)
                    if (random() % 3 == 0)
                        for (auto points = 1 + random() % 3; points > 0; --points)
                            changes.push_back ({ parameter.id, randomValue (random) });

                numNaNs += static_cast<int> (changes.size() - withoutNaN (changes).size());

                const auto length = 1 + static_cast<std::size_t> (random() % largestBlock);

                if (position + length > input[0].size())
                    position = 0;

                const auto block = QuillonHost::excerpt (input, position, length);
                position += length;

                const auto output = effect.process (block, static_cast<int32> (length), changes);
                ASSERT_TRUE (QuillonHost::finiteFrom (output, 0));
                ASSERT_TRUE (sameBits (output, twin.process (block, static_cast<int32> (length), withoutNaN (changes))));
            }
            else if (action < 18)
            {
                effect.activate (sampleRate, largestBlock);
                twin.activate (sampleRate, largestBlock);
            }
            else
            {
                const auto saved = effect.getState();
                ++numSaves;

                ASSERT_TRUE (saved == twin.getState()) << "the save differs from the twin's: " << xmlOf (saved);
                ASSERT_TRUE (holdsDecimalValues (saved));
                ASSERT_TRUE (comesBackInANewInstance (saved));
            }

            for (const auto& parameter : allParameters)
            {
                const auto value = effect.controller().getParamNormalized (parameter.id);
                ASSERT_TRUE (value >= 0.0 && value <= 1.0) << parameter.name << " reads " << value;
                ASSERT_TRUE (sameBits (value, twin.controller().getParamNormalized (parameter.id))) << parameter.name;
            }
        }

        EXPECT_GT (numSaves, 5);
        EXPECT_GT (numNaNs, 20);
    }
}
