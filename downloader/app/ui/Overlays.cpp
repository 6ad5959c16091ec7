/*
 * Implements the dimmed layer that hosts a single panel, and the question, message and progress
 * panels shown in it. A panel reports the size it wants, the container fits that into its own
 * bounds and centres it, and the panel then lays out its children with flex boxes. Closing runs
 * the other way: a button handler gives its answer to the panel's callback and ends in
 * closeOverlay, which reaches the container's onClose through the back pointer set on adoption.
 * That action can destroy the container together with its panel, so the handlers touch no member
 * after it.
 */
#include "downloader/app/ui/Overlays.h"

namespace
{
// The total for both sides: a panel cut down to the limit keeps 30 pixels free at either edge.
constexpr int overlayMargin = 60;
constexpr int minimumPanelWidth = 450;
// The confirmation's column: title, gap, text, gap, the line over the buttons, the buttons.
constexpr float confirmTitleHeight = 30.0f, confirmGap = 30.0f, confirmLineHeight = 3.0f, confirmButtonsHeight = 30.0f;
// 30 + 2 × 30 + 3 + 30 = 123. ConfirmOverlay::resized lays out with the same constants, so the
// height asked for and the height used change together.
constexpr int confirmFixedHeight = (int) (confirmTitleHeight + 2.0f * confirmGap + confirmLineHeight + confirmButtonsHeight);
constexpr int messageFixedHeight = 88;
constexpr int minimumMessageHeight = 150;
constexpr float lineFactor = 1.1f;
constexpr juce::uint32 dimColour = 0x80000000;
constexpr juce::uint32 successColour = 0xff2bd336;

juce::FlexItem fixedHeight (juce::Component& component, float height) { return juce::FlexItem (component).withHeight (height); }
juce::FlexItem gapOfHeight (float height) { return juce::FlexItem().withHeight (height); }
} // namespace

//==============================================================================
void OverlayContainer::Content::closeOverlay()
{
    // An empty onClose would throw when called, hence the second test.
    if (container != nullptr && container->onClose)
        container->onClose();
}

OverlayContainer::OverlayContainer (std::unique_ptr<Content> newContent, std::function<void()> newOnClose)
    : onClose (std::move (newOnClose)), content (std::move (newContent))
{
    if (content != nullptr)
    {
        // The back pointer is set before the panel becomes a visible child, so closeOverlay works
        // from the panel's first callback on. Adding a child does not transfer ownership; the
        // unique_ptr keeps it.
        content->container = this;
        addAndMakeVisible (*content);
    }
}

OverlayContainer::~OverlayContainer() = default;

void OverlayContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));
}

// Example: 800 × 210 wanted in a 660 × 500 container. The width limit is 600, so the height grows
// by 0.3 × (1 - 600 / 800) = 7.5 % to 225, and the panel lands at 30, 137.
juce::Rectangle<int> OverlayContainer::placePanel (juce::Rectangle<int> preferred, int containerWidth, int containerHeight)
{
    auto w = preferred.getWidth();
    auto h = preferred.getHeight();
    // Clamped at 0, so a container smaller than the margin yields an empty panel and not a
    // negative size.
    const auto maxW = juce::jmax (0, containerWidth - overlayMargin);
    const auto maxH = juce::jmax (0, containerHeight - overlayMargin);

    // The limit is never negative, so the width is above 0 in here and the division below is
    // defined. A panel that fits in width keeps its preferred height.
    if (w > maxW)
    {
        // The text wraps in the narrower panel, so it gets taller, up to 30 %.
        const auto taller = (int) ((1.0f + 0.3f * (1.0f - (float) maxW / (float) w)) * (float) h);
        h = juce::jmin (maxH, taller);
        w = maxW;
    }

    const auto left = (int) (((double) containerWidth - w) / 2.0);
    const auto top = (int) (((double) containerHeight - h) / 2.0);
    return { left, top, w, h };
}

void OverlayContainer::resized()
{
    // A container built without a panel still dims and takes clicks; it has nothing to place.
    if (content != nullptr)
        content->setBounds (placePanel (content->getPreferredBounds(), getWidth(), getHeight()));
}

//==============================================================================
juce::Rectangle<int> measureOverlayText (juce::Label& label)
{
    // In the font the look draws the label with (raised to legible height).
    const auto font = label.getLookAndFeel().getLabelFont (label);
    // Only the line breaks in the text count here. Wrapping in a narrowed panel is allowed for
    // later, by placePanel.
    juce::StringArray lines;
    lines.addLines (label.getText());
    if (label.getText().isEmpty())
        lines.clear();

    int height = 0, width = 0;
    for (const auto& line : lines)
    {
        // Each line is cut to whole pixels before it is added: at a font height of 15 a line
        // counts 16, so three lines give 48, not 49.
        height += (int) (font.getHeight() * lineFactor);
        width = juce::jmax (width, (int) ((float) (int) std::ceil (font.getStringWidthFloat (line)) * lineFactor));
    }
    return { 0, 0, width, height };
}

//==============================================================================
ConfirmOverlay::ConfirmOverlay (const juce::String& title, const juce::String& text, std::function<void (bool)> newCallback)
    : callback (std::move (newCallback))
{
    // Checked in debug builds only; finish tests for an empty callback again.
    jassert (callback != nullptr);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    // Trimming keeps blank lines at either end from adding to the measured height.
    textLabel.setText (text.trim(), juce::dontSendNotification);
    textLabel.setJustificationType (juce::Justification::centredTop);
    // Stores the colour found now as the label's own, so a later change of look and feel no longer
    // alters it.
    textLabel.setColour (juce::Label::textColourId, textLabel.findColour (juce::Label::textColourId));

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &textLabel, &okButton, &cancelButton,
                                                                 &okSeparator, &cancelSeparator, &buttonLine })
        addAndMakeVisible (child);

    okButton.onClick = [this] { finish (true); };
    cancelButton.onClick = [this] { finish (false); };
}

ConfirmOverlay::~ConfirmOverlay() = default;

void ConfirmOverlay::paint (juce::Graphics& g) { g.fillAll (juce::Colour (DownloaderColours::panel)); }

void ConfirmOverlay::resized()
{
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    // The empty growing item takes up the spare width and pushes the buttons to the right edge.
    buttons.items = { juce::FlexItem().withFlex (1.0f), juce::FlexItem (okSeparator).withWidth (3.0f),
                      juce::FlexItem (okButton).withWidth (120.0f), juce::FlexItem (cancelSeparator).withWidth (3.0f),
                      juce::FlexItem (cancelButton).withWidth (120.0f) };

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The text takes whatever height the fixed rows leave. The line is 246 wide to span both
    // buttons with their separators, 2 × (3 + 120). The column refers to the buttons box without
    // copying it, so that box must live until performLayout returns.
    column.items = { fixedHeight (titleLabel, confirmTitleHeight),
                     gapOfHeight (confirmGap),
                     juce::FlexItem (textLabel).withFlex (1.0f),
                     gapOfHeight (confirmGap),
                     juce::FlexItem (buttonLine).withWidth (246.0f).withHeight (confirmLineHeight).withAlignSelf (juce::FlexItem::AlignSelf::flexEnd),
                     juce::FlexItem (buttons).withHeight (confirmButtonsHeight) };
    column.performLayout (getLocalBounds());
}

juce::Rectangle<int> ConfirmOverlay::getPreferredBounds()
{
    // The text's lines inside the label's border, the rest of the column around them.
    const auto text = measureOverlayText (textLabel);
    // The label draws its text inside this border, so without it the text would get less height
    // than was measured.
    const auto border = textLabel.getBorderSize();
    return { 0, 0, juce::jmax (minimumPanelWidth, text.getWidth()), text.getHeight() + border.getTopAndBottom() + confirmFixedHeight };
}

void ConfirmOverlay::finish (bool confirmed)
{
    // The posted function owns the callback, so it can still run once this panel is gone. It runs
    // on a later turn of the message loop, after closeOverlay below has returned.
    if (callback != nullptr)
        juce::MessageManager::callAsync ([answer = std::move (callback), confirmed] { answer (confirmed); });
    // A moved-from std::function has no specified value. Clearing it makes a second call post no
    // second answer, and it must happen before closeOverlay, which may delete this panel.
    callback = nullptr;
    closeOverlay();
}

//==============================================================================
MessageOverlay::MessageOverlay (const juce::String& title, const juce::String& text, Kind kind, const juce::String& detail,
                                std::function<void (bool)> newCallback)
    : callback (std::move (newCallback))
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    textLabel.setText (text, juce::dontSendNotification);
    textLabel.setJustificationType (juce::Justification::centred);
    detailLabel.setText (detail, juce::dontSendNotification);
    detailLabel.setJustificationType (juce::Justification::centredTop);

    if (kind == Kind::success)
        textLabel.setColour (juce::Label::textColourId, juce::Colour (successColour));
    else if (kind == Kind::error)
        textLabel.setColour (juce::Label::textColourId, juce::Colour (DownloaderColours::error));

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (textLabel);
    // The visibility set here is also what resized reads to decide whether the detail gets any
    // height.
    if (detail.isNotEmpty())
        addAndMakeVisible (detailLabel);

    // A waiting message never adds the buttons as children, so they are not drawn or clickable,
    // although resized still reserves their row.
    if (kind != Kind::wait)
    {
        for (auto* child : std::initializer_list<juce::Component*> { &closeButton, &okButton, &okSeparator, &buttonLine })
            addAndMakeVisible (child);
        okButton.onClick = [this] { answer (true); };
        closeButton.onClick = [this] { answer (false); };
    }
}

MessageOverlay::~MessageOverlay() = default;

// Runs the callback directly inside the click, where ConfirmOverlay::finish posts it. The safe
// pointer has to be taken before the call, as it turns null when the callback deletes this panel.
void MessageOverlay::answer (bool ok)
{
    // A callback that shows the next overlay has already replaced (and deleted) this one; closing
    // now would touch a deleted panel.
    const juce::Component::SafePointer<MessageOverlay> stillShown (this);

    if (callback != nullptr)
        callback (ok);

    if (stillShown != nullptr)
        closeOverlay();
}

void MessageOverlay::paint (juce::Graphics& g) { g.fillAll (juce::Colour (DownloaderColours::panel)); }

void MessageOverlay::resized()
{
    juce::FlexBox header;
    header.flexDirection = juce::FlexBox::Direction::row;
    // The margins run top, right, bottom, left. Opposite sides cancel out, so the close button
    // keeps its size and is moved 18 pixels up and 3 to the right.
    header.items = { juce::FlexItem (titleLabel).withFlex (1.0f),
                     juce::FlexItem (closeButton).withWidth (25.0f).withMargin ({ -18.0f, -3.0f, 18.0f, 3.0f }) };

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    buttons.items = { juce::FlexItem().withFlex (1.0f), juce::FlexItem (okSeparator).withWidth (3.0f),
                      juce::FlexItem (okButton).withWidth (120.0f) };

    const bool withDetail = detailLabel.isVisible();
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // With a detail, both labels share the free height equally; without one, the message gets all
    // of it. The line is 123 wide, the one button and its separator.
    column.items = { juce::FlexItem (header).withHeight (55.0f),
                     juce::FlexItem (textLabel).withFlex (1.0f),
                     withDetail ? juce::FlexItem (detailLabel).withFlex (1.0f) : juce::FlexItem (detailLabel).withHeight (0.0f),
                     juce::FlexItem (buttonLine).withWidth (123.0f).withHeight (3.0f).withAlignSelf (juce::FlexItem::AlignSelf::flexEnd),
                     juce::FlexItem (buttons).withHeight (30.0f) };
    column.performLayout (getLocalBounds());
}

juce::Rectangle<int> MessageOverlay::getPreferredBounds()
{
    const auto text = measureOverlayText (textLabel);
    // At 16 pixels a line, three lines need 48 + 88 = 136 and get the minimum of 150; four need 64
    // + 88 = 152 and make the panel taller.
    return { 0, 0, juce::jmax (minimumPanelWidth, text.getWidth()), juce::jmax (minimumMessageHeight, text.getHeight() + messageFixedHeight) };
}

//==============================================================================
ProgressOverlay::ProgressOverlay (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (progressBar);
    addAndMakeVisible (statusLabel);
}

ProgressOverlay::~ProgressOverlay() = default;

void ProgressOverlay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (DownloaderColours::panel));
    g.fillRect (getLocalBounds());
}

void ProgressOverlay::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The two growing items centre the bar and the status in the space below the title. At the
    // preferred 150 pixels, 30 + 40 + 30 are fixed and 25 go to either gap, so the bar spans 65 to
    // 85. With its margins it is 420 wide and fits the preferred 450.
    column.items = { fixedHeight (titleLabel, 30.0f),
                     juce::FlexItem().withFlex (1.0f),
                     juce::FlexItem (progressBar).withWidth (400.0f).withHeight (20.0f).withMargin (10.0f)
                         .withAlignSelf (juce::FlexItem::AlignSelf::center),
                     fixedHeight (statusLabel, 30.0f),
                     juce::FlexItem().withFlex (1.0f) };
    column.performLayout (getLocalBounds());
}

juce::Rectangle<int> ProgressOverlay::getPreferredBounds() { return { 0, 0, 450, 150 }; }

void ProgressOverlay::setProgress (float progress, const juce::String& status)
{
    // The bar holds a reference to this member and polls it on its own timer, so no repaint is
    // requested here.
    progressValue = (double) progress;
    statusLabel.setText (status, juce::dontSendNotification);
}
