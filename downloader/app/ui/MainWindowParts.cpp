/*
 * Supplies the smaller pieces of the main window: a plain colour block, a popup of stacked
 * buttons, the footer, and access to the shared look-and-feel. A popup is filled with addButton,
 * asked for its size, and lays its buttons out when it gets its bounds. The look-and-feel is held
 * weakly here, so its users decide how long it lives.
 */
#include "downloader/app/ui/MainWindowParts.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** The room between a popup's edge and its buttons. */
constexpr int buttonInset = 2;
} // namespace

ColouredBox::ColouredBox (juce::uint32 argb) : colour (argb) {}

void ColouredBox::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

//==============================================================================
void PopupWindow::addButton (std::unique_ptr<juce::TextButton> button)
{
    // The button must not be null, and it is used before the move empties the pointer. Nothing is
    // laid out here; that waits for the next resized().
    addAndMakeVisible (*button);
    buttons.push_back (std::move (button));
}

int PopupWindow::widthFor (int wanted) const
{
    // Also keeps the division below from dividing by zero.
    if (buttons.empty())
        return wanted;
    // Two buttons ask for 75, so each gets (75 - 4) / 2 = 35. This must match the layout in
    // resized(), or the font measured differs from the one drawn.
    const auto buttonHeight = (heightForButtons (getNumButtons()) - 2 * buttonInset) / getNumButtons();
    float widest = 0.0f;
    for (const auto& button : buttons)
        widest = juce::jmax (widest, OrvaneDownloaderLookAndFeel::fittingButtonWidth (*button, buttonHeight));
    return juce::jmax (wanted, (int) std::ceil (widest) + 2 * buttonInset);
}

void PopupWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::panel));
    g.setColour (findColour (juce::Label::textColourId));
    g.drawRect (getLocalBounds().toFloat(), 3.0f);
}

void PopupWindow::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // Equal flex factors share the height evenly, whatever the number of buttons.
    for (auto& button : buttons)
        column.items.add (juce::FlexItem (*button).withFlex (1.0f));
    column.performLayout (getLocalBounds().reduced (buttonInset));
}

//==============================================================================
Footer::Footer (const juce::String& applicationVersion)
{
    makerLabel.setText ("orvane", juce::dontSendNotification);
    makerLabel.setJustificationType (juce::Justification::centredLeft);
    makerLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    makerLabel.setFont (juce::Font (16.0f, juce::Font::plain).withExtraKerningFactor (0.2f));

    // "1.4.2+87" becomes "1.4.2"; a version without "+" is kept whole.
    const auto version = applicationVersion.upToFirstOccurrenceOf ("+", false, false);
    versionLabel.setText ("v" + version + " | developed by quelmar", juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    versionLabel.setFont (juce::Font (12.3f, juce::Font::plain));

    addAndMakeVisible (makerLabel);
    addAndMakeVisible (versionLabel);
}

void Footer::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items = { juce::FlexItem (makerLabel).withFlex (1.0f), juce::FlexItem (versionLabel).withFlex (1.0f) };
    row.performLayout (getLocalBounds());
}

//==============================================================================
std::shared_ptr<OrvaneDownloaderLookAndFeel> getSharedLookAndFeel()
{
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    // A weak pointer adds nothing to the use count, so MainWindow can recognise itself as the last
    // holder.
    static std::weak_ptr<OrvaneDownloaderLookAndFeel> shared;

    // A short spin, then yield: the lock is held only to look at or replace the pointer.
    for (int attempt = 0; busy.test_and_set (std::memory_order_acquire); ++attempt)
        if (attempt >= 20)
            std::this_thread::yield();

    auto instance = shared.lock();
    if (instance == nullptr)
    {
        // Built while the flag is held, so two threads asking at once cannot create two instances.
        instance = std::make_shared<OrvaneDownloaderLookAndFeel>();
        shared = instance;
    }

    // Pairs with the acquire above: the next thread to take the flag sees the pointer just stored.
    busy.clear (std::memory_order_release);
    return instance;
}
