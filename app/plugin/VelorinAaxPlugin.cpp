// The describing side of "Velorin 3.aaxplugin": the library's entry points (platform/aax) ask this
// module for the plug-in's description, which it reads from one processor made and destroyed
// without processing.

#include "app/plugin/VelorinPluginIdentity.h"
#include "app/plugin/VelorinPluginProcessor.h"
#include "platform/aax/AcfInterfaces.h"

namespace
{
constexpr std::uint16_t allMidiChannels = 0xffff; // sixteen channels, one bit each

class VelorinAaxDescriber final : public velorin::aax::PluginDescriber
{
public:
    // Registration sits in the constructor, so the static object at the end of the file announces
    // itself while the library's statics are built, before startup() has run.
    VelorinAaxDescriber() { velorin::aax::setPluginDescriber (this); }
    ~VelorinAaxDescriber() override { velorin::aax::setPluginDescriber (nullptr); }

    void startup() override { juce::initialiseJuce_GUI(); }

    void shutdown() override
    {
        // What the processor let go of through the message loop goes before the framework does.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        juce::shutdownJuce_GUI();
    }

    bool describe (velorin::aax::PluginDescription& description) override
    {
        using namespace VelorinPluginIdentity;

        // The framework's base constructor reads this setting, so it must be set before the
        // processor is made. It is put back right after, or a processor made later would take
        // itself for an AAX one.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        if (processor == nullptr)
            return false;

        description.productName = pluginName;
        description.pluginName = pluginName;
        description.manufacturerName = vendor;
        description.effectId = aaxEffectId;
        description.version = packedVersion;
        // Packs the characters big-endian: "Orvn" becomes 0x4f72766e.
        description.manufacturerId = fourCharCode (manufacturerCode);
        description.productId = fourCharCode (productCode);

        description.hasMidiInput = processor->acceptsMidi();
        description.hasMidiOutput = processor->producesMidi() || processor->isMidiEffect();

        if (description.hasMidiInput)
        {
            description.midiInputName = pluginName;
            description.midiInputChannelMask = allMidiChannels;
        }

        // The processor declares no inputs, so the first pass adds nothing and the second adds the
        // sixteen outputs "1-2" to "31-32".
        for (const bool isInput : { true, false })
        {
            auto& buses = isInput ? description.inputBuses : description.outputBuses;

            for (int i = 0; i < processor->getBusCount (isInput); ++i)
            {
                const auto* bus = processor->getBus (isInput, i);
                // The default layout is used because a disabled bus has no channels in its current
                // one: "3-4" is off by default, yet reports 2 channels here.
                buses.push_back ({ bus->getName().toStdString(), bus->getDefaultLayout().size(), bus->isEnabledByDefault() });
            }
        }

        // The processor's constructor publishes the host parameters, so the count is complete
        // without preparing it.
        description.numParameters = processor->getParameters().size();
        // Both values stay 0 until a processor is prepared, so this is false for one that was only
        // constructed.
        description.describingProcessorPrepared = processor->getSampleRate() > 0.0 || processor->getBlockSize() > 0;
        return true;
    }

    // The count goes up in the processor's constructor and down in its destructor; the one
    // describe() makes is gone again when that call returns.
    int countLiveProcessors() override { return VelorinPluginProcessor::liveProcessorCount.load(); }
};

VelorinAaxDescriber describer;
} // namespace
