#pragma once

#include "audio/engine/VelorinLoop.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

/**
    A miniature keyboard of all loop slots: keys of slots holding a sample are lit, and the octave
    the pad view shows is framed. A click on any key selects that key's octave in the selector's
    own int parameter "selectedViewOctave" (0 … 5; no part of the engine's tree), which the
    key-assignment area follows.

    Threads: message thread only; the loop states hear "totalLength" on the message thread.
*/
class OctaveSelector : public juce::Component,
                       public juce::SettableTooltipClient,
                       public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Watches one loop's "totalLength" and repaints the selector when it changes. */
    class LoopState : public kvoxControllableAPI::ParameterChangeListener
    {
    public:
        LoopState (VelorinLoop& loop, juce::Component& componentToRepaint);
        ~LoopState() override;

        /** Whether the slot holds a sample ("totalLength" above 0). */
        bool hasSample() const { return totalLength.get() > 0; }
        int getLoopIndex() const noexcept { return loopIndex; }

        void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    private:
        int loopIndex;
        kvoxControllableLib::IntShortcutValue totalLength;
        juce::Component& component;
        VelorinLoopPtr loop;
        kvoxControllableAPI::ParameterPtr totalLengthParameter;

        JUCE_DECLARE_NON_COPYABLE (LoopState)
    };

    OctaveSelector();
    ~OctaveSelector() override;

    /** Makes one loop state per engine loop, in engine order. Once. */
    void connectToEngine (VelorinPlayerInstanceBase& player);

    /** The selector's "selectedViewOctave". */
    kvoxControllableAPI::Parameter* getSelectedViewOctaveParameter() const noexcept { return selectedViewOctave.def; }

    /** The key rectangles of the last layout, in note order. */
    const juce::Array<juce::Rectangle<float>>& getKeyBounds() const noexcept { return keyBounds; }

    /** The frame drawn around octave o: its keys' outer edges, snapped to whole pixels. */
    juce::Rectangle<int> getOctaveFrame (int octave) const;

    const juce::OwnedArray<LoopState>& getLoopStates() const noexcept { return loopStates; }

    static constexpr int keysPerOctave = 12, numOctaves = 6;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    bool slotHasSample (int index) const;
    juce::Rectangle<float> keyOrEmpty (int index) const;

    juce::OwnedArray<LoopState> loopStates;
    kvoxControllableHandle::IntParamDefHandle selectedViewOctave { "selectedViewOctave" };
    juce::Array<juce::Rectangle<float>> keyBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OctaveSelector)
};
