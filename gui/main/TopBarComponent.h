#pragma once

#include "gui/main/MainMenuModel.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MenuAreaComponent;
class SmallBrowser;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The strip across the top of the main screen: the menu area, the small browser of the edit
    loop's address, and at the right the render button "BPM", the output-tempo field, the
    window-size, help, settings and view-mode buttons with thin spacers between them. "BPM" is
    orange while the master tempo differs from the output tempo; a click adopts the output tempo.
    The settings, help and window-size buttons open the menus "Velorin", "Help" and "UISize" of the
    bar's own menu model through the one replaceable menu step (UserInteraction).

    Message thread only. Tempo changes made on other threads arrive through the parameters'
    message-thread delivery.
*/
class TopBarComponent : public juce::Component,
                        public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** A component that fills whatever it paints with one colour. */
    struct SpacerComponent : public juce::Component
    {
        explicit SpacerComponent (juce::Colour fill) : colour (fill) {}
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour;
    };

    /** Builds every child; needs no engine. */
    TopBarComponent();
    ~TopBarComponent() override;

    /** Binds the bar to the engine of the player: the tempo field to "master.outputBpm", the bar
        to both tempos (registrations recorded with the connector), "BPM" to "master.renderTrigger",
        the view-mode button to "BrowserOnlyMode"; read-only tempo field in a plug-in; the menu
        model gets the player. Once, after the engine exists. */
    void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** A change of the master or the output tempo: "BPM" toggled on exactly when they differ, then
        the layout runs again (re-centring the tempo text). */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    MenuAreaComponent& getMenuArea() noexcept { return *menuArea; }
    SmallBrowser& getSmallBrowser() noexcept { return *smallBrowser; }
    juce::TextEditor& getTempoField() noexcept { return *tempoField; }
    juce::TextButton& getHelpButton() noexcept { return *helpButton; }
    juce::TextButton& getRenderButton() noexcept { return *renderButton; }
    juce::DrawableButton& getSettingsButton() noexcept { return *settingsButton; }
    juce::DrawableButton& getViewModeButton() noexcept { return *viewModeButton; }
    juce::DrawableButton& getWindowSizeButton() noexcept { return *windowSizeButton; }
    juce::Component& getSpacer (int index) noexcept { return *spacers[index]; }
    MainMenuModel& getMenuModel() noexcept { return menuModel; }

private:
    void showMenu (const juce::String& menuName, juce::Component& button);

    kvoxControllableAPI::ParameterPtr outputTempo, masterTempo;
    std::unique_ptr<SmallBrowser> smallBrowser;
    std::unique_ptr<juce::TextEditor> tempoField;
    std::unique_ptr<juce::TextButton> helpButton, renderButton;
    std::unique_ptr<juce::DrawableButton> settingsButton, viewModeButton, windowSizeButton;
    std::unique_ptr<MenuAreaComponent> menuArea;
    juce::OwnedArray<SpacerComponent> spacers;
    MainMenuModel menuModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBarComponent)
};

/**
    The look of a text button whose text is drawn as an outline scaled into the button: the text in
    the style's font becomes a path placed into the button's bounds less the border with the
    placement flags (centred: scaled proportionally to fit), in the button's on or off text colour
    (half alpha while disabled). Everything else is VelorinLookAndFeel's.
*/
class TextButtonStyle : public VelorinLookAndFeel
{
public:
    TextButtonStyle (const juce::Font& textFont, juce::BorderSize<float> textBorder, int placementFlags);

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font font;
    juce::BorderSize<float> border;
    int placement;
};

/** Gives the button a new TextButtonStyle of these values as its own look-and-feel (deleted with
    the button). */
void makeTextButtonStyle (juce::TextButton& button, const juce::Font& font, juce::BorderSize<float> border, int placement);

/** A new drawable button of that name and style with the edge indent 3. */
std::unique_ptr<juce::DrawableButton> makeDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style);

/**
    Keeps a drawable button's edge indent at a fraction of its diagonal: after every move or resize
    the indent becomes trunc (trunc (hypot (width, height)) * fraction). Create it with new: it
    deletes itself when the button is deleted. Message thread only.
*/
class DrawableButtonRelativeEdgeSizeMaintainer : public juce::ComponentListener
{
public:
    DrawableButtonRelativeEdgeSizeMaintainer (juce::DrawableButton& buttonToWatch, float edgeFraction);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    /** The indent for a button of that size. */
    static int edgeIndentFor (int width, int height, float fraction);

private:
    ~DrawableButtonRelativeEdgeSizeMaintainer() override = default;

    juce::DrawableButton& button;
    float fraction;
};
