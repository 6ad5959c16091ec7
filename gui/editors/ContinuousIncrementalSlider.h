#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The loop editor's horizontal slider: a thin track with a ring handle, bound to one parameter.
    A press or a drag writes the parameter, a double-click writes its default, and a change made
    anywhere else moves the handle without writing back.

    The handle stands at a proportion 0 … 1 of the usable track. Linear, the value range maps onto
    the track (centred: the default in the middle, each half covering one side of the range);
    rastered, the track is cut into equal steps, one per choice of the parameter, and every
    position snaps to a choice.

    Every user change is a change message (the slider is a ChangeBroadcaster); every release,
    also one without movement, reaches the slider listeners.

    Threads: message thread only. The parameter is heard through message-thread delivery, so a
    change from any thread arrives here on the message thread. Input before setParameter, and
    rastered input on a parameter without choices, is ignored.
*/
class ContinuousIncrementalSlider : public juce::Component,
                                    public kvoxControllableAPI::ParameterChangeListener,
                                    public juce::ChangeBroadcaster
{
public:
    /** What both mappings offer: value to proportion and back. */
    class Modifier
    {
    public:
        virtual ~Modifier() = default;
        virtual float valueToProportion (float value) = 0;
        virtual float proportionToValue (float proportion) = 0;
    };

    /** The value range laid linearly onto the track; centred, the centre value lies at
        proportionCentre and each half of the track covers one side of the range. */
    class LinearModifier : public Modifier
    {
    public:
        LinearModifier() = default;

        /** Sets all six values and selects the centred form. */
        LinearModifier (float minimum, float maximum, float centre, float proportionMinimum, float proportionMaximum,
                        float proportionCentre);

        float valueToProportion (float value) override;
        float proportionToValue (float proportion) override;

        void setCentred (bool shouldBeCentred) noexcept { centred = shouldBeCentred; }

        float minimum = 0.0f, maximum = 1.0f, centre = 0.5f;
        float proportionMinimum = 0.0f, proportionMaximum = 1.0f, proportionCentre = 0.5f;
        bool centred = true;
    };

    /** The parameter's choices in equal steps: n choices take n steps when n is even, n − 1
        when odd (so the middle choice of an odd list lies in the middle of the track). */
    class RasteredModifier : public Modifier
    {
    public:
        /** The choice list the steps stand for (not owned; null or empty maps nothing). */
        void setChoices (kvoxControllableAPI::ParameterValueList* newChoices) noexcept { choices = newChoices; }

        /** The proportion of the choice nearest the value (the first of equally near ones). */
        float valueToProportion (float value) override;

        /** The value of the choice at the nearest step (a tie goes to the even step); the right end
            of an even list gives the last choice. −1 without choices. */
        float proportionToValue (float proportion) override;

        /** The value of the choice with that index, or −1. */
        float getValueForChoiceIndex (int index);

        /** Whether there is any choice to map to. */
        bool hasChoices() const;

    private:
        int getNumSteps() const;

        kvoxControllableAPI::ParameterValueList* choices = nullptr;
    };

    /** Told when the user lets go of the handle. */
    class SliderListener
    {
    public:
        // Virtual, because a slider may own its listener through a base pointer (deleted later
        // by the component's delete helper).
        virtual ~SliderListener() = default;

        /** Called on every release of the handle, also when the value did not change. */
        virtual void sliderDragEnded (ContinuousIncrementalSlider* slider) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SliderListener)
    };

    /** A centred slider shows a centre mark and maps its parameter's default to the middle. */
    explicit ContinuousIncrementalSlider (bool centred);
    ~ContinuousIncrementalSlider() override;

    /** Binds the slider to the parameter (it needs a minimum, maximum and default), replacing a
        former one. The handle moves with the parameter's next change notification. */
    void setParameter (kvoxControllableAPI::Parameter* parameter);

    /** Switches between the rastered and the linear mapping and moves the handle (and with it the
        parameter) to what the mapping now gives for the current value. */
    void setRastered (bool shouldBeRastered);
    bool isRastered() const noexcept { return rastered; }

    /** Adds a listener (not owned; weakly held, so a deleted listener is skipped); once only. */
    void addListener (SliderListener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }

    kvoxControllableAPI::ParameterPtr getParameter() const { return parameter; }

    /** The active mapping's value at the handle. */
    float getValue();

    float getProportion() const noexcept { return proportion; }

    /** The handle's radius: height / 2.2. */
    float getHandleRadius() const;

    /** The proportion for a pixel position, clamped to the usable track [r, width − r]. */
    float getProportionForX (int x) const;

    /** Moves the handle; with sendToParameter the parameter is written (and told) and a change
        message follows. A move smaller than 1e-5 does nothing at all. */
    void setProportion (float newProportion, bool sendToParameter);

    const LinearModifier& getLinearModifier() const noexcept { return linearModifier; }
    RasteredModifier& getRasteredModifier() noexcept { return rasteredModifier; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr changed) override;

    /** Track and centre mark, and the handle. */
    static constexpr std::uint32_t trackColour = 0xffb9b9a4, handleColour = 0xffff5c00;

private:
    Modifier& getActiveModifier() noexcept;
    bool acceptsInput() const;

    float proportion = 0.5f;
    bool rastered = false;
    kvoxControllableAPI::ParameterPtr parameter;
    const bool centred;
    LinearModifier linearModifier;
    RasteredModifier rasteredModifier;
    juce::Array<juce::WeakReference<SliderListener>> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContinuousIncrementalSlider)
};
