#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BrowserFolderContainer;
class BrowserPrelistenArea;
class VelorinPlayerInstanceBase;

/**
    The middle of the browser screen: it holds the library's drill-down columns, connects them to
    the player, re-opens them whenever the library changes and redraws the last column when
    prelistening is switched.

    Message thread only.
*/
class BrowserListArea : public juce::Component, public juce::ChangeListener
{
public:
    BrowserListArea();
    ~BrowserListArea() override;

    /** Binds the area and its columns to the player; called once by the component connector. The
        columns appear with the library's next change message. */
    void connectParameters (VelorinPlayerInstanceBase& player);

    /** The library changed: the columns re-open from the root. The prelisten area changed: the
        last column is drawn again. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }
    BrowserFolderContainer& getContainer() noexcept { return *container; }

    static constexpr juce::uint32 backgroundColour = 0xff292a2b;

private:
    std::unique_ptr<BrowserFolderContainer> container;
    juce::ChangeBroadcaster* library = nullptr;
    BrowserPrelistenArea* prelistenArea = nullptr;
    VelorinPlayerInstanceBase* playerInstance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListArea)
};
