#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SmallBrowser;
class VelorinMainComponentBase;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    One segment of the small browser: the address up to and including its piece, the text shown,
    and a chevron after it unless it is the last. A press reveals its address in the library
    browser through the main component (the host) the small browser sat in when the segment was
    made. Message thread only.
*/
class SmallBrowserButton : public juce::Component
{
public:
    SmallBrowserButton (const juce::String& path, const juce::String& label, VelorinMainComponentBase* host, SmallBrowser& owner);

    /** The label's width in the segment font, rounded up, plus three chevron widths and two
        margins; the last segment takes one chevron width less. */
    int getPreferredWidth() const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

    const juce::String& getPath() const noexcept { return path; }
    const juce::String& getLabel() const noexcept { return label; }
    void setPathAndLabel (const juce::String& newPath, const juce::String& newLabel);

private:
    bool isLast() const;

    juce::String path, label;
    VelorinMainComponentBase* host;
    SmallBrowser& smallBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallBrowserButton)
};

/**
    The breadcrumb of the edit loop's library address in the top bar: one segment per piece of
    "editLoop.fileName" split at "/", the sound bank first and the sample's name (without ".wav")
    last. The segment under the mouse expands to its whole label while the others share the rest,
    moving there in 250 ms; leaving the bar expands the last segment again.

    Message thread only; the file name arrives through its message-thread delivery.
*/
class SmallBrowser : public juce::Component,
                     public kvoxControllableAPI::ParameterChangeListener
{
public:
    SmallBrowser();
    ~SmallBrowser() override;

    /** Listens to the player's "editLoop.fileName" (recorded with the connector) and shows it. */
    void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** A change of the file name: setPath with its text. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Shows the address: segments reused, added (sliding in from the right) or removed to match
        its pieces; an empty address removes them. The last segment becomes the expanded one. */
    void setPath (const juce::String& newAddress);

    /** Places the segments (with two or more): their preferred widths when all fit, else the
        expanded one its preferred width, the last the rest and the others an equal share; with
        animation each moves there in 250 ms. No width is negative. */
    void layoutButtons (bool animate);

    /** The segment becomes the expanded one (-1 when it is none of them); animated layout. */
    void setHoveredButton (SmallBrowserButton* segment);

    void resized() override;
    void paint (juce::Graphics& g) override;
    /** Also for exits from the segments: the last segment expands again. */
    void mouseExit (const juce::MouseEvent& event) override;

    const juce::String& getAddress() const noexcept { return address; }
    int getNumSegments() const noexcept { return segments.size(); }
    SmallBrowserButton* getSegment (int index) const noexcept { return segments[index]; }
    int getExpandedIndex() const noexcept { return expandedIndex; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    /** Sizes of a segment of height h: margin, chevron width and the font. */
    static int marginFor (int height);
    static int chevronWidthFor (int height);
    static juce::Font fontFor (int height);

private:
    kvoxControllableAPI::ParameterPtr fileName;
    juce::String address;
    juce::ComponentAnimator animator;
    juce::OwnedArray<SmallBrowserButton> segments;
    int expandedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallBrowser)
};
