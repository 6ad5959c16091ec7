/*
 * Builds the preferences page from a markup string with a row per preference, fills the rows with
 * widgets found by section path, and ties those widgets to settings parameters. The paths are the
 * only link between markup, widgets and bindings, so a renamed section has to change in each of
 * them. A page is constructed first and connected afterwards through connectToSettings. The
 * window-size list is filled again with the steps that fit, once after the binding and then before
 * each opening.
 */
#include "gui/shell/MiscSetupComponent.h"

#include "gui/main/VelorinMainComponentBase.h"
#include "gui/shell/ComponentFactory.h"
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/binding/FileChooserTextEditor.h"
#include "ui/toolkit/layout/Arranger.h"

namespace
{
// Named sizes that the markup strings refer to; the map goes along with each applyMarkup call on
// this page. Changing a value moves every row that uses its name, which is how the label column
// keeps one width across rows.
const std::map<std::string, std::string> pageConstants {
    { "spacerSize", "4" },
    { "spacerRowHeight", "<4*spacerSize>" },
    { "minEditorWidth", "65" },
    { "valueColumnRelativeWidth", "0.35" },
    { "lineSpaceHeight", "3" },
    { "relativeContentSize", "[0.98 0.6]" },
    { "wrappingContentSize", "[0.98 0.9]" }, // a long toggle's two lines at the smallest window
    { "pathContentSize", "[0.98 0.8]" },     // the cache folder's path in legible text at the smallest window
    { "labelColumnRelativeWidth", "0.6" },
    { "valueBoxRelativeWidth", "0.45" }, // the level's and the tooltip delay's boxes, sliders after them
    { "pairRowHeight", "0.0892" },
};

// One row per preference, in four groups between a top and a bottom spacer; each row but the lines
// holds one "Content" section. Every value stands in one column right of the labels'; the two
// render-cache sizes, whose labels need the whole width, take two rows each: the label, then the
// value in that column; the two long toggles get two rows' height for their text's second line.
const char* const pageMarkup = R"(
    topSpacer relativeHeight=0.025424,
    GlobalSettingsHeader { Content relativeSize=relativeContentSize },
    GlobalSettingsWindowSize { Content relativeSize=relativeContentSize },
    GlobalSettingsTooltipOnOff { Content relativeSize=relativeContentSize },
    GlobalSettingsTooltipDelay { Content relativeSize=relativeContentSize },
    GlobalSettingsWideInspireMode { Content relativeSize=relativeContentSize },
    GlobalSettingsRealtimeStretching { Content relativeSize=relativeContentSize },
    GlobalSettingsMultipleOutputs { Content relativeSize=relativeContentSize },
    GlobalSettingsLine height=lineSpaceHeight,
    LibraryBrowserSettingsHeader { Content relativeSize=relativeContentSize },
    LibraryBrowserSettingsBrowserLevel { Content relativeSize=relativeContentSize },
    LibraryBrowserSettingsPrelistenSyncBpm relativeHeight=pairRowHeight { Content relativeSize=wrappingContentSize },
    LibraryBrowserSettingsPrelistenSyncCorvel relativeHeight=pairRowHeight { Content relativeSize=wrappingContentSize },
    LibraryBrowserSettingsLine height=lineSpaceHeight,
    PerformanceSettingsHeader { Content relativeSize=relativeContentSize },
    PerformanceSettingsCorvelInstanceLimit { Content relativeSize=relativeContentSize },
    PerformanceSettingsCorvelInstanceLimitWarning { Content relativeSize=relativeContentSize },
    PerformanceSettingsLine height=lineSpaceHeight,
    RenderCacheSettingsHeader { Content relativeSize=relativeContentSize },
    RenderCacheSettingsCacheDir { Content relativeSize=relativeContentSize },
    RenderCacheSettingsCacheInput { Content relativeSize=pathContentSize },
    RenderCacheSettingsMaxTempFiles relativeHeight=pairRowHeight { Content relativeSize=relativeContentSize },
    RenderCacheSettingsMinFreeSpace relativeHeight=pairRowHeight { Content relativeSize=relativeContentSize },
    bottomSpacer relativeHeight=0.038
)";

// The same 4 that appears as childSpacerSize=4 in some row markup. Rows arranged by code and rows
// arranged by markup have equal gaps only while the two agree.
constexpr int rowSpacer = 4;
// Shared by the constructor, the binding table and offerSizeStepsThatFit, so that they address the
// same combo box.
constexpr const char* windowSizePath = "*/GlobalSettingsWindowSize/Content/ComboBox";
constexpr double sliderMinimum = 0.0, sliderMaximum = 10.0; // the binding gives each its preference's range
constexpr const char* cacheFolderTitle = "Select the folder for the temporary render cache files";

/** The render-cache folder field: its chooser is the desktop's folder chooser step. */
class RenderCacheFolderField : public FileChooserTextEditor
{
protected:
    // The first argument is ignored because this field asks for a folder whatever the caller
    // passes. False reports a cancel and leaves the results untouched.
    bool runChooser (int, juce::Array<juce::File>& results) override
    {
        // Goes through DesktopHooks and not a chooser of its own, so a ScopedFileChooser also
        // answers for this field.
        const auto folder = DesktopHooks::chooseFolder (cacheFolderTitle, getStartLocation());

        if (folder == juce::File())
            return false;

        results.add (folder);
        return true;
    }
};

/** The window-size list: before it opens it lists again the size steps the screen holds now. */
class SizeStepComboBox : public juce::ComboBox
{
public:
    // May be left empty; the list then opens with the items it already has.
    std::function<void()> onOpening;

    void showPopup() override
    {
        // Has to run before the base call, which builds its menu from the items present at that
        // moment. Refilled afterwards, the popup would still show the old list.
        if (onOpening != nullptr)
            onOpening();

        juce::ComboBox::showPopup();
    }
};

/** A row of label, text editor and slider (level, cache size, free space). */
void buildEditorSliderRow (quelmar::Layout::Section& root, const juce::String& row, const juce::String& markup,
                           const juce::String& labelText)
{
    if (auto* content = root.findSection ("*/" + row + "/Content"))
    {
        // Markup that starts by giving the label a width describes a single-line row, so label and
        // value go side by side. The pair rows start with "Label, Value" and are not rearranged,
        // which leaves the label above its value. The test reads the literal start of the string,
        // so even a leading space would change the result.
        if (markup.startsWith ("Label relativeWidth"))
            content->arrangeHorizontally (rowSpacer, quelmar::Layout::BasicArranger::inBetween);
        content->applyMarkup (markup, pageConstants);
    }

    // The widgets come after the markup because their paths name sections that the markup has just
    // created.
    ComponentFactory::createLabel (root, "*/" + row + "/Content/Label", labelText, false);
    ComponentFactory::createSlider (root, "*/" + row + "/Content/Value/Slider", sliderMinimum, sliderMaximum);
    ComponentFactory::createTextEditor (root, "*/" + row + "/Content/Value/Editor");
}
} // namespace

// Pairs a widget's section path with the name of its preference. connectToSettings walks the table
// in order and looks both up as strings, so a typing error shows only at run time, in the
// assertion there. Names follow the settings' own mixed spelling, such as m_bEnableTooltips and
// WideInspireMode.
const std::vector<MiscSetupComponent::Binding>& MiscSetupComponent::getBindings()
{
    // The level, the two cache sizes and the tooltip delay appear twice, because two widgets share
    // one parameter: a slider with a text editor or, for the delay, a slider with a label.
    static const std::vector<Binding> bindings {
        { "*/LibraryBrowserSettingsPrelistenSyncBpm/Content", "enablePrelistenSyncOnStartup" },
        { "*/LibraryBrowserSettingsPrelistenSyncCorvel/Content", "enablePrelistenCorvelSyncOnStartup" },
        { "*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Value", "maxCorvelInstanceCount" },
        { "*/GlobalSettingsMultipleOutputs/Content", "enableMultipleOutputs" },
        { "*/GlobalSettingsRealtimeStretching/Content", "enableMasterRealtimeStretching" },
        { "*/LibraryBrowserSettingsBrowserLevel/Content/Value/Slider", "prelistenLevelDb" },
        { "*/LibraryBrowserSettingsBrowserLevel/Content/Value/Editor", "prelistenLevelDb" },
        { "*/RenderCacheSettingsCacheInput/Content", "renderCacheDirectoryName" },
        { "*/RenderCacheSettingsMaxTempFiles/Content/Value/Slider", "renderCacheMaxSizeGb" },
        { "*/RenderCacheSettingsMaxTempFiles/Content/Value/Editor", "renderCacheMaxSizeGb" },
        { "*/RenderCacheSettingsMinFreeSpace/Content/Value/Slider", "renderCacheMinAvailableGb" },
        { "*/RenderCacheSettingsMinFreeSpace/Content/Value/Editor", "renderCacheMinAvailableGb" },
        { windowSizePath, "guiWidthOnStartup" },
        { "*/GlobalSettingsTooltipDelay/Content/Value/Slider", "tooltipDelayMs" },
        { "*/GlobalSettingsTooltipDelay/Content/Value/Label", "tooltipDelayMs" },
        { "*/GlobalSettingsTooltipOnOff/Content", "m_bEnableTooltips" },
        { "*/GlobalSettingsWideInspireMode/Content", "WideInspireMode" },
    };
    return bindings;
}

// Creates sections and widgets only; preference values come in with connectToSettings. The flag
// affects nothing but the row for multiple outputs.
MiscSetupComponent::MiscSetupComponent (bool standaloneProgram)
    : layout (this)
{
    using namespace ComponentFactory;
    auto& root = *layout.getContentRoot();
    // Must come first, since the calls below look up the sections this creates.
    root.applyMarkup (pageMarkup, pageConstants);

    // The last argument is true for the four group headings and false for ordinary labels.
    createLabel (root, "GlobalSettingsHeader/Content", "Global Settings", true);
    createLabel (root, "LibraryBrowserSettingsHeader/Content", "Library Browser Settings", true);
    createLabel (root, "PerformanceSettingsHeader/Content", "Performance Settings", true);
    createLabel (root, "RenderCacheSettingsHeader/Content", "Render Cache Settings", true);

    createLine (root, "GlobalSettingsLine");
    createLine (root, "LibraryBrowserSettingsLine");
    createLine (root, "PerformanceSettingsLine");

    createToggleButton (root, "*/GlobalSettingsRealtimeStretching/Content", "Enable realtime stretching if master tempo changes");
    createToggleButton (root, "*/GlobalSettingsMultipleOutputs/Content", "Enable multiple outputs");

    // The standalone program has one stereo output, so the row takes no space there.
    if (auto* outputsRow = root.findSection ("*/GlobalSettingsMultipleOutputs"))
    {
        // The toggle is created in both modes and only the visibility of its sections differs. The
        // enableMultipleOutputs binding therefore finds its widget in the standalone program too.
        const auto visibility = standaloneProgram ? quelmar::Layout::Visibility::collapsed : quelmar::Layout::Visibility::visible;
        outputsRow->setVisibility (visibility);
        if (auto* content = outputsRow->findSection ("Content"))
            content->setVisibility (visibility);
    }
    // Comes after the row and its content have both been set, so one pass covers them.
    root.updateComponentVisibility();

    createToggleButton (root, "*/LibraryBrowserSettingsPrelistenSyncBpm/Content",
                        "Always enable synchronized BPM playback in library browser");
    createToggleButton (root, "*/LibraryBrowserSettingsPrelistenSyncCorvel/Content",
                        "Always enable synchronized CORVEL playback in library browser");

    // The page markup gives this row only its Content section. Top, with its label and value, has
    // to be added before the label and combo box below can be placed.
    if (auto* content = root.findSection ("*/PerformanceSettingsCorvelInstanceLimit/Content"))
        content->applyMarkup ("Top arrange=horizontal childSpacerSize=4 {Label relativeWidth=labelColumnRelativeWidth, Value relativeWidth=0.25}",
                              pageConstants);
    createLabel (root, "*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Label", "Maximum amount of Corvel instances", false);
    // Gets no items here; the box is tied to maxCorvelInstanceCount when the page is connected.
    createComboBox (root, "*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Value");
    createLabel (root, "*/PerformanceSettingsCorvelInstanceLimitWarning/Content",
                 "WARNING: Higher values result in heavy CPU load.", false);

    createLabel (root, "*/RenderCacheSettingsCacheDir/Content", "Render cache directory", false);
    if (auto* section = root.findSection ("*/RenderCacheSettingsCacheInput/Content"))
    {
        auto field = std::make_unique<RenderCacheFolderField>();
        // runChooser passes cacheFolderTitle itself, so a new title belongs in the constant and
        // not only in this call.
        field->setChooserOptions (cacheFolderTitle, {}, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
        field->getTextEditor().setColour (juce::TextEditor::textColourId, juce::Colours::white);
        field->getTextEditor().setColour (juce::TextEditor::backgroundColourId, juce::Colour (textEditorBackground));
        field->getBrowseButton().setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        field->getBrowseButton().setColour (juce::TextButton::buttonColourId, juce::Colour (textEditorBackground));
        // The section owns the field from here on and the local pointer is empty, so options and
        // colours have to be set before this line.
        section->setComponent (std::move (field));
    }

    // The gap is as wide as the label column and pushes the editor into the value column. The
    // editor's 0.18 matches the level row, where the value column has 1 - 0.6 = 0.4 of the width
    // and the editor takes 0.45 of that: 0.45 x 0.4 = 0.18. If one of these shares changes, the
    // others must follow or the boxes no longer line up.
    const char* const pairRow = "Label, Value arrange=horizontal childSpacerSize=4 {Gap relativeWidth=labelColumnRelativeWidth, "
                                "Editor relativeWidth=0.18, Slider}";
    buildEditorSliderRow (root, "RenderCacheSettingsMaxTempFiles", pairRow, "Maximum total size of temporary files in render cache");
    buildEditorSliderRow (root, "RenderCacheSettingsMinFreeSpace", pairRow, "Minimum free space left on render cache volume");
    // Starts with a label width, so buildEditorSliderRow puts this one on a single line, unlike
    // the two cache rows above.
    buildEditorSliderRow (root, "LibraryBrowserSettingsBrowserLevel",
                          "Label relativeWidth=labelColumnRelativeWidth, Value arrange=horizontal {Editor relativeWidth=valueBoxRelativeWidth, Slider}",
                          "Library browser level");

    if (auto* content = root.findSection ("*/GlobalSettingsWindowSize/Content"))
    {
        content->arrangeHorizontally (rowSpacer, quelmar::Layout::BasicArranger::inBetween);
        content->applyMarkup ("Label relativeWidth=labelColumnRelativeWidth, ComboBox relativeWidth=0.25", pageConstants);
    }
    createLabel (root, "*/GlobalSettingsWindowSize/Content/Label", "Preferred window size", false);
    // createComboBox returns the box as its general type, so the cast is needed to reach
    // onOpening; a null result skips the callback. The callback captures this, which holds because
    // the box lives in the page's own layout.
    if (auto* sizes = dynamic_cast<SizeStepComboBox*> (createComboBox (root, windowSizePath, std::make_unique<SizeStepComboBox>())))
        sizes->onOpening = [this] { offerSizeStepsThatFit(); };

    createToggleButton (root, "*/GlobalSettingsTooltipOnOff/Content", "Enable/Disable Tooltips");

    if (auto* content = root.findSection ("*/GlobalSettingsTooltipDelay/Content"))
    {
        content->arrangeHorizontally (rowSpacer, quelmar::Layout::BasicArranger::inBetween);
        content->applyMarkup ("Label relativeWidth=labelColumnRelativeWidth, Value arrange=horizontal "
                              "{Label relativeWidth=valueBoxRelativeWidth, Slider}",
                              pageConstants);
    }
    // Content/Label is the caption, while Content/Value/Label is the one the binding table ties to
    // tooltipDelayMs. Both begin with the same text.
    createLabel (root, "*/GlobalSettingsTooltipDelay/Content/Label", "Tooltip delay", false);
    createSlider (root, "*/GlobalSettingsTooltipDelay/Content/Value/Slider", sliderMinimum, sliderMaximum);
    if (auto* valueLabel = createLabel (root, "*/GlobalSettingsTooltipDelay/Content/Value/Label", "Tooltip delay", false))
    {
        // Its text starts where the value boxes' texts start, in their column.
        valueLabel->setJustificationType (juce::Justification::centredLeft);
        valueLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    }

    createToggleButton (root, "*/GlobalSettingsWideInspireMode/Content", "Enable Wide Inspire Mode");

    // Left to the end so that the resize this triggers finds the sections and widgets in place.
    setSize (pageWidth, pageHeight);
}

MiscSetupComponent::~MiscSetupComponent() = default;

// Resolves a path from the content root, the form the binding table uses. The result can be null,
// which connectToSettings checks before asking for the component.
quelmar::Layout::Section* MiscSetupComponent::findSection (const juce::String& path)
{
    return layout.getContentRoot()->findSection (path);
}

void MiscSetupComponent::connectToSettings (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                            VelorinPlayerInstance* player)
{
    // Stored before the call at the end of this method, which reads it. It is read again each time
    // the size list opens, so the player must stay alive as long as the page can be used.
    playerInstance = player;
    auto* preferences = VelorinSettings::getInstance();

    for (const auto& binding : getBindings())
    {
        auto* section = findSection (binding.widgetPath);
        auto* widget = section != nullptr ? section->getComponent() : nullptr;
        auto* preference = preferences->getParameter (binding.preferenceName);
        // A path or preference name in the table that matches nothing stops here in a debug build.
        jassert (widget != nullptr && preference != nullptr);
        connector.connect (preference, widget, -1);
    }

    // Has to follow the loop: the binding fills the list with the choices of the preference, and
    // this call cuts it down to those that fit.
    offerSizeStepsThatFit();
}

void MiscSetupComponent::offerSizeStepsThatFit()
{
    auto* sizes = findWidget<juce::ComboBox> (windowSizePath);
    auto* preferences = VelorinSettings::getInstance();
    // Null when the settings are missing or the preference offers no choices. The list then stays
    // as it is.
    auto* choices = preferences != nullptr ? preferences->guiWidthOnStartup.def->getChoices() : nullptr;

    if (sizes == nullptr || choices == nullptr)
        return;

    // Item IDs stay choice index + 1, as the binding fills them. The steps grow, so those that fit
    // are the first ones and each item keeps its choice's position, which the binding reads.
    const auto* main = playerInstance != nullptr ? playerInstance->getMainComponent() : nullptr;
    // Neither this nor the selection below sends a notification, so a refill is not mistaken for a
    // choice by the user and written back to the preference.
    sizes->clear (juce::dontSendNotification);

    // With five choices of which the first three fit, the list gets the IDs 1, 2 and 3 for the
    // indexes 0, 1 and 2. A choice without a value is skipped, and the IDs after it do not move
    // up.
    for (int i = 0; i < choices->size(); ++i)
        if (const auto choice = choices->getValue (i))
            if (VelorinMainComponentBase::offersSizeStep (main, i, choice->getInt()))
                sizes->addItem (choice->getString(), i + 1);

    // Choice index 2 selects ID 3. If the stored step was left out because it does not fit, no
    // item has that ID and the box shows no text, while the preference keeps its value.
    sizes->setSelectedId (preferences->guiWidthOnStartup.def->getValue()->getChoiceIndex() + 1, juce::dontSendNotification);
}
