/*
 * Applies the defaults for a sample to a stand-alone set of four parameters and compares all four
 * results exactly. The cases pair file names with either the bass values or the general ones, and
 * a null item must get the general ones. Each case starts from fresh parameters, so nothing
 * carries over from the one before.
 */
#include "audio/engine/CorvelDefaults.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankSample.h"
#include "params/Controllables.h"
#include "params/ParameterTypes.h"
#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

namespace
{
struct CorvelParameters : kvoxControllableLib::BasicControllable
{
    CorvelParameters()
    {
        for (const auto* name : { "corvel.sensitivityFactor", "corvel.transientFactor", "corvel.smoothingFactor", "corvel.pitchCorrectFactor" })
        {
            auto* parameter = kvoxControllableLib::sharedFloatType->createParameter (name);
            parameter->getMinimum()->setFloat (-1000.0);
            parameter->getMaximum()->setFloat (1000.0);
            // -1 is none of the expected defaults, so a parameter that was left unwritten shows up
            // in the comparison. The limits are wide enough to hold both -1 and 46.
            parameter->getValue()->setFloat (-1.0);
            addParameter (parameter, true);
        }
    }

    std::vector<double> values()
    {
        std::vector<double> result;
        // The order must match the expected vectors in the test, which are compared position by
        // position.
        for (const auto* name : { "corvel.sensitivityFactor", "corvel.transientFactor", "corvel.smoothingFactor", "corvel.pitchCorrectFactor" })
            result.push_back (getParameter (name)->getValue()->getFloat());
        return result;
    }
};
} // namespace

TEST (CorvelDefaults, BassSamplesGetTheirOwnDefaults)
{
    velorin::test::LibraryFile library;
    SQLiteTransaction transaction;
    const auto sample = [&] (const char* fileName) { return SoundbankSample::Ptr (new SoundbankSample (fileName, nullptr, nullptr, transaction, {})); };

    // The vectors are compared without tolerance, so the bass value is the float 1.1 widened to
    // double, 1.100000023841858; a plain 1.1 would not be equal.
    const std::vector<double> bass { 0.0, (double) 1.1f, 46.0, 0.0 }, other { 0.5, 1.0, 46.0, 0.0 };
    // "bsa" and "sub" in lower case mark a bass sample, while "BSA" gets the general values: the
    // match depends on case.
    const std::pair<SoundbankSample::Ptr, std::vector<double>> cases[] = {
        { sample ("01bsa095_Groove_e_1.wav"), bass },
        { sample ("01sub095_Groove_e_1.wav"), bass },
        { sample ("01BSA095_Groove_e_1.wav"), other },
        { sample ("01syn100_Lead2F_1.wav"), other },
        { nullptr, other },
    };

    for (const auto& [item, expected] : cases)
    {
        juce::ReferenceCountedObjectPtr<CorvelParameters> parameters (new CorvelParameters());
        applyCorvelDefaultsForItem (item.get(), parameters.get());
        EXPECT_EQ (parameters->values(), expected)
            << (item != nullptr ? item->getName() : juce::String ("no item"));
    }

    EXPECT_EQ ((double) 1.1f, 1.100000023841858);
    // With neither item nor parameters the call has nothing to write and must simply return.
    applyCorvelDefaultsForItem (nullptr, nullptr);
}
