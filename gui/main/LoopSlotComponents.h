#pragma once

#include "gui/main/BaseLoopComponent.h"

#include <memory>

/**
    The loop slots as the main screen draws them: the piano key, the pad with its circular
    waveform picture, and the solo/mute letters above a key. Clicks, drags and drops are the
    slot base's; these add drawing, hit areas and the solo/mute toggles (through the loop mixer).
    Message thread only.
*/

/** A white or black piano key whose colour tells the loop's state; C keys carry their name. */
class KeyComponent : public BaseLoopComponent
{
public:
    KeyComponent (int loopIndex, bool white, VelorinPlayerInstanceBase& player, LoopsViewComponent& loopsView);

    bool isWhite() const noexcept { return white; }

    /** The key's fill colour for its current state. */
    juce::Colour getFillColour() const;

    void paint (juce::Graphics& g) override;

private:
    const bool white;
};

/** A square pad: a ring of the loop's waveform around the play cursor, the key name, clickable
    "S" and "M" letters, and the instrument name of a sound-bank sample in the band below. The
    waveform picture is cached and rebuilt only when the state recorded in "PadVarCache" changes,
    or the pad is resized or shown. */
class PadComponent : public BaseLoopComponent, public juce::SettableTooltipClient, private juce::ChangeListener
{
public:
    PadComponent (int loopIndex, VelorinPlayerInstanceBase& player, LoopsViewComponent& loopsView);
    ~PadComponent() override;

    /** Compares the cache with the loop's state in a fixed order and writes the first property
        that differs; true when one did. */
    bool updateVarCache();
    /** Rebuilds the waveform picture (with a prepared sample), the text paths and the cursor's
        place for the current size. */
    void updateImage();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void loopParameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The side of the pad's square: trunc (min (width, height)). */
    int getSquareSide() const noexcept;
    /** The circle holding the picture and the cursor. */
    juce::Rectangle<float> getCircleBounds() const noexcept;
    const juce::Image& getImage() const noexcept { return image; }
    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::Path& getNamePath() const noexcept { return namePath; }
    const juce::Path& getSoloPath() const noexcept { return soloPath; }
    const juce::Path& getMutePath() const noexcept { return mutePath; }
    const juce::ValueTree& getVarCache() const noexcept { return varCache; }
    /** How often the waveform picture was built. */
    int getImageBuildCount() const noexcept { return imageBuildCount; }

    /** The margin around the circle, as a part of the square's side. */
    static constexpr float insetProportion = 0.12931034f;

private:
    bool isOverCircle (juce::Point<float> position) const;
    void updateNameText();
    /** The library changed: the sample's item (and so its name) may have come or gone. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VelorinEngine& engine;
    kvoxControllableAPI::ParameterPtr reverseSnapTimes, reverseSlices, sampleFileName;
    VelorinLibraryDatabase* const library;
    juce::Image image;
    juce::String nameText;
    juce::Path keyNamePath, soloPath, mutePath, namePath;
    DrawnText keyNameText, soloText, muteText, nameDrawn;
    std::unique_ptr<juce::Component> cursor;
    juce::ValueTree varCache { "PadVarCache" };
    int imageBuildCount = 0;
};

/** "S" above "M": shows and toggles the solo and mute of one loop; a letter is drawn only while
    its state is on. */
class SoloMuteComponent : public juce::Component,
                          public kvoxControllableAPI::ParameterChangeListener,
                          public juce::SettableTooltipClient
{
public:
    SoloMuteComponent (int loopIndex, VelorinPlayerInstanceBase& player);
    ~SoloMuteComponent() override;

    /** The bounds of the letter's path grown by 5 pixels. */
    juce::Rectangle<float> getSoloHitArea() const;
    juce::Rectangle<float> getMuteHitArea() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    const int loopIndex;
    juce::Path soloPath, mutePath;
    DrawnText soloText, muteText;
    kvoxControllableLib::BoolShortcutValue soloed, muted;
    VelorinEngine& engine;
    juce::Array<kvoxControllableAPI::ParameterPtr> listenedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoloMuteComponent)
};

/** Toggles the loop's mute (which also takes it out of solo) or solo (exclusive, un-mutes)
    through the engine's loop mixer. */
void toggleLoopMute (VelorinEngine& engine, int loopIndex);
void toggleLoopSolo (VelorinEngine& engine, int loopIndex);
