#pragma once

#include "gui/editors/CorvelPitchMatrix.h"
#include "ui/assets/VelorinFonts.h"

#include <atomic>
#include <map>

namespace velorin::test
{
/** Counts a component's repaint requests: it takes the component's cached-image slot, which the
    framework tells of every repaint of exactly that component (a parent's repaint does not count),
    and paints the component unchanged. Notes a request made off the message thread. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return record(); }
    bool invalidate (const juce::Rectangle<int>&) override { return record(); }
    void releaseResources() override {}

    std::atomic<int> count { 0 };
    std::atomic<bool> offMessageThread { false };

private:
    bool record()
    {
        ++count;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        return true;
    }

    juce::Component& component;
};

/** A counter on every cell and label of a matrix, by component. */
class MatrixRepaints
{
public:
    explicit MatrixRepaints (CorvelPitchMatrix& matrix)
    {
        for (int i = 0; i < 12; ++i)
        {
            attach (matrix.getInputLabel (i));
            attach (matrix.getTargetLabel (i));
            for (int r = 0; r < 12; ++r)
                attach (matrix.getCell (i, r));
        }

        reset(); // taking the slot repaints the component
    }

    void reset()
    {
        for (auto& [component, counter] : counters)
            counter->count = 0;
    }

    /** The components that were asked to repaint since the last reset. */
    juce::Array<juce::Component*> repainted() const
    {
        juce::Array<juce::Component*> result;
        for (auto& [component, counter] : counters)
            if (counter->count > 0)
                result.add (component);
        return result;
    }

    /** True when exactly these components, and no others, were asked to repaint. */
    bool repaintedExactly (const juce::Array<juce::Component*>& expected) const
    {
        const auto actual = repainted();
        if (actual.size() != expected.size())
            return false;
        for (auto* component : expected)
            if (! actual.contains (component))
                return false;
        return true;
    }

    bool anyOffMessageThread() const
    {
        for (auto& [component, counter] : counters)
            if (counter->offMessageThread)
                return true;
        return false;
    }

private:
    void attach (juce::Component* component)
    {
        auto counter = std::make_unique<RepaintCounter> (*component);
        counters[component] = counter.get();
        component->setCachedComponentImage (counter.release());
    }

    std::map<juce::Component*, RepaintCounter*> counters;
};

/** The value font the XY pages hand to their views. */
inline SharedValueFont makeValueFont()
{
    return std::make_shared<juce::Font> (getRegularFont (14.0f));
}

/** Whether any pixel of the image inside the area has some alpha. */
inline bool anyInkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}
} // namespace velorin::test
