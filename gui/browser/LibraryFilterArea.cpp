/*
 * Runs the filter bar and keeps the shown filter names in step with the library's filter options.
 * A click on an item ends in a task that changes the options; the list of names is edited after
 * it, and the items are then refilled from that list. Change messages from the options come back
 * the other way and drop names whose filter has ended. Everything outside the bar is bound in
 * connectParameters, so the code tolerates null parameters, options and player before that.
 * Parameter changes drive the layout and the overlay, while a click on the Inspire button sets the
 * filters aside or restores them.
 */
#include "gui/browser/LibraryFilterArea.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/InspireOverlay.h"
#include "gui/browser/InspirePoolUIComponentManager.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/LibraryFilterOptions.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "ui/toolkit/widgets/AttachedClearingTextEditorButton.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace
{
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

// The section names are looked up again by path in buildLayout and resized. A name changed here
// must change there too, because a path that finds nothing is skipped without a message.
const char* const barMarkup =
    "\n"
    "    LeftSection arrange = horizontal childSpacerSize = 2 childSpacerPlacement = inBetween{ Filter arrange = horizontal{ Content relativeHeight = 0.6 arrange = horizontal },\n"
    "    Inspire arrange = horizontal relativeWidth = 0.05 { Content relativeHeight = 0.6 arrange = horizontal },\n"
    "    Search relativeWidth = 0.31 arrange = horizontal childSpacerPlacement = all{ Content relativeSize = [0.9 0.7] arrange = horizontal } },\n"
    "    Spacer_1 width = 1,\n"
    "    Spacer_2 width = 1,\n"
    "    RightSection";

// Shared by buildLayout, which puts the items into this section, and updateFilterItems, which
// finds them there again.
const char* const filterContentPath = "*/Filter/Content";

/** The items' extra kerning, their text's inset and width (shares of the item's width), and the
    smallest horizontal scale of their texts. */
constexpr float itemKerning = -0.0625f, itemInsetShare = 0.03f, itemWidthShare = 0.94f;

/** The spacers between two items: width in pixels and height as a share of the bar's content. */
constexpr int itemSpacerWidth = 1;
constexpr float itemSpacerHeight = 0.8f;

/** The search field's font height and the Inspire button's edge indent, as shares of their height. */
constexpr float searchFontShare = 0.75f, inspireIndentShare = 0.28f;

/** Key code of Return: the clearing button sends it, so that an empty search is committed. */
constexpr int returnKeyCode = 13;

using ScreenSupport::isOn;

// False for a null parameter, a missing list and an empty list alike, so a caller that gets true
// may use the parameter and its list without further tests.
bool hasChoices (kvoxControllableAPI::Parameter* parameter)
{
    auto* choices = parameter != nullptr ? parameter->getChoices() : nullptr;
    return choices != nullptr && choices->size() > 0;
}

// Accepts null because callers pass lookups that may find nothing: updateFilterItems, for one,
// asks for a spacer after the last item, and none is built there.
void setVisibility (Section* section, Visibility visibility)
{
    if (section != nullptr)
        section->setVisibility (visibility);
}
} // namespace

/** The gap between an item's name and its symbol, in item heights. */
constexpr float symbolGapShare = 0.4f;

//==============================================================================
FilterItemElement::FilterItemElement() : juce::Button (juce::String())
{
    // A click on an item leaves the keyboard focus where it was, for instance in the search field.
    setMouseClickGrabsKeyboardFocus (false);
}

void FilterItemElement::setMode (int newMode)
{
    mode = newMode;
    repaint();
}

// Every mode except activeFilter gives "v", so an item that is still unset draws it too.
juce::String FilterItemElement::getSymbol() const
{
    return mode == activeFilter ? "x" : "v";
}

// The highlighted and pressed flags are ignored, so an item looks the same under the mouse. For an
// item 200 wide and 20 high, the area starts at 6 and is 188 wide, and the gap before the symbol
// is 8.
void FilterItemElement::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> area (itemInsetShare * w, 0.0f, itemWidthShare * w, h);

    // The symbol keeps its place at the right with a gap before it; the name gets what is left.
    const auto font = getMediumFont2 (legibleHeight (h)).withExtraKerningFactor (itemKerning);
    const auto textArea = area.withTrimmedRight (font.getStringWidthFloat (getSymbol()) + symbolGapShare * h);
    g.setColour (juce::Colour (textColour));
    // Only the name gets the fitted font. The symbol is drawn with the unfitted one, the same font
    // its width was measured with above, so a long name cannot change the symbol's size or place.
    g.setFont (fittedToWidth (font, getButtonText(), textArea.getWidth()));
    drawTextLine (g, getButtonText(), textArea, juce::Justification::centredLeft, true);
    g.setFont (font);
    drawTextLine (g, getSymbol(), area, juce::Justification::centredRight, false);
}

//==============================================================================
ApplyFiltersTask::ApplyFiltersTask (kvoxControllableAPI::Parameter& filterParameter, LibraryFilterOptions& filterOptions, int choiceIndex)
    : VelorinProgressTask (title, false, false), parameter (filterParameter), options (filterOptions), value (choiceIndex)
{
}

// Runs on the task's thread. A filter with choices gets the stored index, where -1 stands for no
// choice; a filter without choices gets 0 whatever index was passed, as its value is toggled and
// not chosen.
void ApplyFiltersTask::run()
{
    options.selectFilterValue (parameter.getName(), hasChoices (&parameter) ? value : 0);
}

// Blocks until the change is made, which is what lets runFilterTask keep the task on its stack and
// the callers edit the names straight afterwards.
void ApplyFiltersTask::runThread()
{
    ProgressTaskRunner::runTask (*this);
}

//==============================================================================
LibraryFilterArea::LibraryFilterArea() : filterItemCount (3), poolManager (std::make_unique<InspirePoolUIComponentManager>())
{
    // Needs filterItemCount and the layout root, both of which are initialised before the
    // constructor's body runs.
    buildLayout();
}

LibraryFilterArea::~LibraryFilterArea()
{
    // From here on no library change can rebuild the pool box while the overlay is being taken
    // down.
    poolManager.reset();

    // The overlay's pool-size label follows the library, which may go before the main window.
    if (shownOverlayPart != nullptr)
        if (auto* main = playerInstance != nullptr ? playerInstance->getMainComponent() : nullptr)
        {
            quelmar::OverlayManager::reset (main->getOverlayManager());
            main->getOverlayManager().attachTo (nullptr);
        }

    // The parameters are null when connectParameters was never called or did not find them, hence
    // the tests.
    if (searchParameter != nullptr)
        searchParameter->removeListener (this, false);

    if (inspireSelectionOnOff != nullptr)
        inspireSelectionOnOff->removeListener (this, false);

    if (browserOnlyMode != nullptr)
        browserOnlyMode->removeListener (this, false);

    // The layout's sections own the button, the editor and the items. The layout is a member and
    // is destroyed after this body, so these raw pointers are still valid here.
    if (inspireButton != nullptr)
    {
        inspireButton->removeListener (this);
        inspireButton->removeComponentListener (this);
    }

    if (searchEditor != nullptr)
        searchEditor->removeComponentListener (this);

    for (auto* item : filterItems)
        item->removeListener (this);

    if (filterOptions != nullptr)
        filterOptions->removeChangeListener (this);
}

void LibraryFilterArea::buildLayout()
{
    auto& content = *layout.getContentRoot();
    content.arrangeHorizontally (0, 1);
    content.applyMarkup (barMarkup, {});

    // Three items give the order FilterItem0, Spacer0, FilterItem1, Spacer1, FilterItem2.
    // updateFilterItems finds the sections by these names.
    if (auto* items = content.getSection (filterContentPath))
    {
        for (int i = 0; i < filterItemCount; ++i)
        {
            auto item = std::make_unique<FilterItemElement>();
            item->addListener (this);
            // The raw pointer is stored before the item is moved into its section, which owns it
            // from then on; filterItems only refers to it.
            filterItems.add (item.get());
            items->addChildNamed ("FilterItem" + juce::String (i))->setComponent (std::move (item));

            if (i < filterItemCount - 1)
            {
                auto* spacer = items->addChildNamed ("Spacer" + juce::String (i));
                spacer->setWidth (itemSpacerWidth);
                spacer->setRelativeHeight (itemSpacerHeight);
                spacer->setComponent (std::make_unique<quelmar::ColoredBox> (juce::Colour (lightText)));
            }
        }
    }

    auto search = std::make_unique<juce::TextEditor> ("searchEditor");
    search->setMultiLine (false);
    search->setReturnKeyStartsNewLine (false);
    search->setReadOnly (false);
    search->setScrollbarsShown (true);
    search->setCaretVisible (true);
    search->setPopupMenuEnabled (true);
    search->setText ({}, true);
    search->setTextToShowWhenEmpty ("SEARCH", juce::Colour (lightText));
    search->setBorder (juce::BorderSize<int> (2));
    search->setColour (juce::TextEditor::backgroundColourId, juce::Colour (barColour));
    search->setColour (juce::TextEditor::textColourId, juce::Colour (lightText));
    // Selected text swaps the field's two colours: the bar's colour on the light one.
    search->setColour (juce::TextEditor::highlightColourId, juce::Colour (lightText));
    search->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (barColour));
    search->setColour (juce::CaretComponent::caretColourId, juce::Colour (lightText));
    search->setColour (juce::TextEditor::outlineColourId, juce::Colour (lightText));
    search->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    search->setColour (juce::Label::outlineColourId, juce::Colour (lightText));

    if (auto* section = content.getSection ("*/Search/Content"))
        searchEditor = section->setComponent (std::move (search));

    for (auto* path : { "*/Filter", "*/Inspire", "*/Search", "*/Spacer_1", "*/Spacer_2", "*/RightSection" })
        if (auto* section = content.getSection (path))
            section->setComponent (std::make_unique<quelmar::ColoredBox> (juce::Colour (barColour)));

    auto inspire = std::make_unique<juce::DrawableButton> ("Inspire", juce::DrawableButton::ImageFitted);
    inspire->setTooltip ("Open Inspire browser to define Inspire pool");

    juce::DrawablePath normal, on;
    normal.setPath (createPoolIconPath());
    normal.setFill (juce::Colour (lightText));
    on.setPath (createPoolIconPath());
    on.setFill (juce::Colour (accent));
    // The first image is the normal one and the fifth is shown while the button is toggled on. The
    // button makes its own copies, so the local paths may go out of scope.
    inspire->setImages (&normal, nullptr, nullptr, nullptr, &on, nullptr, nullptr, nullptr);
    inspire->setColour (juce::DrawableButton::backgroundColourId, juce::Colour (barColour));
    inspire->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (barColour));
    inspire->addListener (this);

    if (auto* section = content.getSection ("*/Inspire/Content"))
        inspireButton = section->setComponent (std::move (inspire));

    // Checked in debug builds only, so the tests for null below still matter in release builds.
    jassert (searchEditor != nullptr && inspireButton != nullptr);

    if (searchEditor != nullptr)
    {
        searchEditor->addComponentListener (this);
        // The editor owns the button and deletes it with itself.
        new AttachedClearingTextEditorButton (*searchEditor, juce::KeyPress (returnKeyCode));
    }

    if (inspireButton != nullptr)
        inspireButton->addComponentListener (this);
}

FilterItemElement* LibraryFilterArea::getFilterItem (int index) const
{
    // An index out of range gives null, as juce::Array returns a default value there.
    return filterItems[index];
}

void LibraryFilterArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player,
                                           LibraryFilterOptions* newFilterOptions)
{
    // Only the first call binds. A second one would add the listeners again and could leave the
    // old player's parameters with a listener that the destructor no longer removes.
    if (playerInstance != nullptr)
        return;

    playerInstance = &player;
    filterOptions = newFilterOptions;
    auto* dispatcher = player.getEngine().getDispatcher();

    if (dispatcher != nullptr)
        browserOnlyMode = dispatcher->getParameter ("BrowserOnlyMode");

    if (browserOnlyMode != nullptr)
        browserOnlyMode->addListener (this, false);

    // Without filter options the search field stays unbound, and the item clicks and filter
    // switching return early.
    if (filterOptions != nullptr)
    {
        searchParameter = filterOptions->getFilterParameter (LibraryFilterOptions::search);
        connector.connect (searchParameter.get(), searchEditor, -1);

        if (searchParameter != nullptr)
            searchParameter->addListener (this, false);

        filterOptions->addChangeListener (this);
    }

    if (dispatcher != nullptr)
        inspireSelectionOnOff = dispatcher->getParameter ("InspireSelectionOnOff");

    if (inspireSelectionOnOff != nullptr)
    {
        connector.connect (inspireSelectionOnOff.get(), inspireButton, -1);
        inspireSelectionOnOff->addListener (this, false);
    }

    poolManager->setLibrary (player.getLibraryDatabase());
    // Turns the unset items into the first "Select Filter" offer.
    updateFilterItems();
    // The earlier layout passes skipped the browser-only sections because their parameter was
    // still null; this one applies its current state.
    resized();
}

//==============================================================================
void LibraryFilterArea::updateFilterItems()
{
    auto* items = layout.getContentRoot()->findSection (filterContentPath);

    if (items == nullptr)
        return;

    const auto item = [items] (int i) { return items->findSection ("FilterItem" + juce::String (i)); };
    const auto spacer = [items] (int i) { return items->findSection ("Spacer" + juce::String (i)); };
    const int n = activeFilterNames.size();

    for (int i = 0; i < juce::jmin (n, filterItemCount); ++i)
    {
        filterItems[i]->setButtonText (activeFilterNames[i]);
        filterItems[i]->setMode (FilterItemElement::activeFilter);
        setVisibility (item (i), Visibility::visible);

        if (i < filterItemCount)
            setVisibility (spacer (i), Visibility::visible);
    }

    if (n < filterItemCount)
    {
        filterItems[n]->setButtonText (selectFilterText);
        filterItems[n]->setMode (FilterItemElement::selectFilter);
        setVisibility (item (n), Visibility::visible);
        // Nothing follows the offer, so no line after it.
        setVisibility (spacer (n), Visibility::hidden);
    }

    // The items not in use give their room to those shown, so that "Select Filter" and the
    // filter names read whole at every size.
    for (int j = n + 1; j < items->getNumChildren(); ++j)
    {
        setVisibility (item (j), Visibility::collapsed);
        setVisibility (spacer (j), Visibility::collapsed);
    }

    items->updateComponentVisibility();
    layout.getRootSection().relayout();
}

void LibraryFilterArea::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == inspireButton)
    {
        // The binding's own listener inverts the parameter on the same click, before or after
        // this one: act once every listener has run.
        juce::MessageManager::callAsync ([area = juce::Component::SafePointer<LibraryFilterArea> (this)] {
            if (area != nullptr)
                area->switchInspireMode();
        });
        return;
    }

    if (auto* item = dynamic_cast<FilterItemElement*> (button); item != nullptr && filterItems.contains (item))
        filterItemClicked (*item);
}

void LibraryFilterArea::filterItemClicked (FilterItemElement& item)
{
    // While the Inspire mode is on the items do nothing, so no filter chosen here can mix with
    // those put aside.
    if (filterOptions == nullptr || isInspireModeOn())
        return;

    // A copy, because the button's text may be rewritten by updateFilterItems before the name is
    // removed below.
    const auto text = item.getButtonText();

    if (text == selectFilterText)
    {
        showSelectFilterMenu (item);
        return;
    }

    if (filterOptions->getFilterParameter (text) == nullptr)
        return;

    // The index -1 clears a filter with choices; one without choices is toggled, which turns it
    // off because it is active.
    runFilterTask (text, -1);
    // Does nothing if a change message has already removed the name.
    activeFilterNames.removeString (text, false);
    updateFilterItems();
}

// Needs filterOptions, which filterItemClicked has tested. A filter without choices becomes a
// plain item and one with choices a sub-menu. If A has none and B has three, A gets id 1 and B's
// choices get 2, 3 and 4; result 3 then reads choices[2], which is B with index 1.
juce::PopupMenu LibraryFilterArea::buildSelectFilterMenu (std::vector<MenuChoice>& choices) const
{
    juce::PopupMenu menu;
    choices.clear();

    // Each result is the position of its filter and choice in `choices`, plus one.
    for (const auto& name : filterOptions->getFilterNames())
    {
        // The search has its own field, and an active filter must not be offered again: without
        // choices, a second pick would toggle it off.
        if (name == LibraryFilterOptions::search || name == LibraryFilterOptions::showAll || filterOptions->isFilterActive (name))
            continue;

        auto* parameter = filterOptions->getFilterParameter (name);

        if (! hasChoices (parameter))
        {
            choices.push_back ({ name, -1 });
            menu.addItem ((int) choices.size(), name);
            continue;
        }

        juce::PopupMenu subMenu;
        auto* list = parameter->getChoices();

        for (int i = 0; i < list->size(); ++i)
        {
            const auto choice = list->getValue (i);
            choices.push_back ({ name, i });
            subMenu.addItem ((int) choices.size(), choice != nullptr ? choice->getString() : juce::String());
        }

        menu.addSubMenu (name, subMenu);
    }

    return menu;
}

void LibraryFilterArea::showSelectFilterMenu (FilterItemElement& item)
{
    std::vector<MenuChoice> choices;
    const auto menu = buildSelectFilterMenu (choices);
    const int result = UserInteraction::getCurrent().showMenuWithOptions (menu, juce::PopupMenu::Options().withTargetComponent (&item));

    // Zero means that the menu was dismissed. Ids start at 1 for that reason, so the result is one
    // more than the position in the list.
    if (result <= 0 || result > (int) choices.size())
        return;

    const auto chosen = choices[(size_t) result - 1];
    runFilterTask (chosen.filterName, chosen.choiceIndex);
    // Added only after the task has returned. Added earlier, the name could meet a change message
    // while its filter is not yet active and be dropped by changeListenerCallback.
    activeFilterNames.add (chosen.filterName);
    updateFilterItems();
}

void LibraryFilterArea::runFilterTask (const juce::String& filterName, int choiceIndex)
{
    auto* parameter = filterOptions != nullptr ? filterOptions->getFilterParameter (filterName) : nullptr;

    if (parameter == nullptr)
        return;

    // The task holds references to the parameter and the options, and both outlive it because
    // runThread returns only when the work is done.
    ApplyFiltersTask task (*parameter, *filterOptions, choiceIndex);
    task.runThread();
}

// Only removes names: a filter made active elsewhere does not get an item here. If B of A, B and C
// is reset, the items show A, C and "Select Filter".
void LibraryFilterArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A filter reset elsewhere (revealing a sample, say) must not linger in the items.
    if (filterOptions == nullptr)
        return;

    const auto active = filterOptions->getActiveFilters();
    bool removed = false;

    // Runs backwards, so that removing an entry does not shift those still to be checked.
    for (int i = activeFilterNames.size(); --i >= 0;)
        if (! active.contains (activeFilterNames[i]))
        {
            activeFilterNames.remove (i);
            removed = true;
        }

    if (removed)
        updateFilterItems();
}

//==============================================================================
bool LibraryFilterArea::isInspireModeOn() const
{
    // The bound parameter decides; the button's own toggle state counts only while no parameter is
    // bound.
    if (inspireSelectionOnOff != nullptr)
        return isOn (inspireSelectionOnOff);

    return inspireButton != nullptr && inspireButton->getToggleState();
}

bool LibraryFilterArea::isBrowserOnly() const
{
    return isOn (browserOnlyMode);
}

// filtersPutAside records what was last done, so a repeated call in the same mode neither saves an
// already cleared set nor restores twice.
void LibraryFilterArea::switchInspireMode()
{
    if (filterOptions == nullptr)
        return;

    const bool on = isInspireModeOn();

    if (on && ! filtersPutAside)
        putFiltersAside();
    else if (! on && filtersPutAside)
        restoreFilters();

    // Both branches edit the names without touching the items, so the refresh is done here once.
    updateFilterItems();
}

// Saves the filters the options report as active, in the order they report them, and
// restoreFilters brings them back in that order. savedFilters is empty on entry because
// restoreFilters takes the whole list.
void LibraryFilterArea::putFiltersAside()
{
    filtersPutAside = true;

    for (const auto& name : filterOptions->getActiveFilters())
    {
        auto* parameter = filterOptions->getFilterParameter (name);
        // The value is read only for a filter that has choices and a value; otherwise -1 is saved,
        // which restoring a toggled filter does not use.
        const bool choices = hasChoices (parameter) && parameter->getValue() != nullptr;
        savedFilters.push_back ({ name, choices ? parameter->getValue()->getChoiceIndex() : -1 });
    }

    // Cleared before the reset, so a change message caused by it finds no names to drop.
    activeFilterNames.clear();
    filterOptions->resetAll();
}

void LibraryFilterArea::restoreFilters()
{
    filtersPutAside = false;
    // The list is moved out first, so savedFilters is already empty while the tasks below run.
    const auto saved = std::exchange (savedFilters, {});

    for (const auto& filter : saved)
    {
        // A filter without choices is toggled, so this relies on the reset in putFiltersAside
        // having left it off.
        runFilterTask (filter.name, filter.choiceIndex);
        activeFilterNames.add (filter.name);
    }
}

//==============================================================================
void LibraryFilterArea::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter == searchParameter)
        repaint();

    // Both modes decide whether the overlay shows, but only browser-only mode changes the bar's
    // own sections.
    if (parameter == browserOnlyMode)
        resized();

    if (parameter == browserOnlyMode || parameter == inspireSelectionOnOff)
        updateInspireOverlay();
}

// The overlay shows only with the Inspire mode on and browser-only mode off. Switching
// browser-only mode on clears it; switching it off again builds a new one.
void LibraryFilterArea::updateInspireOverlay()
{
    auto* main = playerInstance != nullptr ? playerInstance->getMainComponent() : nullptr;

    // Before a player is bound, or when it has no main component, the one found from this area's
    // parents serves instead.
    if (main == nullptr)
        main = findParentMainComponent (this);

    if (main == nullptr)
        return;

    if (! isOn (inspireSelectionOnOff) || isBrowserOnly())
    {
        // Only the overlay this area showed: another screen's overlay stays.
        if (shownOverlayPart != nullptr)
        {
            auto& overlay = main->getOverlayManager();
            quelmar::OverlayManager::reset (overlay);
            overlay.attachTo (nullptr);
        }

        shownOverlayPart = nullptr;
        return;
    }

    auto* library = playerInstance != nullptr ? playerInstance->getLibraryDatabase() : nullptr;
    auto overlay = buildInspireOverlay (*poolManager, library);
    main->showOverlay (std::move (overlay), overlayFlags, false);
    // Read after the overlay is built, when the manager holds the new pool box. The safe pointer
    // becomes null when the box is deleted, which is how the area knows that its overlay is gone.
    shownOverlayPart = poolManager->getComboBox();
}

void LibraryFilterArea::resized()
{
    auto& content = *layout.getContentRoot();

    // Before the parameter is bound the sections keep the state they were built with, and only the
    // layout is run.
    if (browserOnlyMode != nullptr)
    {
        const bool alone = isBrowserOnly();
        setVisibility (content.findSection ("*/Spacer_1"), alone ? Visibility::visible : Visibility::hidden);
        setVisibility (content.findSection ("*/Spacer_2"), alone ? Visibility::visible : Visibility::collapsed);
        setVisibility (content.findSection ("*/RightSection"), alone ? Visibility::visible : Visibility::collapsed);
        content.updateComponentVisibility();
    }

    layout.getRootSection().relayout();
}

// The layout sets the sizes of the editor and the button, so their fonts and insets are adjusted
// here and not in resized. An editor 40 high gets font height 30; a button 30 high gets an indent
// of 8, cut down from 8.4.
void LibraryFilterArea::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // A mere move changes neither value, so the text is not given its font again.
    if (! wasResized)
        return;

    if (&component == searchEditor)
        searchEditor->applyFontToAllText (getRegularFont2 (searchFontShare * (float) searchEditor->getHeight()));
    else if (&component == inspireButton)
        inspireButton->setEdgeIndent ((int) (inspireIndentShare * (float) inspireButton->getHeight()));
}
