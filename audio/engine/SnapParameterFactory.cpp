/*
 * Builds pairs of mode and times parameters, refills a times list when its mode is written, and
 * translates modes to and from text. createSnapParameters registers the pair and its listener
 * before it writes the first mode, so that very write runs parameterChanged and fills the first
 * grid. The two arrays are parallel; pairsLock covers them, not the rebuilding of a list.
 */
#include "audio/engine/SnapParameterFactory.h"

#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"

namespace
{
constexpr int snapModes[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
constexpr int initialModeIndex = 7; // 16 divisions
const char* const loopSnapModeName = "loopSnapMode";
} // namespace

int SnapModeValueConverter::intToString (const int& in, juce::String& out)
{
    out = in == offMode ? juce::String ("Off") : "1/" + juce::String (in);
    return 0;
}

// A refusal leaves out untouched. "1/16" and "16" both give 16, since only the text after the
// first slash counts; "1/0" is refused.
int SnapModeValueConverter::stringToInt (const juce::String& in, int& out)
{
    if (in == "Off")
    {
        out = offMode;
        return 0;
    }

    const auto slash = in.indexOfChar ('/');
    const auto number = slash >= 0 ? in.substring (slash + 1) : in;

    if (! number.trimStart().containsAnyOf ("0123456789"))
        return kvoxControllableAPI::statusOutOfRange;

    const int parsed = parseInt (number);

    if (parsed <= 0)
        return kvoxControllableAPI::statusOutOfRange;

    out = parsed;
    return 0;
}

//==============================================================================
SnapParameterFactory::~SnapParameterFactory()
{
    const juce::ScopedLock sl (pairsLock);

    // The modes are reference counted and can outlive the factory, so each must drop its pointer
    // to it here.
    for (auto* mode : modes)
        mode->removeListener (this, true);
}

const int* SnapParameterFactory::getModeList (int& count) noexcept
{
    count = (int) std::size (snapModes);
    return snapModes;
}

int SnapParameterFactory::getNumPairs() const
{
    const juce::ScopedLock sl (pairsLock);
    return modes.size();
}

SnapParameterFactory::SnapParameters SnapParameterFactory::createSnapParameters (const juce::String& timesName,
                                                                                 const juce::String& modeName)
{
    SnapParameters pair;
    pair.times = kvoxControllableLib::sharedIndirectFloatType->createParameter (timesName);
    pair.mode = kvoxControllableLib::sharedIntType->createParameter (modeName);

    {
        // Both entries go in under one lock, so a mode's index is also the index of its times.
        const juce::ScopedLock sl (pairsLock);
        times.add (pair.times.get());
        modes.add (pair.mode.get());
    }

    auto* modeList = pair.mode->getValueList();

    for (int mode : snapModes)
        modeList->addInt (mode);

    if (modeName == loopSnapModeName)
        modeList->addInt (SnapModeValueConverter::offMode);

    pair.mode->addListener (this, true);
    pair.mode->setValueConverter (new SnapModeValueConverter());

    kvoxControllableHandle::IntParamDefHandle handle (pair.mode.get());
    handle.value.set (snapModes[initialModeIndex]);
    handle.defaultValue.set (snapModes[initialModeIndex]);
    return pair;
}

void SnapParameterFactory::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    kvoxControllableAPI::ParameterPtr timesParameter;

    {
        const juce::ScopedLock sl (pairsLock);
        const int index = modes.indexOf (parameter.get());

        if (index < 0)
            return;

        // The counted pointer keeps the times alive once the lock is released; the rebuild and the
        // listeners it informs then run without pairsLock held.
        timesParameter = times[index];
    }

    const int n = parameter->getValue()->getInt();
    auto* list = timesParameter->getValueList();

    kvoxControllableLib::PostponedUpdateScope scope;
    scope.addParameter (timesParameter.get());
    list->clear();

    // The end is inclusive: n = 4 gives five points, 0, 0.25, 0.5, 0.75 and 1, and offMode gives
    // 1025.
    for (int j = 0; j <= n; ++j)
        list->addFloat (getSnapTime (j, n));

    // The scope informs the times' listeners once, when it ends.
}
