/*
 * Turns short markup strings into a tree of layout sections and puts the components for the
 * Inspire guide and pool controls into them. buildInspireOverlay applies the outer markup, then
 * each row's, and then places components by path, so every name in a path has to match one in the
 * markup. A placed component belongs to its section, and the sample-count presenter belongs to the
 * label it fills. The pool box gets its content from the manager, while the count follows the
 * library's change messages. The help button goes in last, because its constructor already shows
 * or hides rows of the finished tree.
 */
#include "gui/browser/InspireOverlay.h"

#include "gui/browser/InspirePoolUIComponentManager.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/InspirePool.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace
{
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

// ARGB values with the alpha first, so the leading ff makes each colour opaque.
constexpr juce::uint32 accent = 0xffff5c00, warmGrey = 0xffb9b9a4, lightText = 0xffbfbbb0, darkText = 0xff191919;

/** The juce::Justification flags the overlay's labels use: left (1) and centred (36). */
constexpr int leftAligned = juce::Justification::left, centred = juce::Justification::centred;

/** Placement flags of the rows' arrangers: spacers in between (1), before and after (6). */
constexpr int inBetween = 1, beforeAndAfter = 6;

/** The help rows' boxes are wide enough for their texts in legible capitals in the smallest window,
    with the labels' insets: 0.6 of the overlay's width for the first two rows, 0.8 for the pool's. */
constexpr int labelInsetX = 4, labelInsetY = 2;

/** The pool box's text area relative to the box: x, y, width, height. */
const juce::Rectangle<float> poolBoxTextArea (0.05f, 0.05f, 0.9f, 0.9f);

/** The pool-size label's font height as a share of its section's height, and its limits. */
constexpr float sizeLabelFontShare = 0.75f, minimumFontHeight = 0.1f, maximumFontHeight = 10000.0f;

// The stated shares add up to 0.705 of the height, and Row4 states none. The row names recur in
// the paths given to markUp() and place() and in getHelpRowPaths(), so a renamed row has to be
// renamed there too.
const char* const overlayMarkup = "spacer relativeHeight=0.005, Row1 relativeHeight=0.05, spacer relativeHeight=0.05, "
                                  "Row2 relativeHeight=0.05, spacer relativeHeight=0.1, Row3 relativeHeight=0.3, "
                                  "spacer relativeHeight=0.15, Row4";

const char* const row1Markup = "Content relativeWidth=0.6 arrange=horizontal { Line relativeWidth=0.15, Box arrange=horizontal "
                               "{ Icon relativeSize=[0.15 .35], Text } }";

const char* const row2Markup = "Content relativeWidth=0.6 arrange=horizontal { Line relativeWidth=0.15, Box arrange=horizontal "
                               "{ spacer relativeWidth=0.03, Icon relativeHeight=0.7 relativeWidth=0.12, Text } }";

const char* const row3Markup = "Top relativeHeight=0.17 relativeWidth=0.8 justification=centred { Box { Text } }, "
                               "spacer relativeHeight=0.05, Bottom arrange=horizontal { Line, Box relativeWidth=0.8, spacer }";

const char* const row4Markup = "Content relativeWidth=0.8 { Spacer, Box relativeWidth=0.8 { TextBottom arrange=vertical }, "
                               "Lines arrange=horizontal relativeHeight=0.15 { Line1 relativeWidth=0.116, Line2 relativeWidth=0.175 } }";

// Goes inside the Box that row3Markup declares under Bottom. The Right next to Content holds the
// help button, and the Right inside Top holds the sample count, so a path needs enough of its
// parents to tell the two apart.
const char* const poolBoxMarkup = "spacer, Content relativeWidth=0.85 { spacer relativeHeight=0.03, Top arrange=horizontal "
                                  "{ Left relativeWidth=0.56 { Text, Box padding=5 { ComboBox } }, spacer relativeWidth=0.05, "
                                  "Right { Text, Box padding=5 { Label } } }, Bottom { Text1, Text2 }, spacer relativeHeight=0.03 }, "
                                  "Right { Button relativeHeight=0.2 }";

/** Puts the component into the section at the path (which then owns it) and returns it; without
    such a section the component is dropped and null returned. */
template <typename ComponentType>
ComponentType* place (Section& root, const juce::String& path, std::unique_ptr<ComponentType> component)
{
    if (auto* section = root.getSection (path))
        return section->setComponent (std::move (component));

    // This stops in debug builds only. In a release build a mistyped path shows up just as an
    // absent component, so a caller that goes on using the result has to test it for null.
    jassertfalse;
    return nullptr;
}

std::unique_ptr<juce::ComboBox> makePoolComboBox()
{
    auto box = std::make_unique<juce::ComboBox> (juce::String());
    ComboBoxStyle::applyTo (*box, juce::Colour (lightText), {}, std::make_unique<ComboBoxStyle::ToUpperCaseModifier>());

    // The cast needs a ComboBoxStyle as the box's look and feel, so it comes after applyTo; with
    // any other look the text area is left as it was. For a box of 200 by 40 pixels the area
    // starts at (10, 2) and measures 180 by 36.
    if (auto* style = dynamic_cast<ComboBoxStyle*> (&box->getLookAndFeel()))
        style->setRelativeTextArea (poolBoxTextArea);

    box->setColour (juce::ComboBox::textColourId, juce::Colour (darkText));
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (lightText));
    box->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (darkText));
    box->setColour (juce::Label::textWhenEditingColourId, juce::Colour (lightText));
    box->setColour (juce::CaretComponent::caretColourId, juce::Colour (darkText));
    return box;
}

std::unique_ptr<juce::Label> makePoolSizeLabel()
{
    auto label = std::make_unique<juce::Label> (juce::String(), juce::String());
    // Without a border the full section height is there for the digits, whose font height is set
    // to 0.75 of it on layout.
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setJustificationType (juce::Justification (centred));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (lightText));
    label->setColour (juce::Label::textColourId, juce::Colour (darkText));
    return label;
}
} // namespace

//==============================================================================
BackgroundBox::BackgroundBox()
{
    // An opaque component promises JUCE to cover its whole area, since what lies behind it need
    // not be painted. paint() keeps that promise by filling everything with a colour of full
    // alpha; a translucent fill would need this flag off.
    setOpaque (true);
}

void BackgroundBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
LineComponent::LineComponent (int lineOrientation) : orientation (lineOrientation)
{
}

void LineComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (lineColour));

    if (orientation == 0)
        g.drawLine (0.0f, (float) (h / 2), (float) w, (float) (h / 2), thickness);
    else
        g.drawLine ((float) (w / 2), 0.0f, (float) (w / 2), (float) h, thickness);
}

//==============================================================================
ToggleButtonIcon::ToggleButtonIcon()
{
    // The tick is set before any listener could care and without a notification; disabling the
    // button then keeps clicks from changing it.
    setToggleState (true, juce::dontSendNotification);
    setEnabled (false);
    setColour (juce::ToggleButton::tickColourId, juce::Colour (tickColour));
    // Inside this class the name maximumFontHeight means the member, 30, and not the constant of
    // the same name at the top of the file, 10000.
    quelmar::setOwnedLookAndFeel (*this, std::make_unique<ToggleButtonLookAndFeel> (maximumFontHeight));
}

//==============================================================================
InspireOverlayHelpButton::InspireOverlayHelpButton (Section& overlaySection) : juce::TextButton ("?"), overlay (overlaySection)
{
    setButtonText ("?");
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, juce::Colour (accent));
    setColour (juce::TextButton::textColourOnId, juce::Colour (accent));
    // JUCE flips the toggle state before it calls clicked(), which can therefore read the new
    // state directly.
    setClickingTogglesState (true);

    // Without settings the help counts as never closed and starts switched on.
    auto* settings = VelorinSettings::getInstance();
    const bool closedOnce = settings != nullptr && settings->inpirePoolOverlayHelpWasClosedOnce.get();
    // The state is set silently, so clicked() is called by hand to bring the rows in line with it.
    // This needs the rows to exist in the overlay already.
    setToggleState (! closedOnce, juce::dontSendNotification);
    clicked();
}

// Row3 is listed only by its Top part, so that the pool box in Row3/Bottom stays in view when the
// help is off.
const juce::StringArray& InspireOverlayHelpButton::getHelpRowPaths()
{
    static const juce::StringArray paths { "Row1", "Row2", "Row3/Top", "Row4" };
    return paths;
}

void InspireOverlayHelpButton::clicked()
{
    const bool on = getToggleState();
    bool changed = false;

    // Rows that cannot be found are skipped, and changed records whether any row really switched,
    // so that the layout work below runs only when needed.
    for (const auto& path : getHelpRowPaths())
        if (auto* row = overlay.findSection (path))
        {
            const auto visibility = on ? Visibility::visible : Visibility::hidden;

            if (row->getVisibility() != visibility)
            {
                row->setVisibility (visibility);
                changed = true;
            }
        }

    if (changed)
    {
        overlay.updateComponentVisibility();
        overlay.relayout();
    }

    // The setting is only ever raised here, not lowered. A user who switches the help off and then
    // on again sees it now, but the next overlay still starts with the help off.
    if (! on)
        if (auto* settings = VelorinSettings::getInstance())
            settings->inpirePoolOverlayHelpWasClosedOnce.set (true);
}

//==============================================================================
InspirePoolItemPresenter::InspirePoolItemPresenter (juce::Label& labelToFill, VelorinLibraryDatabase& libraryToWatch)
    : label (&labelToFill), library (&libraryToWatch)
{
    library->addChangeListener (this);
    // JUCE delivers change messages later on the message thread and sends them to the listeners
    // registered by then, so the registration comes first. The label is still empty when the
    // constructor returns, and the library's other listeners get this message too.
    library->sendChangeMessage();
}

InspirePoolItemPresenter::~InspirePoolItemPresenter()
{
    detachFromLibrary();
}

// Normally runs twice, once from the Detacher when the label goes and once from the destructor.
// Clearing the pointer makes the second run do nothing and lets changeListenerCallback return
// early.
void InspirePoolItemPresenter::detachFromLibrary()
{
    if (library != nullptr)
        library->removeChangeListener (this);

    library = nullptr;
}

void InspirePoolItemPresenter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (label == nullptr || library == nullptr)
        return;

    label->setText (juce::String (library->getPoolSampleCount (InspirePool::workingPoolName)), juce::dontSendNotification);
}

void InspirePoolItemPresenter::attachTo (juce::Label& label, VelorinLibraryDatabase& library)
{
    using Helper = quelmar::ComponentOwnedObjectDeleteHelper<InspirePoolItemPresenter>;

    struct Detacher : Helper::Listener
    {
        void objectWillBeDeleted (juce::Component&, InspirePoolItemPresenter* presenter) override
        {
            if (presenter != nullptr)
                presenter->detachFromLibrary();
        }
    };

    Helper::attach (label, std::make_unique<InspirePoolItemPresenter> (label, library), true, std::make_unique<Detacher>());
}

//==============================================================================
std::unique_ptr<juce::Label> makeInspireOverlayLabel (const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (justification);
    label->setBorderSize (juce::BorderSize<int> (labelInsetY, labelInsetX, labelInsetY, labelInsetX));
    label->setColour (juce::Label::textColourId, juce::Colour (warmGrey));
    return label;
}

std::unique_ptr<Section> buildInspireOverlay (InspirePoolUIComponentManager& poolManager, VelorinLibraryDatabase* library)
{
    auto overlay = std::make_unique<Section> ("Overlay");
    overlay->applyMarkup (overlayMarkup, {});

    // The arranger, if there is one, is set before the markup adds the children. A path without a
    // section is passed over silently here, unlike in place().
    const auto markUp = [&overlay] (const char* path, const char* markup, std::function<void (Section&)> arrange) {
        if (auto* section = overlay->getSection (path))
        {
            if (arrange != nullptr)
                arrange (*section);

            section->applyMarkup (markup, {});
        }
    };

    const auto horizontal = [] (Section& s) { s.arrangeHorizontally (0, inBetween); };
    markUp ("Row1", row1Markup, horizontal);
    markUp ("Row2", row2Markup, horizontal);
    markUp ("Row3", row3Markup, nullptr);
    markUp ("Row4", row4Markup, [] (Section& s) { s.arrangeHorizontallyWithPlacement (beforeAndAfter); });
    // Has to follow the markup of Row3, which creates the Bottom/Box section named here.
    markUp ("Row3/Bottom/Box", poolBoxMarkup, horizontal);

    auto& root = *overlay;
    const auto label = [] (const char* text, int justification) { return makeInspireOverlayLabel (text, juce::Justification (justification)); };

    place (root, "Row1/*/Line", std::make_unique<LineComponent> (0));
    place (root, "Row1/*/Box", std::make_unique<BackgroundBox>());

    auto poolIcon = std::make_unique<juce::DrawablePath>();
    poolIcon->setPath (createPoolIconPath());
    poolIcon->setFill (juce::Colour (accent));
    // The wrapper takes the icon over and leaves poolIcon null, so the path and fill are set
    // beforehand.
    place (root, "Row1/*/Icon",
           std::make_unique<VelorinPlayerGUI::Components::DrawableResizeHelperComponent<juce::DrawablePath>> (std::move (poolIcon)));
    place (root, "Row1/*/Text", label ("Open/Close INSPIRE Pool", leftAligned));

    place (root, "Row2/*/Line", std::make_unique<LineComponent> (0));
    place (root, "Row2/*/Box", std::make_unique<BackgroundBox>());
    place (root, "Row2/*/Icon", std::make_unique<ToggleButtonIcon>());
    place (root, "Row2/*/Text", label ("Create new INSPIRE Pool", leftAligned));

    place (root, "Row3/*/Line", std::make_unique<LineComponent> (0));
    place (root, "Row3/*/Top/Box", std::make_unique<BackgroundBox>());
    place (root, "Row3/*/Top/*/Text", label ("Save, Load, Delete and Rename INSPIRE Pools", leftAligned));
    place (root, "Row3/*/Bottom/Box", std::make_unique<BackgroundBox>());
    place (root, "Row3/*/Bottom/*/Left/Text", label ("Active INSPIRE Pool", leftAligned));
    place (root, "Row3/*/Bottom/*/Left/Box", std::make_unique<BackgroundBox>());

    auto box = makePoolComboBox();
    // The manager gets the box before place() takes ownership, as box is null after the move. At
    // this moment the box has no parent, so the manager fills it from its own library.
    poolManager.setComboBox (box.get());
    place (root, "Row3/*/Bottom/*/Left/Box/ComboBox", std::move (box));

    place (root, "Row3/*/Bottom/*/Right/Text", label ("contains now", leftAligned));
    place (root, "Row3/*/Bottom/*/Right/Box", std::make_unique<BackgroundBox>());

    if (auto* sizeLabel = place (root, "Row3/*/Bottom/*/Right/Box/Label", makePoolSizeLabel()))
    {
        // Without a library nothing fills the label, and it stays empty.
        if (library != nullptr)
            InspirePoolItemPresenter::attachTo (*sizeLabel, *library);

        // The font can be sized only once the section has its bounds, so this happens on each
        // layout. The callback is kept by the section and checks a safe pointer, in case the label
        // has been deleted before a later layout.
        if (auto* labelSection = root.findSectionForComponent (sizeLabel))
            labelSection->addLayoutCallback ([safeLabel = juce::Component::SafePointer<juce::Label> (sizeLabel)] (Section& laidOut) {
                if (safeLabel == nullptr)
                    return;

                // A section 40 pixels high gives a font height of 30. One with no height yet would
                // give 0 and is raised to 0.1.
                const auto height = juce::jlimit (minimumFontHeight, maximumFontHeight,
                                                  sizeLabelFontShare * (float) laidOut.getCurrentBounds().getHeight());

                // Repeated layouts at the same size leave the label alone.
                if (safeLabel->getFont().getHeight() != height)
                    safeLabel->setFont (safeLabel->getFont().withHeight (height));
            });
    }

    place (root, "Row3/Bottom/Box/Content/Bottom/Text1", label ("Loops and Samples", centred));
    place (root, "Row3/Bottom/Box/Content/Bottom/Text2", label ("higher numbers guarantee better results", centred));
    place (root, "Row4/*/Box", std::make_unique<BackgroundBox>());
    place (root, "Row4/*/TextBottom",
           label ("Randomly load new INSPIRE samples on selected Keys/Pads by pressing the INSPIRE button.", centred));
    place (root, "Row4/*/Line1", std::make_unique<LineComponent> (1));

    // Line1 stays hidden whatever the help button does, because clicked() changes the visibility
    // of Row4 as a whole and not of the sections inside it.
    if (auto* line1 = root.findSection ("Row4/*/Line1"))
        line1->setVisibility (Visibility::hidden);

    place (root, "Row4/*/Line2", std::make_unique<LineComponent> (1));

    // Last, so that the help rows it hides already hold their components.
    place (root, "Row3/Bottom/Box/Right/Button", std::make_unique<InspireOverlayHelpButton> (root));
    // The help button updates the components only if it changed a row. This call covers the other
    // case and applies the hidden state of Line1.
    root.updateComponentVisibility();
    // Returning moves the pointer and not the Section, so the reference held by the help button
    // stays valid.
    return overlay;
}
