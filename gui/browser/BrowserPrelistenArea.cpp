/*
 * Builds the control bar for auditioning the selected library samples and for loading one into the
 * first empty loop. A selection arrives through setSelectedSamples, which keeps one of its urls as
 * the current sample; the step buttons move that url, and updatePrelisten passes it to the
 * engine's prelisten chain. Loading runs as an undoable action that takes pitch and formant from
 * the same chain. The controls exist from construction, but player, parameters and loops view
 * arrive with connectParameters, so the methods check for them. Ratings and tags are written to
 * the selected ids, not just to the current sample.
 */
#include "gui/browser/BrowserPrelistenArea.h"

#include "audio/engine/CorvelDefaults.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MainScreenTexts.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/LibraryFilterOptions.h"
#include "library/model/SoundbankSample.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace
{
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

constexpr juce::uint32 lightText = 0xffbfbbb0, accent = 0xffff5c00, iconColour = 0xffb9b9a4;

/** The "*****" item that removes a rating: the light text darkened (each channel × 1 / 1.4). */
constexpr juce::uint32 noRatingColour = 0xff88857d;

/** The label's font height, in pixels. */
constexpr float labelFontHeight = 12.0f;

/** Button image insets as shares of the button section's height. */
constexpr float stepAndPlayInsetShare = 0.2f, loadInsetShare = 0.08f;

/** The caret's vertical centre: the flip that turns "up" into "down" mirrors about it. */
constexpr float caretCentreY = 3.5f;

/** The width of each line of the tray arrow before it is stroked. */
constexpr float trayLineThickness = 0.5f;

/** The side of the square the play and pause icons fill. */
constexpr float playIconSize = 50.0f;

const char* const contentMarkup = "LeftSection relativeHeight=1.0 arrange=horizontal childSpacerSize=2 childSpacerPlacement=inBetween, "
                                  "Spacer_1 width=1, Spacer_2 width=1, RightSection";

/** Eight entries, each on a line of its own after 46 spaces, each followed by ", ". */
juce::String makeLeftMarkup()
{
    const char* const entries[] = {
        "MappingModeHeader relativeWidth = 0.23 arrange = horizontal{ Content relativeHeight = 0.6 arrange = horizontal{ Spacer relativeWidth = 0.05, Label arrange = horizontal } }",
        "MappingModeCombo relativeWidth = 0.25 arrange = horizontal{ Combo relativeHeight = 0.99 arrange = horizontal }",
        "SliceRasterCombo relativeWidth = 0.1 arrange = horizontal{ Combo relativeHeight = 0.99 arrange = horizontal }",
        "Spacer1 relativeWidth = 0.20",
        "PrevSample{ Content }",
        "NextSample{ Content }",
        "PlaySample{ Content }",
        "LoadSample{ Content }",
    };

    const auto indent = "\n" + juce::String::repeatedString (" ", 46);
    juce::String markup;

    for (auto* entry : entries)
        markup << indent << entry << ", ";

    return markup;
}

/** Puts the component into the section at the path (the section owns it) and returns it; without
    a section it is kept unplaced, so it stays valid. */
template <typename ComponentType>
ComponentType* place (Section& root, const char* path, std::unique_ptr<ComponentType> component, juce::OwnedArray<juce::Component>& spare)
{
    if (auto* section = root.findSection (path))
        return section->setComponent (std::move (component));

    jassertfalse;
    return static_cast<ComponentType*> (spare.add (component.release()));
}

juce::Path createTrayArrowPath()
{
    // The first three lines are the arrow: a shaft from y 0 to 14 and two head strokes meeting at
    // (10, 14). The other three are the tray: a base at y 20 with both ends rising to y 14.
    const juce::Line<float> lines[] = {
        { 10, 0, 10, 14 }, { 10, 14, 4, 8 }, { 10, 14, 16, 8 }, { 0, 20, 20, 20 }, { 0, 20, 0, 14 }, { 20, 20, 20, 14 },
    };

    juce::Path path;
    for (const auto& line : lines)
        path.addLineSegment (line, trayLineThickness);
    return path;
}

juce::Path createCaretUpPath()
{
    using P = juce::Point<float>;
    // The outline is 10 wide and 7 high, with a flat tip from x 4 to 6 and an inner notch at (5,
    // 2), which makes it an open chevron instead of a solid triangle.
    return createPolygonPath (juce::Array<P> { P (4, 0), P (6, 0), P (10, 7), P (8, 7), P (5, 2), P (2, 7), P (0, 7) });
}

using ScreenSupport::isOn;
using ScreenSupport::setVisibility;

juce::String choiceText (kvoxControllableAPI::Parameter& parameter, int index)
{
    // A parameter without a choice list, an index past its end or a null entry all end in an empty
    // string, so callers can compare texts without checking first.
    if (auto* choices = parameter.getChoices(); choices != nullptr && index < choices->size())
        if (auto value = choices->getValue (index))
            return value->getString();
    return {};
}

/** The file name without folders and without its extension: "Kick 01" for
    "velorin:Bank/Drums/Kick 01.wav". */
juce::String sampleNameOf (const juce::String& url)
{
    // A url without a slash is kept whole, because fromLastOccurrenceOf returns the full string
    // when it finds no match.
    const auto name = url.fromLastOccurrenceOf ("/", false, false);
    // Only the last extension goes: "Kick.01.wav" becomes "Kick.01".
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}
} // namespace

//==============================================================================
BrowserPrelistenArea::BrowserPrelistenArea()
{
    // The order matters: buildControls looks sections up by path, and those paths exist only after
    // buildLayout has applied the markup.
    buildLayout();
    buildControls();
}

BrowserPrelistenArea::~BrowserPrelistenArea()
{
    // This object is registered as a plain listener pointer in the parameter, the loops view and
    // the four buttons, so each registration is undone here while the members are still alive.
    if (mappingModeParameter != nullptr)
        mappingModeParameter->removeListener (this, false);

    if (auto* view = listenedLoopsView.getComponent())
        view->removeChangeListener (this);

    for (auto* button : { nextSampleButton, previousSampleButton, playSampleButton, loadSampleButton })
        if (button != nullptr)
            button->removeListener (this);

    mappingModeParameter = nullptr;
    browserOnlyModeParameter = nullptr;
}

void BrowserPrelistenArea::buildLayout()
{
    auto* content = layout.getContentRoot();
    content->arrangeHorizontally (0, quelmar::Layout::BasicArranger::inBetween);
    content->applyMarkup (contentMarkup, {});

    // LeftSection is itself created by contentMarkup, so its inner entries can only be added after
    // that markup has been applied to the content root.
    if (auto* left = content->getSection ("*/LeftSection"))
        left->applyMarkup (makeLeftMarkup(), {});
}

void BrowserPrelistenArea::buildControls()
{
    auto& root = *layout.getContentRoot();
    auto& spare = unplacedComponents;

    // These boxes paint the bar's background. They go into the outer sections, while the label,
    // combos and buttons below go into nested ones such as Content and Combo, so a control does
    // not take the place of its box.
    for (auto* path : { "*/RightSection", "*/MappingModeHeader", "*/MappingModeCombo", "*/Spacer1", "*/SliceRasterCombo",
                        "*/PrevSample", "*/NextSample", "*/PlaySample", "*/LoadSample" })
        place (root, path, std::make_unique<quelmar::ColoredBox> (juce::Colour (barColour)), spare);

    auto label = std::make_unique<juce::Label> ("MAPPING MODE", "MAPPING MODE");
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setFont (getMediumFont2 (labelFontHeight));
    label->setColour (juce::Label::textColourId, juce::Colour (lightText));
    place (root, "*/MappingModeHeader/Content/Label", std::move (label), spare);

    const auto makeCombo = [] (const juce::String& tooltip) {
        auto box = std::make_unique<juce::ComboBox>();
        box->setTooltip (tooltip);
        ComboBoxStyle::applyTo (*box, juce::Colour (lightText), {}, std::make_unique<ComboBoxStyle::ToUpperCaseModifier>());
        return box;
    };

    mappingModeCombo = place (root, "*/MappingModeCombo/Combo", makeCombo (MainScreenTooltips::mappingMode), spare);
    sliceRasterCombo = place (root, "*/SliceRasterCombo/Combo", makeCombo (MainScreenTooltips::sliceGrid), spare);

    struct ButtonSpec
    {
        // A reference to the member pointer: assigning spec.button in the loop below sets
        // previousSampleButton and its siblings, which buttonClicked later compares against.
        juce::DrawableButton*& button;
        const char* name;
        const char* path;
        const juce::String& tooltip;
        juce::Path offPath, onPath;
        bool filled;
        float insetShare;
    };

    const auto caretUp = createCaretUpPath();
    juce::Path flipped (caretUp);
    flipped.applyTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, caretCentreY));
    const juce::Rectangle<float> iconArea (0.0f, 0.0f, playIconSize, playIconSize);

    // Only the play button changes shape between its off and on state, from play to pause. The
    // others pass the same outline twice. The tray arrow is the one icon that is not filled, since
    // it consists of thin lines.
    ButtonSpec specs[] = {
        { previousSampleButton, "previous sample", "*/PrevSample/Content/", MainScreenTooltips::previousSample, caretUp, caretUp, true, stepAndPlayInsetShare },
        { nextSampleButton, "next sample", "*/NextSample/Content/", MainScreenTooltips::nextSample, flipped, flipped, true, stepAndPlayInsetShare },
        { playSampleButton, "play sample", "*/PlaySample/Content/", MainScreenTooltips::playSample, createPlayIconPath (iconArea),
          createPauseIconPath (iconArea), true, stepAndPlayInsetShare },
        { loadSampleButton, "load sample", "*/LoadSample/Content/", MainScreenTooltips::mapSample, createTrayArrowPath(),
          createTrayArrowPath(), false, loadInsetShare },
    };

    for (auto& spec : specs)
    {
        auto button = std::make_unique<juce::DrawableButton> (spec.name, juce::DrawableButton::ImageFitted);
        button->setTooltip (spec.tooltip);
        setupPathDrawableButton (*button, spec.offPath, spec.onPath, spec.filled, juce::Colour (iconColour), juce::Colour (accent),
                                 juce::Colour (0x00000000));
        // A click on the bar leaves the keyboard focus where it was, for example in the columns.
        button->setMouseClickGrabsKeyboardFocus (false);
        spec.button = place (root, spec.path, std::move (button), spare);
        spec.button->addListener (this);

        // The inset depends on the section's height, so it is worked out again at each layout
        // instead of once here. A section 30 pixels high gives a step button a border of 6 (30 ×
        // 0.2) and the load button 2 (30 × 0.08 = 2.4, cut to an integer). The share is captured
        // by value because specs is gone when the callback runs.
        if (auto* section = root.findSection (spec.path))
            section->addLayoutCallback ([share = spec.insetShare] (Section& laidOut) {
                if (dynamic_cast<juce::DrawableButton*> (laidOut.getComponent()) != nullptr)
                    laidOut.setComponentBorder ((int) ((float) laidOut.getCurrentBounds().getHeight() * share));
            });
    }
}

//==============================================================================
void BrowserPrelistenArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // A second call would register the listeners again and connect the combos twice, so only the
    // first one has an effect.
    if (playerInstance != nullptr)
        return;

    // Must be set before findLoopsView, which falls back on the player's main component when this
    // area has no main component among its parents.
    playerInstance = &player;

    if (auto* dispatcher = player.getEngine().getDispatcher())
        browserOnlyModeParameter = dispatcher->getParameter ("BrowserOnlyMode");

    auto* loopsView = findLoopsView();

    if (loopsView != nullptr)
        mappingModeParameter = loopsView->getMappingModeParameter();

    if (mappingModeParameter != nullptr)
    {
        // The member already holds the parameter when the listener is added, because
        // parameterChanged ignores any other parameter. Informing the listeners straight
        // afterwards lets the current mapping mode set the state of the slice raster combo without
        // waiting for the user to change it.
        connector.connect (mappingModeParameter.get(), mappingModeCombo, -1);
        mappingModeParameter->addListener (this, false);
        mappingModeParameter->informListeners (0, false);
    }

    auto* main = findParentMainComponent (this);
    if (main == nullptr)
        main = player.getMainComponent();

    if (main != nullptr)
        connector.connect (main->getActiveSnapModeParameter(), sliceRasterCombo, -1);

    if (loopsView != nullptr)
    {
        // Kept so that the destructor leaves the very view that was joined here, without having to
        // find it again through the component tree.
        listenedLoopsView = loopsView;
        loopsView->addChangeListener (this);
    }

    // Neither step could do its work before connecting: the load button needs the loops view, and
    // resized returns early until browserOnlyModeParameter is set.
    updateLoadButton();
    resized();
}

LoopsViewComponent* BrowserPrelistenArea::findLoopsView() const
{
    auto* main = findParentMainComponent (this);

    if (main == nullptr && playerInstance != nullptr)
        main = playerInstance->getMainComponent();

    return main != nullptr ? main->getLoopsView() : nullptr;
}

//==============================================================================
void BrowserPrelistenArea::setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    // The urls and the ids are stored as two separate lists: stepping and loading use the urls,
    // ratings and tags use the ids. Both have to describe the same selection.
    selectedUrls = urls;
    selectedSampleIds = ids;
    updateLoadButton();

    if (urls.isEmpty())
    {
        // Passing on the empty url replaces the sample in the prelisten chain when prelistening is
        // on, so a deselected sample does not stay loaded.
        currentUrl.clear();
        updatePrelisten();
    }
    else if (! urls.contains (currentUrl))
    {
        // Reached only when the current sample is not part of the new selection. Extending a
        // selection from A to A, B therefore keeps A and does not load it again, whereas selecting
        // B, C switches to B.
        currentUrl = urls[0];
        updatePrelisten();
    }
}

void BrowserPrelistenArea::setSelectedSample (const juce::String& url, juce::int64 id)
{
    setSelectedSamples (juce::StringArray (url), juce::Array<juce::int64> (id));
}

void BrowserPrelistenArea::updatePrelisten()
{
    if (playerInstance == nullptr)
        return;

    auto chain = playerInstance->getEngine().getPrelistenChain();

    if (chain == nullptr)
        return;

    // While prelistening is on the url is passed on even when it is empty, which is how a cleared
    // selection reaches the chain.
    if (prelistenOn)
    {
        chain->loadSampleAsync (currentUrl);
        return;
    }

    if (currentUrl.isEmpty())
        return;

    // With prelistening off no audio is loaded, but the sample's defaults are still applied to the
    // chain's source. A url for which the library creates no sample leaves the source as it was.
    if (auto* library = playerInstance->getLibraryDatabase())
        if (auto sample = library->createSampleForUrl (currentUrl))
            applyCorvelDefaultsForItem (sample.get(), chain->getCorvelSource());
}

void BrowserPrelistenArea::setPrelistenEnabled (bool shouldBeEnabled)
{
    // Set first, because updatePrelisten reads it to choose between loading the sample and only
    // applying its defaults.
    prelistenOn = shouldBeEnabled;

    if (prelistenOn)
        updatePrelisten();
    else if (playerInstance != nullptr)
        if (auto chain = playerInstance->getEngine().getPrelistenChain())
            chain->loadSampleAsync ({});

    // The button only mirrors the state. No notification is sent, so calling this method from
    // elsewhere does not come back as a click and toggle again.
    playSampleButton->setToggleState (prelistenOn, juce::dontSendNotification);
    // Tells BrowserListArea to redraw its last column.
    sendChangeMessage();
}

//==============================================================================
void BrowserPrelistenArea::selectNextSample()
{
    stepSample (true);
}

void BrowserPrelistenArea::selectPreviousSample()
{
    stepSample (false);
}

void BrowserPrelistenArea::stepSample (bool forward)
{
    const int n = selectedUrls.size();

    if (n > 1 && currentUrl.isNotEmpty())
    {
        // setSelectedSamples keeps currentUrl among selectedUrls, so the index is found. Both
        // directions wrap: with n = 3, forward from 2 gives (2 + 1) % 3 = 0, and back from 0 gives
        // (0 + 3 - 1) % 3 = 2. Adding n keeps the left operand from going negative, where % would
        // give a negative result.
        const int i = selectedUrls.indexOf (currentUrl);
        currentUrl = selectedUrls[forward ? (i + 1) % n : (i + n - 1) % n];
        updatePrelisten();
    }
    else if (auto* screen = BrowserScreen::findParentBrowserScreen (this))
    {
        // With fewer than two selected samples there is nothing to cycle through, so the buttons
        // move the row selection in the columns instead.
        auto& columns = screen->getListArea().getContainer();

        if (forward)
            columns.selectNextRow();
        else
            columns.selectPreviousRow();
    }

    updateLoadButton();
}

//==============================================================================
void BrowserPrelistenArea::updateLoadButton()
{
    // Without a loops view the button keeps its last state; loadSelectedSampleToKey then returns
    // without doing anything.
    if (auto* view = findLoopsView())
        loadSampleButton->setEnabled (view->findFirstEmptyLoop() != nullptr);
}

void BrowserPrelistenArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only the loops view is listened to, so the source needs no check. A loop that was filled or
    // emptied may change whether a free one is left.
    updateLoadButton();
}

void BrowserPrelistenArea::loadSelectedSampleToKey()
{
    auto* view = findLoopsView();

    if (view == nullptr || playerInstance == nullptr || currentUrl.isEmpty())
        return;

    // Looked up again at the click, not taken from the button's enabled state, as that is only as
    // recent as the last update.
    auto* loop = view->findFirstEmptyLoop();

    if (loop == nullptr)
        return;

    auto& engine = playerInstance->getEngine();
    // Neutral values, used when the chain, its stretch source or one of the parameters is not
    // available. Otherwise the sample is loaded with the pitch and formant it was auditioned with.
    int pitch = 0;
    double formant = 1.0;

    if (auto chain = engine.getPrelistenChain())
    {
        if (auto* stretch = chain->getDuctaraSource())
        {
            if (auto* p = stretch->getParameter ("pitchSemitones"))
                pitch = p->getValue()->getInt();
            if (auto* f = stretch->getParameter ("formantFactor"))
                formant = f->getValue()->getFloat();
        }
    }

    const int loopIndex = loop->getLoopIndex();
    auto& undo = playerInstance->getUndoManager();
    // A new transaction makes the load an undo step of its own instead of merging it with the
    // previous action. Its name reads, for example, "Load Sample 'Kick 01'".
    undo.beginNewTransaction ("Load Sample '" + sampleNameOf (currentUrl) + "'");
    // The undo manager takes ownership of the action, so it is not deleted here.
    undo.perform (new LoadSampleFromFileAction (engine, loopIndex, view->getEditLoopIndexParameter(), currentUrl, nullptr, pitch, formant, nullptr));

    view->selectLoop (loopIndex);
    // The loop just filled may have been the last empty one.
    updateLoadButton();
}

//==============================================================================
void BrowserPrelistenArea::buttonClicked (juce::Button* button)
{
    if (button == nextSampleButton)
        selectNextSample();
    else if (button == previousSampleButton)
        selectPreviousSample();
    else if (button == playSampleButton)
        setPrelistenEnabled (! prelistenOn);
    else if (button == loadSampleButton)
        loadSelectedSampleToKey();
}

// Left empty because the combos are tied to their parameters by the connector; mapping mode
// changes arrive in parameterChanged.
void BrowserPrelistenArea::comboBoxChanged (juce::ComboBox*)
{
}

void BrowserPrelistenArea::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // The pointer comparison lets only the mapping mode through; a parameter without a value is
    // ignored as well.
    if (parameter == nullptr || parameter != mappingModeParameter || parameter->getValue() == nullptr)
        return;

    const auto value = parameter->getValue()->getString();
    // The comparison is by text, not by index: the slice raster applies only to the third mapping
    // mode, so the combo is disabled in the others.
    sliceRasterCombo->setEnabled (value == choiceText (*parameter, 2));

    // Leaving the first mode switches the pad view off, but returning to it does not switch it on
    // again. The second mode thus gives a disabled raster combo and no pad view, the third an
    // enabled combo and no pad view.
    if (value != choiceText (*parameter, 0))
        if (auto* settings = VelorinSettings::getInstance())
            settings->showPadView = false;
}

void BrowserPrelistenArea::resized()
{
    if (browserOnlyModeParameter == nullptr)
        return;

    // RightSection and the spacer before it take part in the layout only in browser-only mode.
    // Both are set before the test below, so that one change does not skip the other.
    const auto visibility = isOn (browserOnlyModeParameter) ? Visibility::visible : Visibility::collapsed;
    auto& root = *layout.getContentRoot();
    const bool spacerChanged = setVisibility (root.findSection ("*/Spacer_2"), visibility);
    const bool rightChanged = setVisibility (root.findSection ("*/RightSection"), visibility);

    // The layout is run again only if a section really changed, not on every resize.
    if (spacerChanged || rightChanged)
        layout.getRootSection().relayout();
}

//==============================================================================
void BrowserPrelistenArea::showRatingAndTagsMenu (VelorinLibraryItem* item, const juce::MouseEvent&)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    auto* library = playerInstance != nullptr ? playerInstance->getLibraryDatabase() : nullptr;

    if (library == nullptr || item == nullptr)
        return;

    VelorinLibraryItem::Ptr clicked (item); // the menu may outlive the row that asked for it
    // With several samples selected there is no single rating to show, so 0 is used and no row
    // gets the accent colour. With one sample rated 3, "***" is highlighted.
    const int currentRating = selectedUrls.size() == 1 ? library->getRating (clicked->getId()) : 0;

    juce::PopupMenu favorites;
    favorites.addColouredItem (noRatingResult, "*****", juce::Colour (noRatingColour));

    // The item ids are the star counts themselves, so the menu result can serve directly as the
    // rating.
    for (int stars = 1; stars <= 5; ++stars)
        favorites.addColouredItem (stars, juce::String::repeatedString ("*", stars),
                                   juce::Colour (stars == currentRating ? accent : lightText));

    juce::PopupMenu menu;
    menu.addItem (tagsResult, "Tags");
    menu.addSubMenu ("Favorites", favorites);

    const int result = UserInteraction::getCurrent().showMenu (menu);

    if (result == tagsResult)
    {
        showTagsDialog (clicked.get());
    }
    else if (result >= 1 && result <= noRatingResult && ! selectedSampleIds.isEmpty())
    {
        // The remainder turns noRatingResult into 0, which removes the rating, and leaves 1 to 5
        // unchanged. The rating goes to all selected ids, not only to the clicked item.
        library->setRating (selectedSampleIds, result % noRatingResult);

        // With the favorites filter active a new rating can change which samples belong in the
        // tree, so it is rebuilt. Without that filter the rebuild is spared.
        if (library->getFilterOptions().isFilterActive (LibraryFilterOptions::favorites))
        {
            VelorinLibraryItem::Ptr root = library->getRootItem(); // kept while the tree is rebuilt
            library->rebuildLibrary();
        }
    }
}

void BrowserPrelistenArea::showTagsDialog (VelorinLibraryItem* item)
{
    // Relies on the caller having checked the player and its library, as showRatingAndTagsMenu
    // does.
    auto* library = playerInstance->getLibraryDatabase();
    auto* main = findParentMainComponent (this);
    if (main == nullptr)
        main = playerInstance->getMainComponent();

    if (main == nullptr)
        return;

    quelmar::TextEditDialog dialog (tagsDialogTitle, {});

    // Existing tags are filled in only for a single sample. For several the field starts empty,
    // and whatever text is confirmed is set for all of them.
    if (selectedUrls.size() == 1)
        dialog.setText (library->getTags (item->getId()));

    // A result of 1 means the dialog was confirmed; any other result leaves the tags untouched.
    if (main->showModalDialog (dialog) == 1 && ! selectedSampleIds.isEmpty())
        library->setTags (selectedSampleIds, dialog.getText());
}
