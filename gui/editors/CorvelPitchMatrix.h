#pragma once

#include "audio/engine/CorvelMapping.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class VelorinPlayerInstanceBase;

/** The value font of an XY page, shared with the views it creates (they copy it and set their own
    heights). */
using SharedValueFont = std::shared_ptr<juce::Font>;

/**
    The pitch-correction grid: 12 columns of input pitch classes (counted from the root pitch) by
    12 rows of targets (0 at the bottom), one lit cell per enabled map entry, a strip of input note
    names above and of target note names to the right. A click on a cell retargets its column in
    the map. While the edit loop plays with pitch correction on, a 100 ms timer makes each lit
    cell glow with the level of its input pitch class in "editLoop.corvel.chroma".

    The map belongs to the page that shows the grid; the grid listens to it from construction to
    destruction. An entry whose target lies outside 0 … 11 has no cell and lights nothing.

    Threads: the component lives on the message thread. The map may change on another thread:
    the map calls its listeners there, and every repaint the grid then asks for is posted to the
    message thread (a cell or label gone by then is skipped).
*/
class CorvelPitchMatrix : public juce::Component,
                          public CorvelMapping::Listener,
                          public juce::Timer,
                          public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** One cell of the grid: input pitch class (column) → target pitch class (row). */
    class CellComponent : public juce::Component
    {
    public:
        CellComponent (CorvelPitchMatrix& owner, int columnIndex, int rowIndex);

        /** Whether the map's entry of the column is enabled and targets the row (under the map's lock). */
        bool isLit() const;

        /** The fill of a lit cell: the dark orange at level 0 up to the accent orange at level 1. */
        juce::Colour getFillColour() const;

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        CorvelPitchMatrix* matrix;
        int column, row;
        /** The difference between the cell's exact grid position and its whole-pixel position. */
        float offsetX = 0.0f, offsetY = 0.0f;
        /** The glow, 0 … 1. */
        float level = 0.0f;

    private:
        friend class CorvelPitchMatrix;
        const juce::Component::SafePointer<juce::Component> self { this }; // made here, on the message thread
    };

    /** A note name: of an input column (top strip) or of a target row (right strip). */
    class KeyboardCellComponent : public juce::Component
    {
    public:
        KeyboardCellComponent (CorvelPitchMatrix& owner, int pitchClass, int targetLabel, SharedValueFont font);

        /** The note name shown: the input labels count from the root pitch, the target labels
            from the pitch offset. */
        juce::String getText() const;

        /** The accent orange for a target that an enabled entry uses, the label colour otherwise. */
        juce::Colour getTextColour() const;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        void mouseUp (const juce::MouseEvent&) override;

        CorvelPitchMatrix* matrix;
        int index;
        /** 0 for an input label, 1 for a target label. */
        int isTargetLabel;
        SharedValueFont valueFont;

    private:
        friend class CorvelPitchMatrix;
        const juce::Component::SafePointer<juce::Component> self { this };
    };

    /** A grid over the map (not owned; it must outlive the grid) with labels in the font. */
    CorvelPitchMatrix (CorvelMapping& mappingToShow, SharedValueFont font);
    ~CorvelPitchMatrix() override;

    /** Looks up "editLoop.corvel.chroma", "editLoop.corvel.isEnabled" and "editLoop.playing" in the
        player's engine, listens to the last two on the message thread and starts or stops the
        glow. Connecting again replaces the parameters. */
    void connectParameters (VelorinPlayerInstanceBase& player);

    /** The root pitch class the input columns start from; values outside 0 … 11 are ignored.
        Repaints the whole grid. */
    void setRootPitch (int root);

    /** The pitch class the target rows start from ((transposition + root) mod 12). Repaints the
        target labels. */
    void setPitchOffset (int offset);

    /** A user's pick of the cell: the column's entry is enabled and targets the row (a user's
        change of the map, after telling the map's listeners that editing of the column begins). */
    void selectCell (int column, int row);

    /** Repaints the cells and labels that a change of the entry touches. Any thread. */
    void mappingEntryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int origin);
    void entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int origin) override
    {
        mappingEntryChanged (newEntry, oldEntry, origin);
    }

    /** The playing or enabled parameter changed: the glow starts or stops. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** One glow step: each lit cell takes the chroma level of its input pitch class. */
    void timerCallback() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The cell (column, row) and the labels; null for a position outside the grid. */
    CellComponent* getCell (int column, int row) const;
    KeyboardCellComponent* getInputLabel (int index) const;
    KeyboardCellComponent* getTargetLabel (int index) const;

    CorvelMapping& getMapping() const noexcept { return *mapping; }
    int getRootPitch() const noexcept { return rootPitch; }
    int getPitchOffset() const noexcept { return pitchOffset; }

    /** How often the glow is read from the engine. */
    static constexpr int glowIntervalMs = 100;

    static constexpr std::uint32_t outlineColour = 0x4cbfbbb0;
    static constexpr std::uint32_t dimCellColour = 0xccb64100;
    static constexpr std::uint32_t glowingCellColour = 0xffff5c00;
    static constexpr std::uint32_t labelColour = 0xccdbd9d3;
    static constexpr std::uint32_t usedTargetColour = 0xffff5c00;

private:
    void updateTimer();
    void repaintComponent (const juce::Component::SafePointer<juce::Component>& component);
    void repaintCell (int column, int row);
    void repaintLabel (bool target, int index);
    void releaseParameters();

    CorvelMapping* mapping;
    int pitchClassCount;
    SharedValueFont valueFont;
    int rootPitch = 0;
    int pitchOffset = 0;
    juce::Grid grid;
    std::map<juce::String, std::unique_ptr<CellComponent>> cells;
    std::map<juce::String, std::unique_ptr<KeyboardCellComponent>> labels;
    kvoxControllableAPI::ParameterPtr chromaParameter, playingParameter, isEnabledParameter;
    const juce::Component::SafePointer<juce::Component> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelPitchMatrix)
};
