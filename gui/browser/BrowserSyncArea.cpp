/*
 * Builds the bar from layout markup, then ties its controls to the audition chain once a player is
 * connected. Two routes lead to the chain: the connector binds the key box and the CORVEL button
 * to parameters, while tempo sync and the scale go through the listener callbacks here. A scale
 * choice changes the local map, whose entry callbacks write the chain's map points. The selection
 * setters only record the current address and schedule a repaint; setPrelistenActive is what
 * passes that address to the chain. Layout must exist before controls, and connectParameters must
 * run before clicks or resizing have an effect.
 */
#include "gui/browser/BrowserSyncArea.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace
{
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

constexpr juce::uint32 lightText = 0xffbfbbb0, accent = 0xffff5c00, iconColour = 0xffb9b9a4;

/** The label's font height, in pixels. */
constexpr float labelFontHeight = 12.0f;

/** The alias icon's inset as a share of its section's height. */
constexpr float aliasInsetShare = 0.08f;

// The section names are looked up as strings in buildLayout, buildControls and resized, so a
// rename here has to be made there too.
const char* const contentMarkup = "LeftSection relativeHeight=1.0 arrange=horizontal childSpacerSize=2 childSpacerPlacement=inBetween, "
                                  "Spacer_1 width=1, Spacer_2 width=1, RightSection";

// The three stated shares of the left section add up to 0.86 (0.23 + 0.1 + 0.53); ShowNameAlias
// states no width. Widening one share takes room from the others.
const char* const leftMarkup =
    "\n"
    "    BrowserSync relativeWidth = 0.23 arrange = horizontal justification = centred{ Content arrange = horizontal justification = centred{ Spacer relativeWidth = 0.05, Label arrange = horizontal relativeHeight = 0.6 justification = centred } },\n"
    "    Tempo relativeWidth = 0.1 arrange = horizontal justification = centred{ Content arrange = horizontal justification = centred{ Button relativeHeight = 0.75 arrange = horizontal } },\n"
    "    Corvel relativeWidth = 0.53 arrange = horizontal justification = centred{ Content arrange = horizontal justification = centred{ Button relativeHeight = 0.75 relativeWidth = 0.3 arrange = horizontal, Key relativeHeight = 1 relativeWidth = 0.15 arrange = horizontal, Scale relativeHeight = 1 relativeWidth = 0.4 arrange = horizontal } },\n"
    "    ShowNameAlias{ Content arrange = horizontal justification = centred }, ";

/** Where the CORVEL button belongs; the empty step finds no section, so the button then goes to
    the same place without it. */
const char* const corvelButtonPath = "*/Corvel//Content/Button";
const char* const corvelButtonFallbackPath = "*/Corvel/Content/Button";

/** Puts the component into the section at the first path that exists (the section owns it) and
    returns it; without a section it is kept unplaced, so it stays valid. */
template <typename ComponentType>
ComponentType* place (Section& root, std::initializer_list<const char*> paths, std::unique_ptr<ComponentType> component,
                      juce::OwnedArray<juce::Component>& spare)
{
    // The first path that matches wins, so the order of the list is the order of preference.
    // Ownership moves into the section, and the returned raw pointer stays usable as long as the
    // section keeps the component.
    for (auto* path : paths)
        if (auto* section = root.findSection (path))
            return section->setComponent (std::move (component));

    // A missing section stops a debug build, but the caller still gets a live component. That is
    // why the control pointers are used without null checks after construction.
    jassertfalse;
    return static_cast<ComponentType*> (spare.add (component.release()));
}

std::unique_ptr<juce::TextButton> makeTextButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> (text, tooltip);
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (lightText));
    button->setColour (juce::TextButton::textColourOnId, juce::Colour (accent));
    // A click leaves the keyboard focus where it was, so using the bar does not take key presses
    // away from the component that had them.
    button->setMouseClickGrabsKeyboardFocus (false);
    return button;
}

using ScreenSupport::isOn;
using ScreenSupport::setVisibility;

} // namespace

//==============================================================================
BrowserSyncArea::BrowserSyncArea()
{
    // The sections have to exist first: buildControls finds them by path, and without them its
    // controls would all end up unplaced. Map callbacks arriving before connectParameters are
    // dropped by entryChanged, because the list of map points is still empty.
    buildLayout();
    buildControls();
    mapping.addListener (this);
}

BrowserSyncArea::~BrowserSyncArea()
{
    // Runs while the members are still alive: the controls belong to the layout or to
    // unplacedComponents, which are destroyed after this body, so the raw pointers below are still
    // valid. Cancelling first keeps a queued repaint from reaching a partly destroyed area.
    cancelPendingUpdate();
    mapping.removeListener (this);

    if (enableCorvelOnPreListening != nullptr)
        enableCorvelOnPreListening->removeListener (this, false);

    if (scaleComboBox != nullptr)
        scaleComboBox->removeListener (this);

    for (auto* button : { static_cast<juce::Button*> (tempoButton), static_cast<juce::Button*> (corvelButton) })
        if (button != nullptr)
            button->removeListener (this);
}

void BrowserSyncArea::buildLayout()
{
    auto* content = layout.getContentRoot();
    content->arrangeHorizontally (0, quelmar::Layout::BasicArranger::inBetween);
    content->applyMarkup (contentMarkup, {});

    // The left part is filled in a second step because its section comes into being with the
    // markup applied just above.
    if (auto* left = content->getSection ("*/LeftSection"))
        left->applyMarkup (leftMarkup, {});
}

void BrowserSyncArea::buildControls()
{
    auto& root = *layout.getContentRoot();
    auto& spare = unplacedComponents;

    for (auto* path : { "*/RightSection", "*/BrowserSync", "*/Tempo", "*/Corvel", "*/Spacer", "*/ShowNameAlias" })
        place (root, { path }, std::make_unique<quelmar::ColoredBox> (juce::Colour (barColour)), spare);

    auto label = std::make_unique<juce::Label> ("BROWSER SYNC", "BROWSER SYNC");
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setFont (getMediumFont2 (labelFontHeight));
    label->setColour (juce::Label::textColourId, juce::Colour (lightText));
    place (root, { "*/BrowserSync/Content/Label" }, std::move (label), spare);

    tempoButton = place (root, { "*/Tempo/Content/Button" }, makeTextButton ("BPM", "Sync BPM of samples played in browser"), spare);
    corvelButton = place (root, { corvelButtonPath, corvelButtonFallbackPath },
                          makeTextButton ("CORVEL", "Sync key and scale of samples played in browser"), spare);
    tempoButton->addListener (this);
    corvelButton->addListener (this);

    auto key = std::make_unique<juce::ComboBox>();
    key->setTooltip ("Select Corvel sync key");
    keyComboBox = place (root, { "*/Corvel/Content/Key" }, std::move (key), spare);

    auto scale = std::make_unique<juce::ComboBox>();
    scale->setTooltip ("Select Corvel sync scale");
    scaleComboBox = place (root, { "*/Corvel/Content/Scale" }, std::move (scale), spare);

    for (auto* box : { keyComboBox, scaleComboBox })
        ComboBoxStyle::applyTo (*box, juce::Colour (lightText), {}, std::make_unique<ComboBoxStyle::ToUpperCaseModifier>());

    scaleComboBox->clear (juce::sendNotificationAsync);
    scaleComboBox->addListener (this);

    // The id is the table row plus one, since JUCE reserves id 0 for no selection. Rows without a
    // name get no item but still use up their number, so row 4 has id 5 whatever was skipped
    // before it, and comboBoxChanged can turn an id back into a row.
    for (size_t i = 0; i < scaleTable.size(); ++i)
        if (scaleTable[i].name.isNotEmpty())
            scaleComboBox->addItem (scaleTable[i].name, (int) i + 1);

    auto alias = std::make_unique<juce::DrawableButton> ("ShowNameAlias", juce::DrawableButton::ImageFitted);
    alias->setTooltip ("Toggle sample name display in browser");
    setupPathDrawableButton (*alias, createSyncIconPath (false), createSyncIconPath (true), true, juce::Colour (iconColour),
                             juce::Colour (iconColour), juce::Colours::transparentBlack);
    alias->setMouseClickGrabsKeyboardFocus (false);
    aliasButton = place (root, { "*/ShowNameAlias/Content/" }, std::move (alias), spare);

    // The inset is recomputed at layout time because it depends on the section's height. The cast
    // truncates: a height of 40 gives 3.2, hence a border of 3 pixels.
    if (auto* aliasSection = root.findSection ("*/ShowNameAlias/Content/"))
        aliasSection->addLayoutCallback ([] (Section& laidOut) {
            if (dynamic_cast<juce::DrawableButton*> (laidOut.getComponent()) != nullptr)
                laidOut.setComponentBorder ((int) (aliasInsetShare * (float) laidOut.getCurrentBounds().getHeight()));
        });
}

kvoxControllableAPI::Controllable* BrowserSyncArea::getPrelistenControllable() const
{
    return playerInstance != nullptr ? playerInstance->getEngine().getPrelistenControllable() : nullptr;
}

void BrowserSyncArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    if (playerInstance != nullptr)
        return;

    // Has to be set before getPrelistenControllable is called below, which returns null without a
    // player.
    playerInstance = &player;
    auto& engine = player.getEngine();
    auto* dispatcher = engine.getDispatcher();
    auto* prelisten = getPrelistenControllable();

    if (dispatcher != nullptr)
        browserOnlyMode = dispatcher->getParameter ("BrowserOnlyMode");

    // Tempo sync is read from the chain itself, not through a parameter. With a notification JUCE
    // would report a state change as a click, and buttonClicked would then invert the setting.
    if (auto chain = engine.getPrelistenChain())
        tempoButton->setToggleState (chain->isSyncToMaster(), juce::dontSendNotification);

    if (prelisten != nullptr)
    {
        connector.connect (prelisten->getParameter ("corvel.rootPitch"), keyComboBox, -1);

        enableCorvelOnPreListening = prelisten->getParameter ("enableCorvelOnPreListening");
        connector.connect (enableCorvelOnPreListening.get(), corvelButton, -1);

        if (enableCorvelOnPreListening != nullptr)
            enableCorvelOnPreListening->addListener (this, false);
    }

    if (dispatcher != nullptr)
        connector.connect (dispatcher->getParameter ("ShowAliasNamesOnOff"), aliasButton, -1);

    mapPointParameters.clear();

    for (int i = 0; i < mapping.getNumEntries(); ++i)
    {
        // A missing map point is stored as null rather than skipped, so that the index in the
        // vector stays equal to the pitch class that entryChanged uses to look it up.
        kvoxControllableAPI::ParameterPtr point = prelisten != nullptr ? prelisten->getParameter ("corvel.mapPoint" + juce::String (i)) : nullptr;
        mapPointParameters.push_back (point);

        if (point != nullptr && point->getValue() != nullptr)
            mapping.setEntry (i, point->getValue()->getInt(), true, CorvelMapping::silentNotification, false);
    }

    // A negative index, meaning no matching scale, becomes id 0 and leaves the box without a
    // selection. The notification is asynchronous, so comboBoxChanged runs after this method has
    // returned; it ignores id 0.
    const int scaleIndex = CorvelMapping::findScaleIndex (mapping.getCurrentScale());
    scaleComboBox->setSelectedId (scaleIndex >= 0 ? scaleIndex + 1 : 0, juce::sendNotificationAsync);

    // Both steps depend on the parameters fetched above, and resized returns early until
    // browserOnlyMode is set, so they come last.
    enableKeyAndScale();
    resized();
}

void BrowserSyncArea::enableKeyAndScale()
{
    const bool enabled = isOn (enableCorvelOnPreListening);
    keyComboBox->setEnabled (enabled);
    scaleComboBox->setEnabled (enabled);
}

void BrowserSyncArea::buttonClicked (juce::Button* button)
{
    // The CORVEL button also reports here, but its click is left to the connector's binding.
    if (button != tempoButton || playerInstance == nullptr)
        return;

    if (auto chain = playerInstance->getEngine().getPrelistenChain())
    {
        chain->setSyncToMaster (! chain->isSyncToMaster());
        // The state is read back from the chain, so the button shows what the chain holds after
        // the switch.
        tempoButton->setToggleState (chain->isSyncToMaster(), juce::dontSendNotification);
    }
}

void BrowserSyncArea::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != scaleComboBox)
        return;

    // Items carry their scale's row + 1 as id.
    const int row = scaleComboBox->getSelectedId() - 1;

    // Id 3 selects row 2; with nothing selected the id is 0 and the row -1, which the range check
    // rejects. The chain is not touched here: the map's entry callbacks carry the change on.
    if (row >= 0 && row < (int) scaleTable.size())
        mapping.applyScale (scaleTable[(size_t) row]);
}

void BrowserSyncArea::entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry&, int)
{
    const int pitchClass = newEntry.pitchClass;

    // Also rejects everything before connectParameters, when the vector is empty.
    if (pitchClass < 0 || pitchClass >= (int) mapPointParameters.size())
        return;

    if (auto& point = mapPointParameters[(size_t) pitchClass]; point != nullptr && point->getValue() != nullptr)
        point->getValue()->setInt (newEntry.target);
}

void BrowserSyncArea::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // The null test matters because the member is null until connected, and two null pointers
    // would compare equal.
    if (parameter != nullptr && parameter == enableCorvelOnPreListening)
        enableKeyAndScale();
}

void BrowserSyncArea::resized()
{
    if (browserOnlyMode == nullptr)
        return;

    const auto visibility = isOn (browserOnlyMode) ? Visibility::visible : Visibility::collapsed;
    auto& root = *layout.getContentRoot();
    // Both results are stored before they are combined. Calling setVisibility inside the || below
    // would skip the right section whenever the spacer had changed.
    const bool spacerChanged = setVisibility (root.findSection ("*/Spacer_2"), visibility);
    const bool rightChanged = setVisibility (root.findSection ("*/RightSection"), visibility);

    if (spacerChanged || rightChanged)
        layout.getRootSection().relayout();
}

void BrowserSyncArea::setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    selectedUrls = urls;
    selectedIds = ids;

    // Works on a copy so that a repaint is requested only when the address really changes. With
    // "b" current, the list a, b, c keeps "b", the list a, c moves to "a", and an empty list
    // clears it. The comparison is case-sensitive.
    juce::String next = currentUrl;

    if (urls.isEmpty())
        next.clear();
    else if (! urls.contains (currentUrl))
        next = urls[0];

    if (next != currentUrl)
    {
        currentUrl = next;
        triggerAsyncUpdate();
    }
}

void BrowserSyncArea::setSelectedSample (const juce::String& url, juce::int64 id)
{
    // An empty address still makes a list of one entry, not an empty list; the current address
    // becomes empty either way.
    setSelectedSamples (juce::StringArray (url), juce::Array<juce::int64> (id));
}

void BrowserSyncArea::setPrelistenActive (bool shouldBeActive)
{
    // The flag is recorded even without a player, in which case no chain is called. Repeated calls
    // are not filtered: switching on twice hands the current address over twice.
    prelistenActive = shouldBeActive;

    if (playerInstance != nullptr)
        if (auto chain = playerInstance->getEngine().getPrelistenChain())
            chain->loadSampleAsync (shouldBeActive ? currentUrl : juce::String());

    triggerAsyncUpdate();
}

void BrowserSyncArea::handleAsyncUpdate()
{
    // Several triggers before the message loop gets here are merged into a single repaint.
    repaint();
}
