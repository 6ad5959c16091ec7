#include "app/standalone/VelorinStandaloneMidiCallback.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"

namespace
{
kvoxControllableAPI::ParameterValue* valueOf (VelorinEngine* engine, const char* path)
{
    if (engine == nullptr)
        return nullptr;

    auto* parameter = engine->getControllable()->getParameter (path);
    return parameter != nullptr ? parameter->getValue() : nullptr;
}
} // namespace

VelorinStandaloneMidiCallback::VelorinStandaloneMidiCallback (VelorinEngine* engineToPlay) : engine (engineToPlay)
{
    triggerPlayMode.attachTo (valueOf (engine, "master.triggerPlayMode"));
    editLoopIndexValue.attachTo (valueOf (engine, "editLoopIndex"));
}

void VelorinStandaloneMidiCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    constexpr int noteOffStatus = 0x8, noteOnStatus = 0x9;

    if (engine == nullptr || message.getRawDataSize() < 3)
        return;

    const auto* bytes = message.getRawData();
    const int status = bytes[0] >> 4;

    if (status != noteOffStatus && status != noteOnStatus)
        return;

    const auto& loops = engine->getLoops();
    const auto index = (unsigned int) (bytes[1] - VelorinEngine::firstLoopNote);

    if (index >= (unsigned int) VelorinEngine::numLoops || (int) index >= loops.size())
        return;

    auto* loop = loops.getObjectPointerUnchecked ((int) index);

    if (loop == nullptr)
        return;

    const int velocityByte = bytes[2];
    const bool noteOnWithVelocity = status == noteOnStatus && velocityByte != 0;

    if (triggerPlayMode.get())
    {
        if (noteOnWithVelocity)
            loop->requestTrigger (! loop->isTriggerOn(), 1.0f);
    }
    else
    {
        loop->requestTrigger (noteOnWithVelocity, (float) velocityByte * (1.0f / 127.0f));
    }

    if (noteOnWithVelocity)
        editLoopIndexValue.set ((int) index);
}
