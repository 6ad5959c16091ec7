/*
 * Builds the player's key-assignment screen and keeps its controls in step with the engine, the
 * settings, the undo history and the sample library. The constructor creates the layout and then
 * the controls, because each control is placed into a section found by its path; connectToEngine
 * later binds them to parameters, and until then callbacks return early. After that, broadcasters
 * lead to a full refresh, parameter changes update just what depends on them, and clicks write to
 * parameters or the undo manager. INSPIRE's replacements run through undoable loads, and the
 * drained job queue brings the button back from its working state.
 */
#include "gui/main/KeyAssignmentArea.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/InspireButtonStates.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MainScreenTexts.h"
#include "gui/main/MasterGainControls.h"
#include "gui/main/OctaveSelector.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "gui/main/VersionText.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/assets/VelorinImages.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

constexpr juce::uint32 graphite = 0xFF222324, sand = 0xFFBFBBB0, beige = 0xFFB9B9A4, orange = 0xFFFF5C00,
                       clipOff = 0xFF353838, clipOn = 0xFFBD0D1E, sliderBackground = 0xFF0D0D0D,
                       sliderTrack = 0xFF262626;

/** Insets of the icon buttons as shares of their section's height. */
constexpr float playInsetShare = 0.23f, undoRedoInsetShare = 0.2f;

/** Key layout (view 0) and pad layout (view 1) of the loops view. */
constexpr int keyView = 0, padView = 1, keysPerOctave = 12;

/** Widths of logo and version line in the bottom strip, at double size (twice that at normal). */
constexpr float logoWidthShare = 0.1f, infoWidthShare = 0.16f;
/** The version line's least width: its text in legible capitals at the smallest window. */
constexpr float infoLeastWidthShare = 0.24f;

/** The pitch a replacement load gives: outside −12 … 12, so pitch and formant stay as they are. */
constexpr int keepPitch = LoadSampleFromFileAction::noPitch;

// The section names here are looked up by path in buildLayout, buildControls and the update
// methods, so renaming or moving a section means changing those strings too. The five slots fill
// the right part's width: four take relativSlotWidth and S2 takes a third, 4 x 0.16666666 +
// 0.3333333, just under 1. BOTTOM has no height of its own, while TOP and MIDDLE ask for about
// 0.885 of the whole.
const char* const markup = "\n"
                           "                           TOP arrange=horizontal relativeHeight=0.190421\n"
                           "                                {LEFT arrange=horizontal\n"
                           "                                    {CONTENT arrange=horizontal {OCTAVESELECTOR}, SPACER width=1},\n"
                           "                                 RIGHT arrange=horizontal\n"
                           "                                    {S1 arrange=horizontal relativeWidth=relativSlotWidth\n"
                           "                                        {PLAY {CONTENT}, SPACER width=1, PADKEYSELECTOR, SPACER width=1},\n"
                           "                                    S2  arrange=horizontal relativeWidth=0.3333333 {INSPIRE childSpacerPlacement=beforeAndAfter relativeWidth=0.75 {CONTENT relativeHeight=0.82}, SPACER width=1, SELECTALLLOOPS relativeHeight=1.0, SPACER width=1},\n"
                           "                                    S3  arrange=horizontal relativeWidth=relativSlotWidth {LINK relativeHeight=1.0, SPACER width=1, SNAP relativeHeight=1 relativeWidth=0.6, SPACER width=1},\n"
                           "                                    S4  arrange=horizontal relativeWidth=relativSlotWidth {CONTENT relativeHeight=1.0 arrange=vertical childSpacerPlacement=all\n"
                           "                                                                {OUTPUTBUS arrange=horizontal relativeSize=[1.0 1.0],\n"
                           "                                                                 OUTPUTGAIN arrange=horizontal relativeSize=[0.9 0.85] childSpacerPlacement=inBetween childSpacerSize=2\n"
                           "                                                                    {GAIN relativeHeight=0.78, CLIPINFO relativeHeight=0.78 relativeWidth=0.1}},\n"
                           "                                                            SPACER width=1},\n"
                           "                                    S5 arrange=horizontal relativeWidth=relativSlotWidth {UNDO {CONTENT}, SPACER width=1, REDO {CONTENT}, SPACER width=1}}},\n"
                           "                           MIDDLE arrange=horizontal relativeHeight=0.695\n"
                           "                                {CONTENT},\n"
                           "                           BOTTOM arrange=horizontal\n"
                           "                                {CONTENT arrange=horizontal relativeHeight=1.0 childSpacerPlacement=all childSpacerSize=5\n"
                           "                                    {LOGO relativeHeight=0.81,\n"
                           "                                    PROGRESSBAR relativeHeight=0.45,\n"
                           "                                    INFO}}\n"
                           "                          ";

/** The credit at the end of the version line. */
const char* const creditLine = "made by Orvane";

/** Puts the component into the section found at the path (the section owns it) and returns it. A
    path the markup does not define keeps the component in the spare list, so it stays valid. */
template <typename ComponentType>
ComponentType* place (Section& root, const char* path, std::unique_ptr<ComponentType> component,
                      juce::OwnedArray<juce::Component>& spare, const juce::String& tooltip = {})
{
    // Decided at compile time, so that component types without setTooltip can be placed as well.
    // An empty tooltip leaves the component's own one alone.
    if constexpr (std::is_base_of_v<juce::SettableTooltipClient, ComponentType>)
        if (tooltip.isNotEmpty())
            component->setTooltip (tooltip);

    if (auto* section = root.getSection (path))
        return section->setComponent (std::move (component));

    jassertfalse;
    // The caller keeps using the returned pointer, so the component has to live on even without a
    // section; the spare list then owns it, though it is not part of the layout.
    return static_cast<ComponentType*> (spare.add (component.release()));
}

std::unique_ptr<juce::DrawableButton> makePathButton (const juce::String& name, juce::DrawableButton::ButtonStyle style,
                                                      const juce::Path& first, const juce::Path& second, bool filled,
                                                      juce::uint32 firstColour, juce::uint32 secondColour,
                                                      juce::uint32 background)
{
    auto button = std::make_unique<juce::DrawableButton> (name, style);
    // A background of 0 is fully transparent. PLAY, UNDO and REDO pass it because a graphite box
    // sits in their enclosing section, while LINK has no such box and passes graphite itself.
    setupPathDrawableButton (*button, first, second, filled, juce::Colour (firstColour), juce::Colour (secondColour),
                             juce::Colour (background));
    return button;
}

/** A button on its background whose path is its name as text (createTextPath in the font). The
    framework leaves a quarter of each side around the path; where that would show the text's
    capitals below legibleCapHeight, the margins give way down to the edge indent. It tells the
    drawn-text recorder the text in the font it shows in. */
class TextPathButton : public juce::DrawableButton
{
public:
    TextPathButton (const juce::String& name, const juce::Font& pathFont, const juce::Path& textPath)
        : juce::DrawableButton (name, ImageOnButtonBackground), font (pathFont), pathSize (textPath.getBounds())
    {
    }

    juce::Rectangle<float> getImageBounds() const override
    {
        const auto framework = juce::DrawableButton::getImageBounds();
        const auto room = getLocalBounds().toFloat().reduced ((float) getEdgeIndent());
        // The factor by which the path, built at the font's own height, must grow for legible
        // capitals: a font of 12 that has to show at 18 gives 1.5.
        const float legible = legibleHeightOfFont (font) / font.getHeight();
        // Each side grows from the framework's size only as far as legibility asks and the room
        // allows. With a framework area of 30 x 15, a room of 54 x 24, a path of 24 x 9 and a
        // factor of 1.5, the path wants 36 x 13.5, so the result is 36 x 15. The inner jmax keeps
        // the upper limit from falling below the lower one in a tiny button.
        return framework.withSizeKeepingCentre (juce::jlimit (framework.getWidth(), juce::jmax (framework.getWidth(), room.getWidth()), pathSize.getWidth() * legible),
                                                juce::jlimit (framework.getHeight(), juce::jmax (framework.getHeight(), room.getHeight()), pathSize.getHeight() * legible));
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        // The button scales the path to fit, so the font height shown is the path's font height
        // times the scale of the current image. Without an image there is no text to record.
        if (auto* shown = getCurrentImage())
            recordDrawnText (g, { getName(), font.withHeight (font.getHeight() * shown->getTransform().getScaleFactor()), getLocalBounds().toFloat(),
                                  juce::Justification::centred, 1 });
    }

private:
    juce::Font font;
    juce::Rectangle<float> pathSize;
};

/** The icon buttons sit inset in their sections by a share of the section's height. */
void insetIconButton (Section& section, float share)
{
    // A section 50 high gets a border of 11 for PLAY (11.5 cut) and 10 for UNDO and REDO. Other
    // kinds of component keep their border.
    if (dynamic_cast<juce::DrawableButton*> (section.getComponent()) != nullptr)
        section.setComponentBorder ((int) ((float) section.getBounds().getHeight() * share));
}

using ScreenSupport::setVisibility;
using ScreenSupport::isOn;

} // namespace

//==============================================================================
KeyAssignmentArea::KeyAssignmentArea()
{
    // The order matters: the controls need the sections, and the lines after these two use
    // loopsView and infoLabel, which buildControls sets.
    buildLayout();
    buildControls();

    // The normal-size layout: 72 keys in two rows of 36, or one row of 6 pads. updateViewLayout
    // changes the rows and the loops per row later, but leaves the offsets.
    loopsView->setOffset (keyView, 0);
    loopsView->setNumRows (keyView, 2);
    loopsView->setNumLoopsPerRow (keyView, 36);
    loopsView->setOffset (padView, 0);
    loopsView->setNumRows (padView, 1);
    loopsView->setNumLoopsPerRow (padView, 6);
    loopsView->addChangeListener (this);

    infoLabel->setText (makeInfoText(), juce::dontSendNotification);

    if (auto* settings = VelorinSettings::getInstance())
    {
        // Listening starts before the engine is known; parameterChanged ignores what arrives until
        // connectToEngine has run.
        realtimeStretching = settings->enableMasterRealtimeStretching.def;
        realtimeStretching->addListener (this, false);
    }
}

KeyAssignmentArea::~KeyAssignmentArea()
{
    // The pointers are set in connectToEngine, so they are null in an area that was never
    // connected.
    if (undoManager != nullptr)
        undoManager->removeChangeListener (this);

    if (libraryDatabase != nullptr)
        libraryDatabase->removeChangeListener (this);

    if (loopsView != nullptr)
        loopsView->removeChangeListener (this);

    // Has to name each parameter this class has added itself to as a listener, whether through
    // listenTo or directly; one left out could still call the deleted area. masterGain,
    // triggerSwitch and wideInspireMode are absent because this class does not listen to them.
    for (auto* parameter : { triggerPlayMode.get(), triggerPlayModeAvailable.get(), clipping.get(), selectedViewOctave.get(),
                             doubleSize.get(), jobProgress.get(), activeSnapMode.get(), realtimeStretching.get(),
                             showPadView.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);

    inspireButton.removeListener (this);
}

void KeyAssignmentArea::buildLayout()
{
    auto* content = layoutRoot.getContentRoot();
    content->arrangeVertically (1, quelmar::Layout::BasicArranger::inBetween);
    // Replaces relativSlotWidth in the markup by a sixth, so the four narrow slots share one
    // value.
    content->applyMarkup (markup, { { "relativSlotWidth", "0.16666666" } });

    // The top strip's sections take their size from their own attributes only.
    for (auto* path : { "*/TOP/LEFT", "*/TOP/RIGHT" })
        if (auto* section = content->getSection (path))
            section->setSizeFromContent (false);

    // The slots as well, so that a wide control cannot push its neighbours out of their shares.
    if (auto* right = content->getSection ("*/TOP/RIGHT"))
        for (auto* slot : right->getChildren())
            slot->setSizeFromContent (false);
}

// Creates the controls from the top left to the bottom strip and puts each into its section. The
// raw pointers kept in members belong to the sections (or to the spare list), except for
// inspireButton, which is a member itself. No engine parameter is touched here; that waits for
// connectToEngine.
void KeyAssignmentArea::buildControls()
{
    auto& root = *layoutRoot.getContentRoot();
    auto& spare = unplacedComponents;
    namespace Tips = MainScreenTooltips;

    place (root, "*/TOP/LEFT/CONTENT", std::make_unique<quelmar::ColoredBox> (juce::Colours::transparentBlack), spare);
    octaveSelector = place (root, "*/TOP/LEFT/CONTENT/OCTAVESELECTOR", std::make_unique<OctaveSelector>(), spare, Tips::octave);
    // The selector brings its own octave parameter, so this one is listened to before an engine is
    // there. loopsView does not exist yet at this point, and the connected check in
    // parameterChanged keeps it from being used.
    selectedViewOctave = octaveSelector->getSelectedViewOctaveParameter();
    selectedViewOctave->addListener (this, false);

    // PLAY and the keys/pads switch.
    place (root, "*/TOP/RIGHT/*/PLAY", std::make_unique<quelmar::ColoredBox> (juce::Colour (graphite)), spare);
    const juce::Rectangle<float> iconBox (0.0f, 0.0f, 50.0f, 50.0f);
    // The two paths are the pictures for off and on: the play icon in beige while stopped, the
    // pause icon in orange while playing.
    playButton = place (root, "*/TOP/RIGHT/*/PLAY/CONTENT",
                        makePathButton ("play", juce::DrawableButton::ImageFitted, createPlayIconPath (iconBox),
                                        createPauseIconPath (iconBox), true, beige, orange, 0),
                        spare, Tips::playSelected);
    playButton->addListener (this);

    {
        auto button = std::make_unique<juce::ImageButton> ("PadKeyView Switch");
        quelmar::setOwnedLookAndFeel (*button, std::make_unique<ImageButtonStyle> (
                                                   juce::Colour (graphite), juce::Colour (graphite), juce::BorderSize<int> (8, 10, 8, 10),
                                                   juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize));
        // The pad icon shows while the switch is off and the keyboard icon while it is on, so the
        // button pictures the view a click leads to. The switch is bound to showPadView in
        // connectToEngine.
        button->setImages (false, false, true, createPadViewIcon(), 1.0f, {}, {}, 1.0f, {}, createKeyboardViewIcon(), 1.0f, {});
        padKeySwitch = place (root, "*/TOP/RIGHT/*/PADKEYSELECTOR", std::move (button), spare, Tips::keyboardPadSwitch);
    }

    // INSPIRE and ALL.
    place (root, "*/TOP/RIGHT/*/INSPIRE", std::make_unique<quelmar::ColoredBox> (juce::Colour (graphite)), spare);
    {
        // The states keep their own image handles, so this local array may go away afterwards.
        const auto frames = getInspireButtonImages();
        // The states are chosen by index later, so the order of these three calls has to match
        // inspirePoolEmpty, inspireReady and inspireWorking.
        inspireButton.addState (new InspireImageState (frames, 0));
        inspireButton.addState (new InspireImageState (frames, 1));
        inspireButton.addState (new InspireAnimationState (frames));
        inspireButton.setTooltip (Tips::inspireReplace);
        inspireButton.addListener (this);

        if (auto* section = root.getSection ("*/TOP/RIGHT/*/INSPIRE/CONTENT"))
            section->setComponent (&inspireButton, false);
    }

    {
        const auto font = getMediumFont2 (12.0f);
        // The path is built at a font height of 12 and scaled when shown. TextPathButton gets the
        // same font and path, because it works out its least legible size from them.
        const auto text = createTextPath (font, "ALL", { 0.0f, 0.0f, 60.0f, 30.0f }, juce::Justification::topLeft, 1, 0.7f);
        auto button = std::make_unique<TextPathButton> ("ALL", font, text);
        setupPathDrawableButton (*button, text, text, true, juce::Colour (sand), juce::Colour (sand), juce::Colour (graphite));
        allButton = place (root, "*/TOP/RIGHT/*/SELECTALLLOOPS", std::move (button), spare, Tips::selectAll);
        allButton->addListener (this);
    }

    // LINK and SNAP.
    {
        // The broken link is the picture for off and the joined one for on. Both get the same
        // scale, so the icon keeps its size when toggled.
        auto broken = createLinkIconPath (true), joined = createLinkIconPath (false);
        broken.applyTransform (juce::AffineTransform::scale (31.0f));
        joined.applyTransform (juce::AffineTransform::scale (31.0f));
        auto button = makePathButton ("link", juce::DrawableButton::ImageFitted, broken, joined, false, sand, orange, graphite);
        button->setEdgeIndent (0);
        linkButton = place (root, "*/TOP/RIGHT/*/LINK", std::move (button), spare, Tips::followMidi);
        linkButton->addListener (this);
    }

    // Both boxes get an empty title, so the chosen item starts at the left edge of the text area.
    // Upper case is for display only: getText still returns the item's own text, which is what
    // comboBoxChanged passes on.
    const auto makeBox = [] (const juce::String& name) {
        auto box = std::make_unique<juce::ComboBox> (name);
        box->setEditableText (false);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable (" (no choices)");
        ComboBoxStyle::applyTo (*box, juce::Colour (sand), {}, std::make_unique<ComboBoxStyle::ToUpperCaseModifier>());
        return box;
    };

    snapBox = place (root, "*/TOP/RIGHT/*/SNAP", makeBox ("snapCombo"), spare, Tips::snapGrid);
    snapBox->setTextWhenNothingSelected (snapPlaceholder); // an empty box would show only its arrow
    snapBox->addListener (this);

    // The fourth slot: output bus, or master gain with the clip indicator.
    place (root, "*/TOP/RIGHT/S4/*/CONTENT", std::make_unique<quelmar::ColoredBox> (juce::Colour (graphite)), spare);
    outputBusBox = place (root, "*/TOP/RIGHT/*/OUTPUTBUS", makeBox ("editLoop.outputBus"), spare, Tips::outputBus);
    outputBusBox->addListener (this);

    {
        auto label = std::make_unique<juce::Label> ("MasterGain", juce::String());
        MasterGainLabel::applyTo (*label);
        // The label has to be in place before the slider, which is attached to it as an overlay.
        gainLabel = place (root, "*/TOP/RIGHT/*/OUTPUTGAIN/GAIN", std::move (label), spare, Tips::masterGain);

        auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider->setRange (0.0, 10.0);
        slider->setTextValueSuffix ("dB");
        slider->setColour (juce::Slider::backgroundColourId, juce::Colour (sliderBackground));
        slider->setColour (juce::Slider::trackColourId, juce::Colour (sliderTrack));
        slider->setTooltip ("control the master output volume");
        quelmar::setOwnedLookAndFeel (*slider, std::make_unique<MasterGainSlider>());
        slider->addListener (this);
        // Taken before the move below, after which the unique_ptr is empty. connectToEngine binds
        // this pointer and the label to the same gain parameter, so both show one value.
        gainSlider = slider.get();
        gainOverlay = SliderOverlay::attach (*gainLabel, std::move (slider), juce::Justification (juce::Justification::centredLeft), { 5, 0 });
    }

    {
        auto clip = std::make_unique<juce::TextButton> (juce::String());
        clip->setColour (juce::TextButton::buttonColourId, juce::Colour (clipOff));
        clip->setColour (juce::TextButton::buttonOnColourId, juce::Colour (clipOn));
        // Works as a latch: parameterChanged lights it when clipping is reported, and a click in
        // buttonClicked puts it out.
        clipButton = place (root, "*/TOP/RIGHT/*/OUTPUTGAIN/CLIPINFO", std::move (clip), spare);
        clipButton->addListener (this);
    }

    // UNDO and REDO.
    place (root, "*/TOP/RIGHT/*/UNDO", std::make_unique<quelmar::ColoredBox> (juce::Colour (graphite)), spare);
    undoButton = place (root, "*/TOP/RIGHT/*/UNDO/CONTENT",
                        makePathButton ("undo", juce::DrawableButton::ImageFitted, createUndoRedoIconPath (true),
                                        createUndoRedoIconPath (true), true, beige, orange, 0),
                        spare, Tips::undo);
    undoButton->addListener (this);
    place (root, "*/TOP/RIGHT/*/REDO", std::make_unique<quelmar::ColoredBox> (juce::Colour (graphite)), spare);
    redoButton = place (root, "*/TOP/RIGHT/*/REDO/CONTENT",
                        makePathButton ("redo", juce::DrawableButton::ImageFitted, createUndoRedoIconPath (false),
                                        createUndoRedoIconPath (false), true, beige, orange, 0),
                        spare, Tips::redo);
    redoButton->addListener (this);

    // The middle and the bottom strip.
    loopsView = place (root, "*/MIDDLE", std::make_unique<LoopsViewComponent>(), spare);

    {
        auto logo = std::make_unique<juce::DrawablePath>();
        logo->setPath (createLogoPath());
        logo->setFill (juce::FillType (juce::Colours::white));
        place (root, "*/BOTTOM/CONTENT/LOGO",
               std::make_unique<VelorinPlayerGUI::Components::DrawableResizeHelperComponent<juce::DrawablePath>> (std::move (logo)),
               spare);
    }

    {
        auto bar = std::make_unique<JobQueueProgressBar>();
        bar->setName ("jobQueueProgress");
        progressBar = place (root, "*/BOTTOM/CONTENT/PROGRESSBAR", std::move (bar), spare);
    }

    {
        auto info = std::make_unique<juce::Label> ("new label", juce::String());
        info->setFont (juce::Font (getRegularTypeface()));
        info->setJustificationType (juce::Justification::centredRight);
        info->setBorderSize (juce::BorderSize<int> (0));
        info->setEditable (false, false, false);
        info->setColour (juce::Label::textColourId, juce::Colour (beige));
        info->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        infoLabel = place (root, "*/BOTTOM/CONTENT/INFO", std::move (info), spare);
    }

    for (auto* path : { "*/TOP/RIGHT/*/PLAY/CONTENT", "*/TOP/RIGHT/*/UNDO/CONTENT", "*/TOP/RIGHT/*/REDO/CONTENT" })
        if (auto* section = root.getSection (path))
        {
            const float share = juce::String (path).contains ("PLAY") ? playInsetShare : undoRedoInsetShare;
            // The inset depends on the section's height, which is known only once it is laid out,
            // so it is worked out in a callback. share is captured by value because it is gone
            // when the callback runs.
            section->addLayoutCallback ([share] (Section& laidOut) { insetIconButton (laidOut, share); });
        }

    // Sections always exist for the markup above; anything left over would be a markup fault.
    jassert (spare.isEmpty());
}

juce::String KeyAssignmentArea::makeInfoText()
{
    return "v" + getVersionText() + " | " + creditLine;
}

//==============================================================================
ParameterPtr KeyAssignmentArea::listenTo (const juce::String& path)
{
    ParameterPtr parameter;

    if (auto* tree = engine != nullptr ? engine->getControllable() : nullptr)
        parameter = tree->getParameter (path);

    if (parameter != nullptr)
        parameter->addListener (this, false);

    return parameter;
}

// Binds the controls to the engine once; a second call does nothing. The area should already sit
// inside the main component, because the parent is searched for only here: without it the snap box
// stays unbound and output-bus changes are not passed on to linked loops.
void KeyAssignmentArea::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                         VelorinPlayerInstanceBase& player)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (connected)
        return;

    // Set before the bindings, since refresh and parameterChanged return early without it and both
    // are needed further down.
    connected = true;
    // listenTo reads this member, so it has to be set before the first call of it.
    engine = &player.getEngine();
    auto* tree = engine->getControllable();
    // For parameters that need no change callback in this class; the others go through listenTo.
    const auto lookUp = [tree] (const juce::String& path) -> ParameterPtr {
        return tree != nullptr ? tree->getParameter (path) : nullptr;
    };

    if ((libraryDatabase = player.getLibraryDatabase()) != nullptr)
        libraryDatabase->addChangeListener (this);

    undoManager = &player.getUndoManager();
    undoManager->addChangeListener (this);

    triggerPlayMode = listenTo ("master.triggerPlayMode");
    triggerPlayModeAvailable = listenTo ("master.triggerPlayModeAvailable");
    connector.connect (lookUp ("editLoop.outputBus").get(), outputBusBox, -1);

    masterGain = lookUp ("master.gainDb");
    connector.connect (masterGain.get(), gainLabel, -1);
    connector.connect (masterGain.get(), gainSlider, -1);

    if ((clipping = listenTo ("master.clipping")) != nullptr)
        connector.addConnection (clipButton, nullptr, clipping.get(), this, false, nullptr);

    // A first refresh by hand, because the undo manager reports only later changes: the buttons
    // would otherwise keep their initial enabled state.
    changeListenerCallback (undoManager);

    // The snap mode comes from the main component, not from the engine's tree.
    if ((mainComponent = findParentMainComponent (this)) != nullptr)
        activeSnapMode = mainComponent->getActiveSnapModeParameter();

    if (activeSnapMode != nullptr)
    {
        connector.connect (activeSnapMode.get(), snapBox, -1);
        activeSnapMode->addListener (this, false);
    }

    gainLabelListener = std::make_unique<MasterGainLabelListener> (masterGain.get());

    triggerSwitch = lookUp ("triggerSwitch");
    connector.connect (triggerSwitch.get(), linkButton, -1);
    octaveSelector->connectToEngine (player);
    doubleSize = listenTo ("DoubleSizeScreenMode");

    if (auto* manager = engine->getSampleManager())
        if (auto* preparation = manager->getPreparationThread())
            if ((jobProgress = preparation->getJobQueueProgressParameter()) != nullptr)
                jobProgress->addListener (this, false);

    if (auto* settings = VelorinSettings::getInstance())
    {
        wideInspireMode = settings->WideInspireMode.def;
        showPadView = settings->showPadView.def;
        connector.connect (showPadView.get(), padKeySwitch, -1);
        showPadView->addListener (this, false);
        // The listener hears only of changes, so the stored setting is sent round once. It reaches
        // parameterChanged, which picks the view and lays it out.
        showPadView->informListeners (0, false);
    }

    // Now that the remaining parameters are bound, everything is brought up to date once more. The
    // bottom strip comes separately because refresh does not touch it and its widths depend on
    // doubleSize.
    changeListenerCallback (nullptr);
    updateBottomSection();
}

//==============================================================================
bool KeyAssignmentArea::isDoubleSize() const
{
    return isOn (doubleSize);
}

bool KeyAssignmentArea::isPadView() const
{
    // Asks the view itself, not the setting, so a layout always fits what is being shown.
    return loopsView->getViewMode() == padView;
}

// The undo manager, the library database and the loops view all report here. The sender is not
// looked at, which is why connectToEngine may also call this with null.
void KeyAssignmentArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

// Reads everything anew from the engine, the undo manager and the library, so it can be called at
// any time and as often as needed; before the connection it does nothing.
void KeyAssignmentArea::refresh()
{
    if (! connected)
        return;

    updateOutputSections();

    if (undoManager != nullptr)
    {
        undoButton->setEnabled (undoManager->canUndo());
        redoButton->setEnabled (undoManager->canRedo());
    }

    updateInspireState();
    playButton->setEnabled (isOn (triggerPlayModeAvailable));
    // Without a notification, as one would count as a click and make buttonClicked write the
    // opposite mode back to the engine.
    playButton->setToggleState (isOn (triggerPlayMode), juce::dontSendNotification);
}

void KeyAssignmentArea::updateInspireState()
{
    // No library counts as an empty pool. This picks between the two still states only; the
    // working state is entered in runRandomReplacement.
    const bool poolHasSamples = libraryDatabase != nullptr && libraryDatabase->getWorkingPoolSampleCount() != 0;
    inspireButton.setCurrentState (poolHasSamples ? inspireReady : inspirePoolEmpty, true);
}

// Finds out which parameter changed by comparing pointers. Members that were never bound are null
// and cannot match, since a null parameter is turned away first.
void KeyAssignmentArea::parameterChanged (ParameterPtr parameter)
{
    if (! connected || parameter == nullptr)
        return;

    auto* changed = parameter.get();

    if (changed == clipping.get())
    {
        // Only lights the indicator. When the value falls back, this handler leaves it lit, so a
        // short overload can still be seen afterwards.
        if (! clipButton->getToggleState() && isOn (clipping))
            clipButton->setToggleState (true, juce::dontSendNotification);
    }
    else if (changed == selectedViewOctave.get())
    {
        // Octave 3 starts the pads at offset 36. The key view keeps its offset of 0.
        loopsView->setOffset (padView, changed->getValue()->getInt() * keysPerOctave);
    }
    else if (changed == doubleSize.get())
    {
        updateBottomSection();
        updateViewLayout();
    }
    else if (changed == realtimeStretching.get())
    {
        updateOutputSections();
    }
    else if (changed == jobProgress.get())
    {
        auto* maximum = changed->getMaximum();
        // All queued jobs are done when the value has reached the maximum, so 0 of 0 counts as
        // drained too. A parameter without a maximum never does.
        const bool drained = maximum != nullptr && changed->getValue()->getInt() == maximum->getInt();

        // This ends the working state after a replacement. A button showing the empty pool stays
        // as it is, for it is not waiting for jobs.
        if (drained && inspireButton.getCurrentStateIndex() != inspirePoolEmpty)
            updateInspireState();
    }
    else if (changed == showPadView.get())
    {
        const int wanted = isOn (showPadView) ? padView : keyView;

        // The view mode is set only when it differs, but the layout below is updated either way,
        // because the first call has to lay out the view even if the mode already fits.
        if (loopsView->getViewMode() != wanted)
            loopsView->setViewMode (wanted);

        updateViewLayout();
    }
    else if (changed == triggerPlayModeAvailable.get())
    {
        const bool available = isOn (triggerPlayModeAvailable);

        // Switched off before it is disabled, so the button does not stay lit while it cannot be
        // clicked.
        if (! available)
            playButton->setToggleState (false, juce::dontSendNotification);

        playButton->setEnabled (available);
    }
}

//==============================================================================
void KeyAssignmentArea::updateOutputSections()
{
    if (engine == nullptr)
        return;

    const bool multiOutput = engine->isMultiOutputEnabled();
    auto* root = layoutRoot.getContentRoot();
    setVisibility (root->getSection ("*/TOP/RIGHT/*/OUTPUTBUS"), multiOutput ? Visibility::visible : Visibility::collapsed);
    setVisibility (root->getSection ("*/TOP/RIGHT/*/OUTPUTGAIN"), multiOutput ? Visibility::collapsed : Visibility::visible);
    layoutRoot.getRootSection().relayout();
}

// Fits the screen to the window size and the view mode. It only reads the two, so whoever changes
// one of them has to call this afterwards.
void KeyAssignmentArea::updateViewLayout()
{
    const bool doubled = isDoubleSize(), pads = isPadView();
    auto* root = layoutRoot.getContentRoot();

    // The left strip exists only at double size. In it the octave selector shows for pads only,
    // since the key view has all its 72 keys on screen.
    setVisibility (root->getSection ("*/TOP/LEFT"), doubled ? Visibility::visible : Visibility::collapsed);
    setVisibility (root->getSection ("*/TOP/LEFT/CONTENT/OCTAVESELECTOR"), pads ? Visibility::visible : Visibility::hidden);

    if (auto* strip = root->getSection ("*/TOP/LEFT/CONTENT"))
        if (auto* box = strip->getComponent())
        {
            // Behind the visible octave selector the box is transparent; with keys it is graphite,
            // so the strip looks like an empty part of the bar.
            box->setColour (quelmar::ColoredBox::colourIdOfBox,
                            doubled && pads ? juce::Colours::transparentBlack : juce::Colour (graphite));
            box->repaint();
        }

    if (pads)
    {
        // Double size shows 12 pads in place of 6. Keys stay at 72 in both sizes and only change
        // from two rows of 36 to one row.
        loopsView->setNumLoopsPerRow (padView, doubled ? 12 : 6);
    }
    else
    {
        loopsView->setNumRows (keyView, doubled ? 1 : 2);
        loopsView->setNumLoopsPerRow (keyView, doubled ? 72 : 36);
    }

    layoutRoot.getRootSection().relayout();
}

// Gives the logo and the version line their share of the strip's width, which depends on the
// window size, so it has to run again when doubleSize changes.
void KeyAssignmentArea::updateBottomSection()
{
    const float factor = isDoubleSize() ? 1.0f : 2.0f;
    auto* root = layoutRoot.getContentRoot();

    for (auto [path, share] : { std::pair<const char*, float> { "*/BOTTOM/CONTENT/LOGO", logoWidthShare },
                                std::pair<const char*, float> { "*/BOTTOM/CONTENT/INFO", infoWidthShare } })
        if (auto* section = root->getSection (path))
        {
            // The logo gets 0.1 at double size and 0.2 at normal. The version line would get 0.16
            // and 0.32, but its least width lifts the first to 0.24. It is recognised by its
            // share, so the two share constants must stay different.
            const float width = juce::jmin (1.0f, juce::jmax (share * factor, share == infoWidthShare ? infoLeastWidthShare : 0.0f));
            // The same value as minimum and maximum pins the width.
            section->setMinimumRelativeWidth (width);
            section->setMaximumRelativeWidth (width);
            section->setSizeFromContent (true);
        }

    layoutRoot.getRootSection().relayout();
}

//==============================================================================
void KeyAssignmentArea::buttonClicked (juce::Button* button)
{
    if (! connected)
        return;

    if (button == redoButton)
    {
        if (undoManager->canRedo())
            undoManager->redo();
    }
    else if (button == undoButton)
    {
        if (undoManager->canUndo())
            undoManager->undo();
    }
    else if (button == playButton)
    {
        // Asks for the opposite of what the button shows. The button then takes its state from the
        // parameter, so it shows what the engine holds and not merely what was wished for.
        if (triggerPlayMode != nullptr)
            triggerPlayMode->getValue()->setBool (! playButton->getToggleState());

        playButton->setToggleState (isOn (triggerPlayMode), juce::dontSendNotification);
    }
    else if (button == clipButton)
    {
        clipButton->setToggleState (false, juce::dontSendNotification);
    }
    else if (button == allButton)
    {
        // After selecting the loops that have a sample, triggerSwitch is turned off. LINK is bound
        // to the same parameter, so it goes off as well.
        loopsView->selectAllLoopsWithSample();

        if (triggerSwitch != nullptr)
            triggerSwitch->getValue()->setBool (false);
    }
}

void KeyAssignmentArea::comboBoxChanged (juce::ComboBox* box)
{
    if (! connected)
        return;

    if (box == snapBox)
    {
        // With no item selected the mode becomes an empty string, so the placeholder text cannot
        // end up in the parameter.
        if (activeSnapMode != nullptr)
            activeSnapMode->getValue()->setString (snapBox->getSelectedItemIndex() >= 0 ? snapBox->getText() : juce::String());
    }
    else if (box == outputBusBox)
    {
        // The box's own connection deals with the loop being edited; this passes the parameter on
        // to the loops linked with it.
        if (mainComponent != nullptr)
            if (auto* tree = engine->getControllable())
                if (auto* outputBus = tree->getParameter ("editLoop.outputBus"))
                    mainComponent->applyParameterToLinkedLoops (outputBus);
    }
}

void KeyAssignmentArea::multiStateButtonClicked (quelmar::MultiStateButton* button)
{
    if (button != &inspireButton || ! connected)
        return;

    // The modifiers of the mouse-up tell the buttons apart: the right one opens the menu, others
    // start the replacement.
    if (inspireButton.getLastMouseUpModifiers().isRightButtonDown())
        showWideModeMenu();
    else
        runRandomReplacement();
}

void KeyAssignmentArea::showWideModeMenu()
{
    if (wideInspireMode == nullptr)
        return;

    // Read once before the menu opens, so the click does what the item's text promised even if the
    // setting changes in the meantime.
    const bool wide = isOn (wideInspireMode);
    juce::PopupMenu menu;
    menu.addItem (1, juce::String (wide ? "Disable" : "Enable") + " Wide Mode");

    // 1 is the id of the only item; closing the menu without a choice returns another value and
    // changes nothing.
    if (UserInteraction::getCurrent().showMenu (menu) == 1)
        wideInspireMode->getValue()->setBool (! wide);
}

// Swaps the samples of the selected loops for others that the library finds. It gathers one file
// name per loop, asks the library for all of them at once and loads each usable answer as an
// undoable action. The lists run in parallel: entry i of urls, wideFlags and replacements belongs
// to selection[i].
void KeyAssignmentArea::runRandomReplacement()
{
    const auto selection = loopsView->getSelection();
    // Groups the loads below into one undo step; without it they would join the previous
    // transaction and be undone together with it. If nothing is loaded, no empty step is left
    // behind, because a transaction starts only with its first action.
    undoManager->beginNewTransaction ("Random replacement of " + juce::String (selection.size()) + " samples\n");

    if (libraryDatabase == nullptr)
        return;

    const bool wide = isOn (wideInspireMode);
    const auto& loops = engine->getLoops();
    juce::StringArray urls;
    juce::Array<bool> wideFlags;

    for (const int index : selection)
    {
        juce::String url;

        if (auto* loop = loops[index].get())
            if (auto* source = loop->getSampleSource())
                url = source->getFileName();

        // A loop without a sample adds an empty name and is not skipped. For a selection of 3 and
        // 7 with loop 7 empty, entry 1 must still stand for loop 7, or its replacement would go to
        // the wrong loop.
        urls.add (url);
        wideFlags.add (wide);
    }

    juce::StringArray families;
    const auto replacements = libraryDatabase->findReplacementSamples (urls, wideFlags, families);

    // Bounded by both lists, so a shorter answer from the library leaves the remaining loops as
    // they are.
    for (int i = 0; i < selection.size() && i < replacements.size(); ++i)
    {
        const auto& replacement = replacements[i];

        // Loading the same file again would only add an undo step without effect, and an empty
        // name means there is nothing to load.
        if (replacement.isEmpty() || replacement == urls[i])
            continue;

        // Set only here, next to a real load: the working state ends when the job queue drains,
        // and without a load there might be no job to bring that about.
        inspireButton.setCurrentState (inspireWorking, true);
        // The undo manager takes ownership of the action and runs it at once. keepPitch leaves the
        // loop's pitch and formant alone.
        undoManager->perform (new LoadSampleFromFileAction (*engine, selection[i], engine->getEditLoopIndexParameter(),
                                                            replacement, nullptr, keepPitch, 1.0, nullptr));
    }
}
