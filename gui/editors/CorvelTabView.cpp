/*
 * Shows and edits the pitch correction of the edit loop with on and off buttons, three combo boxes
 * and a tabbed area for the note grid and the settings. The view sits between a map and the loop's
 * parameters: parameterChanged copies a changed point into the map, mappingEntryChanged writes a
 * changed entry back, and the origin passed along decides whether linked loops are told too. The
 * constructor only builds the widgets; connectParameters has to run before any parameter is read
 * or written. The popup handling of the combo boxes and the drawing of the buttons come first.
 */
#include "gui/editors/CorvelTabView.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/layout/Arranger.h"

//==============================================================================
juce::Label* ComboBoxWithSelectedItemClickedAgainNotification::findTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child))
            return text;

    return nullptr;
}

// Lets a pick of the item already selected reach the listeners too. The call returns once the menu
// is requested; the lambda later handles 0 for a dismissed menu, a new id, or the same id again.
void ComboBoxWithSelectedItemClickedAgainNotification::showPopup()
{
    // A copy, so the ticks and the placeholder below do not end up in the box's own menu.
    auto menu = *getRootMenu();

    if (menu.getNumItems() > 0)
    {
        const int selectedId = getSelectedId();
        // The argument true makes the iterator enter submenus. Entries with id 0, such as
        // separators and headers, cannot be the selection.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (auto& item = it.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
    }
    else
    {
        // The placeholder is disabled and cannot be picked, so its id 1 does not come back as an
        // answer.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& boxLookAndFeel = getLookAndFeel();
    menu.setLookAndFeel (&boxLookAndFeel);

    auto* textLabel = findTextLabel();
    jassert (textLabel != nullptr); // the box always has its text label
    const auto options = textLabel != nullptr ? boxLookAndFeel.getOptionsForComboBoxPopupMenu (*this, *textLabel)
                                              : juce::PopupMenu::Options().withTargetComponent (this);

    // The box may be gone when the answer comes (its page closed with the menu open).
    UserInteraction::getCurrent().showMenuAsync (
        menu, options, [box = juce::Component::SafePointer<ComboBoxWithSelectedItemClickedAgainNotification> (this)] (int result) {
            if (box == nullptr)
                return;

            // Needed for a dismissed menu too: it clears the box's note that its menu is open,
            // without which the next click would not open it.
            box->hidePopup();

            if (result == 0)
                return;

            if (result != box->getSelectedId())
            {
                box->setSelectedId (result, juce::sendNotificationAsync);
                return;
            }

            // The same item again: an edit of the text tells the listeners once more.
            if (auto* text = box->findTextLabel())
            {
                // Label::setText notifies only when the text differs, hence the silent blanking
                // first. The box listens to its label and passes the change on, so comboBoxChanged
                // runs although the id stayed the same.
                const auto previous = text->getText();
                text->setText ({}, juce::dontSendNotification);
                text->setText (previous, juce::sendNotificationSync);
            }
        });
}

//==============================================================================
void OnOffButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    constexpr float textHeightShare = 0.72f, minimumHorizontalScale = 0.7f;
    const bool on = button.getToggleState();
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    g.setColour (juce::Colour (on ? onFaceColour : offFaceColour));
    g.fillRect (button.getLocalBounds());

    auto font = valueFont != nullptr ? *valueFont : juce::Font();
    // withHeight returns a changed copy, so the shared font keeps its own height. A button 25
    // pixels high asks for a font height of 18.
    font = legibleFont (font.withHeight (textHeightShare * h));
    g.setFont (font);
    g.setColour (juce::Colour (on ? onTextColour : offTextColour));
    drawTextInArea (g, button.getButtonText(), { 0.0f, 0.0f, w, h }, juce::Justification::centred, 1, minimumHorizontalScale);
}

void TabButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    g.setColour (juce::Colour (button.getToggleState() ? onColour : offColour));
    // The ellipse fills the bounds, so the dot is round only while resized() keeps the tab buttons
    // square.
    g.fillEllipse (button.getLocalBounds().toFloat());
}

//==============================================================================
namespace CorvelComponents
{
namespace
{
constexpr int onOffRadioGroup = 1;
constexpr int numMapPoints = 12;

juce::String mapPointPath (int pitchClass)
{
    return "editLoop.corvel.mapPoint" + juce::String (pitchClass);
}
} // namespace

// Members are initialised in the order of their declaration, so mapping and valueFont have to be
// declared ahead of pitchMatrix, which uses both. The parameter font is empty after the move.
CorvelTabView::CorvelTabView (SharedValueFont font)
    : valueFont (std::move (font)), pitchMatrix (mapping, valueFont)
{
    setName ("CorvelTabView");
    tabs.addTab (&pitchMatrix);
    tabs.addTab (&settings);

    auto* content = layout.getContentRoot();
    // These section names are repeated in the paths below and in resized(). A name changed in one
    // place only makes the lookup give null, and the widget is then silently left unplaced or
    // unsized.
    content->applyMarkup ("Top arrange=horizontal childSpacerPlacement=beforeAndAfter, Middle, Bottom", {});

    if (auto* top = content->getSection ("Top"))
    {
        top->applyMarkup ("OnOff arrange=horizontal { Off, On }", {});
        top->setSizeFromContent (false);
    }

    if (auto* middle = content->getSection ("Middle"))
        middle->setComponent (tabs.getContentComponent(), false);

    if (auto* bottom = content->getSection ("Bottom"))
    {
        bottom->applyMarkup ("GlobalSettings, Tabs arrange=horizontal childSpacerPlacement=beforeAndAfter", {});
        if (auto* global = bottom->getSection ("GlobalSettings"))
            global->applyMarkup ("RootPitch, Scale, Transpose", {});
        if (auto* tabSection = bottom->getSection ("Tabs"))
            tabSection->applyMarkup ("Buttons arrange=horizontal childSpacerPlacement=inBetween", {});
        bottom->setSizeFromContent (false);
    }

    onButton.setButtonText ("ON");
    offButton.setButtonText ("OFF");
    for (auto* button : { &onButton, &offButton })
    {
        // With a shared group id, JUCE switches one button off when the other goes on;
        // parameterChanged relies on this.
        button->setRadioGroupId (onOffRadioGroup);
        quelmar::setOwnedLookAndFeel (*button, std::make_unique<OnOffButtonLookAndFeel> (valueFont));
    }

    if (auto* on = content->getSection ("*/OnOff/On"))
        on->setComponent (&onButton, false);
    if (auto* off = content->getSection ("*/OnOff/Off"))
        off->setComponent (&offButton, false);

    const std::pair<juce::ComboBox*, const char*> boxes[] { { &rootPitchBox, "*/GlobalSettings/RootPitch" },
                                                            { &scaleBox, "*/GlobalSettings/Scale" },
                                                            { &transposeBox, "*/GlobalSettings/Transpose" } };
    for (const auto& [box, path] : boxes)
    {
        quelmar::setOwnedLookAndFeel (*box, std::make_unique<ComboBoxLookAndFeel> (juce::String(), juce::Colour (boxTextColour),
                                                                                  new ComboBoxLookAndFeel::ToUpperCaseModifier(),
                                                                                  juce::BorderSize<int> (4, 5, 4, 5)));
        if (auto* section = content->getSection (path))
            section->setComponent (box, false);
    }

    scaleBox.setTextWhenNothingSelected ("CUSTOM");
    scaleBox.clear (juce::sendNotificationAsync);
    // JUCE keeps id 0 for "nothing selected", so an id is the table index plus one. updateScaleBox
    // uses the same shift.
    for (size_t i = 0; i < scaleTable.size(); ++i)
        scaleBox.addItem (scaleTable[i].name, (int) i + 1);

    updateScaleBox();

    if (auto* buttons = content->getSection ("*/Tabs/Buttons"))
    {
        for (int j = 0; j < tabs.getNumTabs(); ++j)
        {
            auto* button = tabs.getTabButton (j);
            quelmar::setOwnedLookAndFeel (*button, std::make_unique<TabButtonLookAndFeel>());
            buttons->addChildNamed ("tab" + juce::String (j))->setComponent (button, false);
        }
    }

    scaleBox.addListener (this);
    mapping.addListener (this);
}

CorvelTabView::~CorvelTabView()
{
    mapping.removeListener (this);
    scaleBox.removeListener (this);
    // The parameters come from the player's engine and may live on after the view, so it has to
    // leave their listener lists here.
    releaseParameters();
}

// Undoes the registrations of connectParameters. The listeners go first, since the pointers
// cleared afterwards are what leads back to the parameters. A second call finds nulls and an empty
// array and does nothing.
void CorvelTabView::releaseParameters()
{
    for (auto* parameter : { rootPitchParameter.get(), pitchOffsetParameter.get(), isEnabledParameter.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);

    for (auto* parameter : mapPointParameters)
        parameter->removeListener (this, false);

    rootPitchParameter = nullptr;
    pitchOffsetParameter = nullptr;
    isEnabledParameter = nullptr;
    mapPointParameters.clear();
}

void CorvelTabView::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Looked up now because the view has no parent yet while it is being constructed. The result
    // is null outside a WavelensComponent, so later uses check it.
    linkedLoopsEditor = findParentComponentOfClass<WavelensComponent>();

    // Must come before the settings connect, because their slider listeners are given the editor
    // when they are created.
    settings.setLinkedLoopsEditor (linkedLoopsEditor);
    settings.connectParameters (connector, player);
    pitchMatrix.connectParameters (player);

    releaseParameters();
    auto* controllable = player.getEngine().getControllable();

    rootPitchParameter = controllable->getParameter ("editLoop.corvel.rootPitch");
    pitchOffsetParameter = controllable->getParameter ("editLoop.corvel.pitchOffsetInSemitones");
    isEnabledParameter = controllable->getParameter ("editLoop.corvel.isEnabled");

    for (auto* parameter : { rootPitchParameter.get(), pitchOffsetParameter.get(), isEnabledParameter.get() })
        if (parameter != nullptr)
            parameter->addListener (this, false);

    for (int i = 0; i < numMapPoints; ++i)
    {
        const auto point = controllable->getParameter (mapPointPath (i));
        if (point == nullptr)
            continue;

        point->addListener (this, false);
        mapPointParameters.add (point);
        // Loads the loop's point into the map. The origin is not userChange, so
        // mappingEntryChanged would not hand the value to linked loops.
        mapping.setEntry (i, point->getValue()->getInt(), true, CorvelMapping::silentNotification, false);
    }

    // The shown map and the scale box follow the edit loop's points; nothing is passed on.
    pitchMatrix.repaint();

    if (isEnabledParameter != nullptr)
    {
        connector.connect (isEnabledParameter.get(), &onButton, -1);

        // The buttons show the state before the multi-selection listener is attached: connecting
        // must not switch the other selected loops on or off.
        const bool enabled = isEnabledParameter->getValue()->getBool();
        onButton.setToggleState (enabled, juce::sendNotification);
        // Off is set explicitly as well: a radio group only switches buttons off, so setting On to
        // false lights nothing.
        offButton.setToggleState (! enabled, juce::sendNotification);

        auto listener = std::make_unique<MultiSelectionButtonListener> (linkedLoopsEditor, isEnabledParameter.get());
        onButton.addListener (listener.get());
        quelmar::ComponentOwnedObjectDeleteHelper<MultiSelectionButtonListener>::attach (onButton, std::move (listener), true);
    }

    // The scale box is not in this list because it has no parameter of its own; its choice is
    // derived from the map.
    const std::pair<juce::ComboBox*, kvoxControllableAPI::Parameter*> boxes[] { { &rootPitchBox, rootPitchParameter.get() },
                                                                                { &transposeBox, pitchOffsetParameter.get() } };
    for (const auto& [box, parameter] : boxes)
    {
        if (parameter == nullptr)
            continue;

        connector.connect (parameter, box, -1);
        auto listener = std::make_unique<MultiSelectionComboBoxListener> (linkedLoopsEditor, parameter);
        box->addListener (listener.get());
        quelmar::ComponentOwnedObjectDeleteHelper<MultiSelectionComboBoxListener>::attach (*box, std::move (listener), true);
    }

    // The boxes' enabled state and the matrix's root and offset as the edit loop has them now.
    parameterChanged (isEnabledParameter);
    // One call serves both root and offset, because that branch reads the two parameters together.
    parameterChanged (rootPitchParameter);
    updateScaleBox();
}

// Writes the edit loop's parameters and leaves the map and the widgets to follow through their
// listeners. Before connecting, the pointers are null and the array is empty, so nothing is
// written.
void CorvelTabView::resetParametersToDefaults()
{
    for (auto* parameter : { rootPitchParameter.get(), isEnabledParameter.get() })
        if (parameter != nullptr)
            if (auto* defaultValue = parameter->getDefaultValue())
                parameter->getValue()->setFromValue (defaultValue);

    if (pitchOffsetParameter != nullptr)
        if (auto* defaultValue = pitchOffsetParameter->getDefaultValue())
            pitchOffsetParameter->getValue()->setInt (defaultValue->getInt());

    for (auto* point : mapPointParameters)
        if (auto* defaultValue = point->getDefaultValue())
            point->getValue()->setFromValue (defaultValue);

    settings.resetParametersToDefaults();
}

// Picks the case by the identity of the parameter: enabled state, root or offset, otherwise a map
// point. connectParameters also calls it directly to set the starting state, which is why null is
// accepted.
void CorvelTabView::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter == isEnabledParameter)
    {
        const bool enabled = parameter->getValue()->getBool();
        for (auto* box : { &rootPitchBox, &scaleBox, &transposeBox })
            box->setEnabled (enabled);

        // Switching On on clears Off through the radio group, but switching On off lights nothing,
        // so Off is lit here. It is done silently so that no listener takes it for a click.
        if (! enabled)
            offButton.setToggleState (true, juce::dontSendNotification);
        return;
    }

    if (parameter == rootPitchParameter || parameter == pitchOffsetParameter)
    {
        const int root = rootPitchParameter != nullptr ? rootPitchParameter->getValue()->getInt() : 0;
        const int offset = pitchOffsetParameter != nullptr ? pitchOffsetParameter->getValue()->getInt() : 0;

        if (juce::isPositiveAndBelow (root, numMapPoints))
            pitchMatrix.setRootPitch (root);

        // In C++ the remainder keeps the sign of the dividend, hence the second wrap: offset -3
        // with root 1 gives -2, then 10. Offset 5 with root 9 gives 14, then 2.
        pitchMatrix.setPitchOffset (((offset + root) % numMapPoints + numMapPoints) % numMapPoints);
        return;
    }

    // A map point changed elsewhere (another edit loop, undo, automation): the map follows; an
    // unchanged entry tells nobody, so a point written from mappingEntryChanged ends here.
    for (int i = 0; i < mapPointParameters.size(); ++i)
        if (mapPointParameters.getUnchecked (i) == parameter.get())
            mapping.setEntry (i, parameter->getValue()->getInt(), true, CorvelMapping::changeFromParameter, false);
}

void CorvelTabView::mappingEntryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry&, int origin)
{
    const int i = newEntry.pitchClass;
    // Before connecting the array is empty, so a change made then stays in the map alone.
    if (! juce::isPositiveAndBelow (i, mapPointParameters.size()))
        return;

    auto* point = mapPointParameters.getUnchecked (i).get();
    point->getValue()->setInt (newEntry.target);

    // Only a user's own edit goes to the linked loops. A point that arrived with
    // changeFromParameter stops here, otherwise a change to this loop from elsewhere would
    // overwrite the others.
    if (linkedLoopsEditor != nullptr && origin == CorvelMapping::userChange)
    {
        auto* type = point->getType();
        if (type->isBool())
            linkedLoopsEditor->setLinkedLoopParameterBool (point, point->getValue()->getBool());
        else if (type->isInt() || type->isFloat())
            linkedLoopsEditor->setLinkedLoopParameterValue (point, point->getValue()->getFloat());
    }

    // One changed cell can break or complete a scale, so the name is matched anew after each
    // entry.
    updateScaleBox();
}

void CorvelTabView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &scaleBox)
        return;

    const int index = scaleBox.getSelectedItemIndex();
    // The index is -1 when nothing is selected, as when the map matches no scale and the box reads
    // CUSTOM.
    if (! juce::isPositiveAndBelow (index, (int) scaleTable.size()))
        return;

    const int current = CorvelMapping::findScaleIndex (mapping.getCurrentScale());

    if (index != current)
    {
        // The points are not written here; that is left to mappingEntryChanged, which receives the
        // map's changes.
        mapping.applyScale (scaleTable[(size_t) index]);
        return;
    }

    // The shown scale picked again: the whole map goes to the linked loops as it is.
    if (linkedLoopsEditor != nullptr)
        for (auto* point : mapPointParameters)
            linkedLoopsEditor->setLinkedLoopParameterValue (point, (double) point->getValue()->getInt());
}

void CorvelTabView::updateScaleBox()
{
    const int index = CorvelMapping::findScaleIndex (mapping.getCurrentScale());
    // Index 2 selects id 3, and a map that matches no scale selects id 0. Without
    // dontSendNotification the box would call comboBoxChanged in the middle of a map change.
    scaleBox.setSelectedId (index >= 0 ? index + 1 : 0, juce::dontSendNotification);
}

void CorvelTabView::resized()
{
    const int w = getWidth(), h = getHeight();
    // The base unit for gaps, cut to whole pixels: a height of 600 gives 7, so the buttons are 3
    // apart, the global boxes 14, and a tab dot measures 21.
    const int s = (int) (h * 0.012);
    auto* content = layout.getContentRoot();

    if (auto* onOff = content->findSection ("Top/OnOff"))
    {
        onOff->setSize ((int) (w * 0.27), (int) (h * 0.07));
        onOff->arrangeHorizontally (s / 2, quelmar::Layout::BasicArranger::inBetween);
    }

    // The page area under the buttons is square.
    if (auto* middle = content->findSection ("Middle"))
        middle->setHeight (w);

    if (auto* global = content->findSection ("*/GlobalSettings"))
    {
        global->setSize ((int) (w * 0.8), (int) (h * 0.09));
        global->setPadding (juce::BorderSize<int> (s, 0, s, 0));
        global->arrangeHorizontally (2 * s, quelmar::Layout::BasicArranger::inBetween);
    }

    if (auto* scale = content->findSection ("*/GlobalSettings/Scale"))
        scale->setWidth ((int) (w * 0.4));

    const int n = tabs.getNumTabs();
    // The strip grows with the number of tabs, a tenth of the width for each: two tabs in a view
    // 400 wide get 80.
    if (auto* buttons = content->findSection ("*/Tabs/Buttons"))
        buttons->setWidth ((int) (n * 0.1 * w));

    const int d = juce::roundToInt (3.0 * s);
    // Uses the names the constructor gave the sections, "tab0" onwards, so both loops must count
    // the tabs alike.
    for (int i = 0; i < n; ++i)
        if (auto* tab = content->findSection ("*/Tabs/Buttons/tab" + juce::String (i)))
            tab->setSize (d, d);
}
} // namespace CorvelComponents
