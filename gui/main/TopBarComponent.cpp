/*
 * Builds the top bar's controls, binds them to engine parameters and lays them out. The
 * constructor needs no engine; connectToEngine later attaches the address bar's neighbours, the
 * tempo field and buttons, to their parameters and hands the player to the menu model. A change of
 * either tempo reaches parameterChanged, which lights the render button when the two differ and
 * lays out again, because the tempo text's indent depends on its width. resized hands out slots
 * from the right end, and the address bar gets the remainder. The classes at the end draw scaled
 * button text and keep icon indents proportional.
 */
#include "gui/main/TopBarComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/MainScreenTexts.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "settings/LegibleText.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <cmath>

namespace
{
constexpr std::uint32_t inactiveTempoText = 0xffc0bbb1; // also the tempo field's caret
// resized addresses the spacers as 0 to 4, so a change of their number has to be made there and in
// the constructor too.
constexpr int numSpacers = 5, spacerWidth = 3, drawableEdgeIndent = 3;
constexpr float maintainedEdgeFraction = 0.13f;

// Widths as fractions of the bar's width, and the height of the boxed controls.
constexpr double menuAreaFraction = 0.032578, iconButtonFraction = 0.032, helpButtonFraction = 0.02549575,
                 tempoSlotFraction = 0.05, tempoFieldGapFraction = 0.009, renderButtonFraction = 0.0326;
// At a bar height of 40 the boxed controls are 28 high and start at 6.
constexpr double boxedHeightFraction = 0.7, smallBrowserWidthFraction = 0.96, tempoFontFraction = 0.9,
                 tempoIndentDivisor = 2.2;
constexpr int tempoTopIndentDivisor = 14;

juce::Colour colour (std::uint32_t argb) { return juce::Colour (argb); }

/** Three upright bars (the view-mode button's on picture). */
juce::Path createBarsPath()
{
    // Three bars of 21.33 with gaps of 8 add up to 80, so this picture has the same 80 by 80
    // extent as the circle of the off state and both are fitted to the same size.
    constexpr float barWidth = 21.333334f, height = 80.0f;
    juce::Path bars;

    for (const float x : { 0.0f, 29.333334f, 58.666668f })
        bars.addRectangle (x, 0.0f, barWidth, height);

    return bars;
}
} // namespace

//==============================================================================
TopBarComponent::TopBarComponent()
{
    smallBrowser = std::make_unique<SmallBrowser>();
    smallBrowser->setName ("smallBrowser");
    addAndMakeVisible (*smallBrowser);

    tempoField = std::make_unique<juce::TextEditor> ("master output bpm");
    tempoField->setMultiLine (false);
    tempoField->setReturnKeyStartsNewLine (false);
    tempoField->setReadOnly (false);
    tempoField->setScrollbarsShown (false);
    tempoField->setCaretVisible (true);
    tempoField->setPopupMenuEnabled (false);
    tempoField->setText ({}, false);
    tempoField->setColour (juce::TextEditor::backgroundColourId, colour (VelorinColours::slate));
    tempoField->setColour (juce::TextEditor::outlineColourId, colour (VelorinColours::stone));
    tempoField->setColour (juce::TextEditor::textColourId, colour (VelorinColours::white));
    tempoField->setColour (juce::TextEditor::highlightColourId, colour (VelorinColours::white));
    tempoField->setColour (juce::CaretComponent::caretColourId, colour (inactiveTempoText));
    tempoField->setTooltip (MainScreenTooltips::masterTempo);
    addAndMakeVisible (*tempoField);

    helpButton = std::make_unique<juce::TextButton> ("?");
    helpButton->setButtonText ("?");
    addAndMakeVisible (*helpButton);
    helpButton->setTooltip (MainScreenTooltips::help);
    helpButton->setColour (juce::TextButton::textColourOnId, colour (VelorinColours::sand));
    helpButton->setColour (juce::TextButton::textColourOffId, colour (VelorinColours::sand));
    helpButton->setColour (juce::TextButton::buttonColourId, colour (VelorinColours::slate));
    helpButton->setColour (juce::TextButton::buttonOnColourId, colour (VelorinColours::slate));
    helpButton->onClick = [this] { showMenu ("Help", *helpButton); };
    // The style scales the text's outline to the button, so the font size of 20 sets the letter
    // shapes rather than their final height. The border keeps 4 px free above and below.
    makeTextButtonStyle (*helpButton, getBoldFont (20.0f), { 4.0f, 0.0f, 4.0f, 0.0f }, juce::RectanglePlacement::centred);

    renderButton = std::make_unique<juce::TextButton> ("master.renderTrigger");
    renderButton->setButtonText ("BPM");
    addAndMakeVisible (*renderButton);
    renderButton->setTooltip (MainScreenTooltips::masterTempo);
    renderButton->setColour (juce::TextButton::buttonColourId, colour (VelorinColours::slate));
    renderButton->setColour (juce::TextButton::buttonOnColourId, colour (VelorinColours::slate));
    // The toggle state chooses between these two text colours: orange while the master and output
    // tempos differ, the muted one while they match.
    renderButton->setColour (juce::TextButton::textColourOnId, colour (VelorinColours::orange));
    renderButton->setColour (juce::TextButton::textColourOffId, colour (inactiveTempoText));
    quelmar::setOwnedLookAndFeel (*renderButton, std::make_unique<VelorinLookAndFeel>());

    settingsButton = makeDrawableButton ("Settings", juce::DrawableButton::ImageFitted);
    viewModeButton = makeDrawableButton ("ViewMode", juce::DrawableButton::ImageFitted);
    windowSizeButton = makeDrawableButton ("ViewSize", juce::DrawableButton::ImageFitted);

    menuArea = std::make_unique<MenuAreaComponent>();
    menuArea->setTooltip (MainScreenTooltips::help);
    addAndMakeVisible (*menuArea);

    // The spacers are laid out by index, and the index is the order of these calls, not the
    // position in the constructor relative to the buttons.
    const auto addSpacer = [this] {
        auto* spacer = spacers.add (new SpacerComponent (colour (VelorinColours::charcoal)));
        addAndMakeVisible (spacer);
    };

    addSpacer();
    addSpacer();

    const auto sand = colour (VelorinColours::sand), clear = colour (VelorinColours::transparent);
    const auto cog = createSettingsIconPath();
    setupPathDrawableButton (*settingsButton, cog, cog, true, sand, sand, clear);
    addSpacer();
    addAndMakeVisible (*settingsButton);
    // No pointer is kept: the maintainer registers with the button and deletes itself when the
    // button goes. It acts on the next move or resize, so it is attached before the first layout.
    new DrawableButtonRelativeEdgeSizeMaintainer (*settingsButton, maintainedEdgeFraction);
    settingsButton->setTooltip (MainScreenTooltips::settingsAndLogo);
    settingsButton->onClick = [this] { showMenu ("Velorin", *settingsButton); };

    addSpacer();
    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 80.0f, 80.0f);
    // This button gets no maintainer and keeps the fixed indent set in makeDrawableButton.
    setupPathDrawableButton (*viewModeButton, circle, createBarsPath(), true, sand, sand, clear);
    viewModeButton->setTooltip (MainScreenTooltips::viewMode);
    addAndMakeVisible (*viewModeButton);

    addSpacer();
    const auto square = createRoundedSquarePath();
    setupPathDrawableButton (*windowSizeButton, square, square, false, sand, sand, clear);
    windowSizeButton->setTooltip (MainScreenTooltips::windowSize);
    addAndMakeVisible (*windowSizeButton);
    new DrawableButtonRelativeEdgeSizeMaintainer (*windowSizeButton, maintainedEdgeFraction);
    windowSizeButton->onClick = [this] { showMenu ("UISize", *windowSizeButton); };

    // Checked in debug builds, since resized uses indices up to 4.
    jassert (spacers.size() == numSpacers);
}

// Both parameters may outlive the bar, so it must not stay registered with them. Either is null if
// no engine was connected or the tree lacks it.
TopBarComponent::~TopBarComponent()
{
    for (auto* tempo : { outputTempo.get(), masterTempo.get() })
        if (tempo != nullptr)
            tempo->removeListener (this, false);
}

void TopBarComponent::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                       VelorinPlayerInstanceBase& player)
{
    auto& engine = player.getEngine();
    auto* tree = engine.getControllable();

    // On a repeated call the old parameters are released here, before the pointers are overwritten
    // and the registrations could no longer be found.
    for (auto* tempo : { outputTempo.get(), masterTempo.get() })
        if (tempo != nullptr)
            tempo->removeListener (this, false);

    // Without a tree both become null, and the steps below that depend on them are skipped.
    masterTempo = tree != nullptr ? tree->getParameter ("master.masterBpm") : nullptr;
    outputTempo = tree != nullptr ? tree->getParameter ("master.outputBpm") : nullptr;

    if (outputTempo != nullptr)
        connector.connectTextEditor (outputTempo.get(), tempoField.get());

    // The list is built anew from the pointers just assigned; the one above held the previous
    // parameters.
    for (auto* tempo : { outputTempo.get(), masterTempo.get() })
    {
        if (tempo != nullptr)
        {
            tempo->addListener (this, false);
            connector.addConnection (this, nullptr, tempo, this, false, nullptr);
        }
    }

    if (tree != nullptr)
    {
        connector.connect (tree->getParameter ("master.renderTrigger"), renderButton.get(), -1);
        connector.connect (tree->getParameter ("BrowserOnlyMode"), viewModeButton.get(), -1);
    }

    // The constructor leaves the field editable, so typing a tempo remains possible in the
    // standalone build alone. Nothing here makes the field editable again.
    if (! engine.isStandaloneBuild())
        tempoField->setReadOnly (true);

    // Menus opened through showMenu come from this model, so one opened before this call is built
    // without the player.
    menuModel.setPlayerInstance (&player);

    // The render button's binding posts the trigger's state to it; the tempo comparison, posted
    // after it, decides what "BPM" shows.
    if (masterTempo != nullptr)
        masterTempo->informListeners (0, false);
}

void TopBarComponent::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // One callback serves both tempos, and the comparison below does not depend on which of them
    // changed.
    if (parameter == nullptr || (parameter != outputTempo && parameter != masterTempo))
        return;

    if (outputTempo != nullptr && masterTempo != nullptr)
    {
        // The comparison is exact: 120 against 120.5 lights the button, and so does the smallest
        // difference a float can hold.
        const bool differ = masterTempo->getValue()->getFloat() != outputTempo->getValue()->getFloat();
        // Without notification, because this is a display state: the button's listeners must not
        // take it for a press of the render trigger.
        renderButton->setToggleState (differ, juce::dontSendNotification);
    }

    // The new tempo text may be wider or narrower, and its indent is worked out in the layout.
    resized();
}

// Example for 1000 by 40: the menu area takes 33 and leaves R = 967. The icons take 32 each, help
// 25, tempo 50, render 33, and five spacers and one gap 3 each, which leaves 745 for the address
// bar: it becomes 715 wide and starts at 33 + 15 = 48.
void TopBarComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int M = juce::jmin (W, juce::roundToInt (W * menuAreaFraction));
    int R = juce::jmax (0, W - M);

    // Slots are taken from the right end of what is left; a slot never gets more than is left.
    const auto take = [&] (int wanted) {
        // When the bar is too narrow, the width shrinks down to 0 and R cannot go negative.
        // Controls taken earlier keep their room at the expense of later ones.
        const int width = juce::jmin (R, juce::jmax (0, wanted));
        const juce::Rectangle<int> slot (M + R - width, 0, width, H);
        R -= width;
        return slot;
    };

    const int boxedHeight = (int) (H * boxedHeightFraction);
    const int boxedY = (H - boxedHeight) / 2;
    const int iconWidth = juce::roundToInt (W * iconButtonFraction);

    menuArea->setBounds (0, 0, M, H);
    // The calls run from right to left, so their order is the order on screen, with the view mode
    // button outermost. Swapping two calls swaps two controls.
    viewModeButton->setBounds (take (iconWidth));
    spacers[0]->setBounds (take (spacerWidth));
    settingsButton->setBounds (take (iconWidth));
    spacers[1]->setBounds (take (spacerWidth));

    const int helpWidth = juce::roundToInt (W * helpButtonFraction);
    const auto helpSlot = take (helpWidth);
    // The button keeps its full width even in a shortened slot and then hangs over evenly: 25 px
    // in a slot of 15 starts 5 px before it.
    helpButton->setBounds (helpSlot.getX() + (helpSlot.getWidth() - helpWidth) / 2, boxedY, helpWidth, boxedHeight);

    spacers[2]->setBounds (take (spacerWidth));
    windowSizeButton->setBounds (take (iconWidth));
    spacers[3]->setBounds (take (spacerWidth));

    const int tempoWidth = juce::roundToInt (W * tempoSlotFraction);
    const auto tempoSlot = take (tempoWidth);
    // The field begins at the slot's left edge and is narrower than it, so the gap falls on its
    // right: at a bar width of 1000 it is 41 wide in a slot of 50.
    tempoField->setBounds (tempoSlot.getX() + (tempoSlot.getWidth() - tempoWidth) / 2, boxedY,
                           juce::jmax (0, tempoWidth - juce::roundToInt (W * tempoFieldGapFraction)), boxedHeight);

    const int renderWidth = juce::roundToInt (W * renderButtonFraction);
    const auto renderSlot = take (renderWidth);
    renderButton->setBounds (renderSlot.getX() + (renderSlot.getWidth() - renderWidth) / 2, boxedY, renderWidth, boxedHeight);

    // Limited to R like the slots, so the widths that follow cannot become negative.
    R -= juce::jmin (R, spacerWidth); // a gap without a component
    spacers[4]->setBounds (take (spacerWidth));

    // Comes last because it needs the final R; the 4 % left over is split between both sides.
    const int browserWidth = (int) (R * smallBrowserWidthFraction);
    smallBrowser->setBounds (M + (R - browserWidth) / 2, boxedY, browserWidth, boxedHeight);

    // The tempo text stands roughly centred: the indent follows the text's width at every layout.
    const auto font = legibleFont (juce::Font ((float) (tempoFontFraction * tempoField->getHeight())));
    // Measured with the font applied below and derived from the field's new height, so the field's
    // bounds have to be set first.
    const int textWidth = juce::roundToInt (font.getStringWidthFloat (tempoField->getText()));
    // In a field 41 wide, a text of 20 gets (41 - 20) / 2.2, rounded to 10. Dividing by more than
    // 2 puts the text slightly left of the exact centre.
    tempoField->setIndents (juce::roundToInt ((tempoField->getWidth() - textWidth) / tempoIndentDivisor), H / tempoTopIndentDivisor);
    // Changes the text already in the field as well; setting the font alone would affect just what
    // is entered afterwards.
    tempoField->applyFontToAllText (font);
}

void TopBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour (VelorinColours::slate));
}

// The name picks the menu, and the index passed is the same for each button. The menu is requested
// anew at each press and opens next to the button that was pressed.
void TopBarComponent::showMenu (const juce::String& menuName, juce::Component& button)
{
    const auto menu = menuModel.getMenuForIndex (0, menuName);
    UserInteraction::getCurrent().showMenuWithOptions (menu, juce::PopupMenu::Options().withTargetComponent (&button));
}

//==============================================================================
TextButtonStyle::TextButtonStyle (const juce::Font& textFont, juce::BorderSize<float> textBorder, int placementFlags)
    : font (textFont), border (textBorder), placement (placementFlags)
{
}

// Turns the text into an outline and stretches it to the area inside the border, so its size
// follows the button. The hover and pressed flags have no influence.
void TextButtonStyle::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, button.getButtonText(), 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);

    const auto pathBounds = path.getBounds();
    // The line was laid out on a baseline at 0, which puts most of the outline above it. Moving
    // its corner to the origin lets the scaling and placing below work from there.
    path.applyTransform (juce::AffineTransform::translation (-pathBounds.getX(), -pathBounds.getY()));

    const auto local = button.getLocalBounds().toFloat();
    const juce::Rectangle<float> area (border.getLeft(), border.getTop(), local.getWidth() - border.getLeftAndRight(),
                                       local.getHeight() - border.getTopAndBottom());
    // With centred placement the proportions are kept: an outline of 9 by 15 in a 25 by 28 button
    // with 4 px free above and below grows to 12 by 20 and lands at x 6.5, y 4.
    const auto placed = juce::RectanglePlacement (placement).appliedTo (pathBounds.withPosition (0.0f, 0.0f), area);

    // Empty or blank text has an outline without extent, which would mean dividing by zero; the
    // path stays empty and the later check returns.
    if (pathBounds.getWidth() > 0.0f && pathBounds.getHeight() > 0.0f)
        path.applyTransform (juce::AffineTransform::scale (placed.getWidth() / pathBounds.getWidth(),
                                                           placed.getHeight() / pathBounds.getHeight())
                                 .translated (placed.getX(), placed.getY()));

    auto textColour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                 : juce::TextButton::textColourOffId);

    if (! button.isEnabled())
        textColour = textColour.withMultipliedAlpha (0.5f);

    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;

    g.setColour (textColour);
    g.fillPath (path);
    // A hairline over the fill makes the letters slightly heavier.
    g.strokePath (path, juce::PathStrokeType (0.1f));
}

// The style is installed on this one button, so its font, border and placement do not affect
// others.
void makeTextButtonStyle (juce::TextButton& button, const juce::Font& font, juce::BorderSize<float> border, int placement)
{
    quelmar::setOwnedLookAndFeel (button, std::make_unique<TextButtonStyle> (font, border, placement));
}

// The caller owns the button and still has to give it pictures and a parent. The indent set here
// holds until a maintainer replaces it.
std::unique_ptr<juce::DrawableButton> makeDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style)
{
    auto button = std::make_unique<juce::DrawableButton> (name, style);
    button->setEdgeIndent (drawableEdgeIndent);
    return button;
}

//==============================================================================
DrawableButtonRelativeEdgeSizeMaintainer::DrawableButtonRelativeEdgeSizeMaintainer (juce::DrawableButton& buttonToWatch,
                                                                                    float edgeFraction)
    : button (buttonToWatch), fraction (edgeFraction)
{
    // Registers without computing an indent; the first one follows from the next move or resize.
    button.addComponentListener (this);
}

int DrawableButtonRelativeEdgeSizeMaintainer::edgeIndentFor (int width, int height, float edgeFraction)
{
    // The indent follows the diagonal, so both dimensions count, and it is cut to whole pixels
    // twice: 32 by 40 has a diagonal of 51.2, taken as 51, and 51 × 0.13 = 6.63 becomes 6.
    return (int) ((float) (int) std::hypot ((double) width, (double) height) * edgeFraction);
}

void DrawableButtonRelativeEdgeSizeMaintainer::componentMovedOrResized (juce::Component&, bool, bool)
{
    button.setEdgeIndent (edgeIndentFor (button.getWidth(), button.getHeight(), fraction));
    button.repaint();
    // Called directly to fit the picture to the new indent. This does not notify component
    // listeners, so it does not lead back into this method.
    button.resized();
}

void DrawableButtonRelativeEdgeSizeMaintainer::componentBeingDeleted (juce::Component&)
{
    button.removeComponentListener (this);
    // Requires that the object was made with new and that nobody else deletes it. No member may be
    // touched after this.
    delete this;
}
