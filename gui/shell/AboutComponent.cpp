/*
 * Shows a tabbed about page with a close button. AboutComponent owns the tabs and the button and
 * places them on resize; the page rebuilds its text from its new height in resized(), so paint()
 * only fills the background and draws the stored text. Closing travels as a command through the
 * player's command manager, not as a direct call to the overlay.
 */
#include "gui/shell/AboutComponent.h"

#include "gui/main/MainCommandIds.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "gui/main/VersionText.h"
#include "settings/VelorinVersion.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

namespace
{
constexpr float lineUnitPerHeight = 0.025f;
constexpr float titleLineUnits = 3.75f;
constexpr int dialogInset = 3;

const char* const creditLines[] = {
    "Concept, sound engine and interface",
    "The Velorin 3 team",
    "",
    "Sound banks",
    "The Velorin sound design group",
    "",
    "Typeface",
    "Roboto Mono by Christian Robertson (SIL Open Font Licence 1.1)",
    "",
    "Built with",
    "JUCE, SQLite, FLAC, Ogg Vorbis, libpng, libjpeg and zlib",
};
} // namespace

//==============================================================================
AboutBoxContent::AboutBoxContent()
{
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
}

void AboutBoxContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    text.draw (g, getLocalBounds().toFloat());
}

void AboutBoxContent::resized()
{
    rebuildText ((float) getHeight());
    repaint();
}

void AboutBoxContent::rebuildText (float height)
{
    const auto unit = lineUnitPerHeight * height;

    text.clear();
    text.setJustification (juce::Justification::centred);
    text.append ("VELORIN 3", getRegularFont2 (titleLineUnits * unit));

    // The title is appended without a line end. The empty first entry makes the joined text begin
    // with "\r\n", which ends the title's line; without it the version would follow on the same
    // line.
    juce::StringArray lines;
    lines.add ({});
    lines.add ("Version " + getVersionText() + " (" + VelorinVersion::buildIdentifier + ")");
    lines.add ({});
    lines.add ({});
    for (auto* line : creditLines)
        lines.add (line);
    lines.add ({});
    lines.add (juce::SystemStats::getJUCEVersion());

    text.append (lines.joinIntoString ("\r\n"), getRegularFont2 (unit));
    // This overload colours the text present at the time of the call, so it has to come after both
    // appends.
    text.setColour (juce::Colour (textColour));
}

//==============================================================================
AboutComponent::AboutComponent (VelorinPlayerInstanceBase& player)
{
    tabbedComponent = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible (*tabbedComponent);
    tabbedComponent->setLookAndFeel (&lookAndFeel);
    tabbedComponent->setTabBarDepth (tabDepth);
    // The final true hands the page to the tabbed component, which deletes it together with the
    // tab.
    tabbedComponent->addTab ("About", juce::Colour (TabbedComponentLookAndFeel::frontTabColour), new AboutBoxContent(), true);
    tabbedComponent->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (backgroundColour));
    tabbedComponent->setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);

    closeButton = createDialogCloseButton();
    addAndMakeVisible (*closeButton);
    auto* commandManager = &player.getCommandManager();
    // Asynchronous: hiding the overlay deletes this component, so it must not happen inside the click.
    closeButton->onClick = [commandManager] { commandManager->invokeDirectly (MainCommandIds::hideOverlay, true); };
}

AboutComponent::~AboutComponent()
{
    // The tabs still point to lookAndFeel, so they have to be gone before that member is
    // destroyed.
    tabbedComponent = nullptr;
    closeButton = nullptr;
}

void AboutComponent::resized()
{
    tabbedComponent->setBounds (getLocalBounds().reduced (dialogInset));
    // The button is placed from the tabbed component's bounds, so those must be set first.
    closeButton->setBounds (getDialogCloseButtonBounds (tabbedComponent->getBounds(), 0));
}
