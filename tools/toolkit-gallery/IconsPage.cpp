// Gallery page "icons": every icon path, the icon buttons, bitmaps, ring handles, a waveform ring,
// keyboards of 12 and 13 notes and the dialogs' close button.

#include "GalleryPages.h"

#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <cmath>

namespace
{
constexpr int pageWidth = 1800, margin = 40;

// The y given is the text's baseline, not its top.
void label (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setColour (juce::Colour (VelorinColours::grey));
    g.setFont (getRegularFont2 (13.0f));
    g.drawSingleLineText (text, x, y);
}

// Moves the caller's y on to where the section's content starts: from y = 40 the baseline is at 64
// and the content begins at 84.
void heading (juce::Graphics& g, const juce::String& text, int& y)
{
    g.setColour (juce::Colour (VelorinColours::orange));
    g.setFont (getBoldFont (24.0f));
    g.drawSingleLineText (text, margin, y + 24);
    y += 44;
}

// Sections are painted from top to bottom with a running y, each adding its own height at its end.
// A taller section needs a larger step there, or the next heading lands on it. The 2400 px are
// room to spare, cut off at the end.
juce::Image paintIconsPage()
{
    juce::Image page (juce::Image::ARGB, pageWidth, 2400, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (VelorinColours::charcoal));
    int y = margin;

    heading (g, "Icon paths filled at 16, 32 and 64 px", y);
    // The paths come in different coordinate sizes, which does not matter because each is fitted
    // to its square when filled.
    const std::pair<const char*, juce::Path> paths[] = {
        { "logo", createLogoPath() },
        { "pool", createPoolIconPath() },
        { "main menu", createMainMenuIconPath() },
        { "settings", createSettingsIconPath() },
        { "rounded square", createRoundedSquarePath() },
        { "pause", createPauseIconPath ({ 0, 0, 50, 50 }) },
        { "play", createPlayIconPath ({ 0, 0, 50, 50 }) },
        { "undo", createUndoRedoIconPath (true) },
        { "redo", createUndoRedoIconPath (false) },
        { "sync ABC", createSyncIconPath (true) },
        { "sync 01a", createSyncIconPath (false) },
        { "polygon", createPolygonPath (juce::Array<juce::Point<float>> { juce::Point<float> (0, 0), juce::Point<float> (40, 10), juce::Point<float> (30, 40), juce::Point<float> (5, 30) }) },
    };

    int x = margin;

    for (const auto& [name, path] : paths)
    {
        // Names stand 260 px apart from x = 40, so the seventh is at 1600 and still fits, while
        // the eighth would be at 1860 and starts a new row. The 12 paths take two rows.
        if (x > pageWidth - 200)
            x = margin, y += 120;

        label (g, name, x, y + 12);
        int px = x;

        // The three sizes start at x, x + 26 and x + 68 and end at x + 132, well inside the 260 px
        // step. The last argument of the transform keeps the path's proportions.
        for (float size : { 16.0f, 32.0f, 64.0f })
        {
            g.setColour (juce::Colour (VelorinColours::stone));
            g.fillPath (path, path.getTransformToScaleToFit ({ (float) px, (float) y + 24, size, size }, true));
            px += (int) size + 10;
        }

        x += 260;
    }

    // Leaves the last row of icons, which the loop itself does not step past.
    y += 120;
    heading (g, "Link icon stroked: broken (off) and joined (on)", y);

    for (int i = 0; i < 2; ++i)
    {
        auto link = createLinkIconPath (i == 0);
        g.setColour (juce::Colour (VelorinColours::stone));
        // The transform is applied to the path's points before the stroke is made, so the line
        // stays 2 px wide however much the icon is enlarged.
        g.strokePath (link, juce::PathStrokeType (2.0f),
                      link.getTransformToScaleToFit ({ (float) margin + i * 100.0f, (float) y, 48.0f, 48.0f }, true));
    }

    y += 70;
    heading (g, "Keyboard-view and pad-view bitmaps", y);
    g.drawImageAt (createKeyboardViewIcon(), margin, y);
    g.drawImageAt (createPadViewIcon(), margin + 320, y);
    y += 170;

    heading (g, "An icon button (setupPathDrawableButton) in each state", y);
    // The first flag of each pair is the toggle state, the second whether the button is enabled.
    const std::pair<const char*, std::pair<bool, bool>> states[] = {
        { "normal", { false, true } }, { "toggled on", { true, true } }, { "disabled", { false, false } },
        { "disabled on", { true, false } },
    };
    x = margin;

    for (const auto& [name, state] : states)
    {
        // The button is never put into a window; a snapshot of it at its set size is enough. Its
        // states are set after the setup call, on a finished button.
        juce::DrawableButton button (name, juce::DrawableButton::ImageFitted);
        setupPathDrawableButton (button, createLinkIconPath (true), createLinkIconPath (false), false,
                                 juce::Colour (VelorinColours::sand), juce::Colour (VelorinColours::orange),
                                 juce::Colour (VelorinColours::slate));
        button.setSize (64, 64);
        button.setToggleState (state.first, juce::dontSendNotification);
        button.setEnabled (state.second);
        // The slate square goes down first, so it shows through wherever the snapshot is
        // transparent.
        g.setColour (juce::Colour (VelorinColours::slate));
        g.fillRect (x, y, 64, 64);
        g.drawImageAt (button.createComponentSnapshot (button.getLocalBounds()), x, y);
        label (g, name, x, y + 80);
        x += 160;
    }

    {
        // Takes the slot after the four states, at x = 40 + 4 × 160 = 680.
        juce::DrawableButton pressed ("pressed", juce::DrawableButton::ImageFitted);
        setupPathDrawableButton (pressed, createPlayIconPath ({ 0, 0, 50, 50 }), createPauseIconPath ({ 0, 0, 50, 50 }),
                                 true, juce::Colour (VelorinColours::sand), juce::Colour (VelorinColours::orange),
                                 juce::Colour (VelorinColours::slate));
        pressed.setSize (64, 64);
        // Sets the down look directly, without a mouse press.
        pressed.setState (juce::Button::buttonDown);
        g.drawImageAt (pressed.createComponentSnapshot (pressed.getLocalBounds()), x, y);
        label (g, "down (play / pause)", x, y + 80);
    }

    y += 110;
    heading (g, "Ring handles (none, horizontal, vertical, both) and a waveform ring", y);
    x = margin + 40;

    // The pairs follow the order in the heading. The loop leaves x at 80 + 4 × 100 = 480, and the
    // waveform ring is placed from there.
    for (auto [h, v] : { std::pair { false, false }, std::pair { true, false }, std::pair { false, true }, std::pair { true, true } })
    {
        fillRingHandle (g, { (float) x, (float) y + 40 }, 30.0f, juce::Colour (VelorinColours::orange), h, v);
        x += 100;
    }

    {
        LoopWaveformOverview::Point forward[512], reversed[512];

        for (int k = 0; k < 512; ++k)
        {
            // A run of humps that shrink towards the end, each π / 0.05 or about 63 points long.
            // The level stays between 0.2 and 0.9: it is 0.2 at k = 0 and about 0.87 at the first
            // peak, near k = 31. The floor of 0.2 keeps the ring from closing up between humps.
            const float level = 0.2f + 0.7f * std::abs (std::sin ((float) k * 0.05f)) * (1.0f - (float) k / 700.0f);
            forward[k] = { -level, level };
            reversed[k] = forward[511 - k];
        }

        // These pointers own the two parameters until the block ends, while the drawing calls
        // below get bare pointers to them.
        kvoxControllableAPI::ParameterPtr slices (kvoxControllableLib::sharedFloatType->createParameter ("slices"));
        kvoxControllableAPI::ParameterPtr flags (kvoxControllableLib::sharedBoolType->createParameter ("sliceReverse"));

        // Four boundaries enclose three slices, so three flags follow. The middle one, from 0.25
        // to 0.6, is the one marked true.
        for (double boundary : { 0.0, 0.25, 0.6, 1.0 })
            slices->getValueList()->addFloat (boundary);

        for (bool flag : { false, true, false })
            flags->getValueList()->addBool (flag);

        // Both calls add to the same path, so the two sets of segments are filled together.
        juce::Path ring;
        drawLoopSegments (false, ring, (float) x + 80, (float) y + 80, 80.0f, { forward, reversed }, slices.get(), flags.get(), false);
        drawLoopSegments (true, ring, (float) x + 80, (float) y + 80, 80.0f, { forward, reversed }, slices.get(), flags.get(), false);
        // Switches to the even-odd rule, under which areas enclosed twice stay empty. With
        // non-zero winding they could be filled over.
        ring.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (VelorinColours::stone));
        g.fillPath (ring);
    }

    y += 190;
    heading (g, "Keys of 12 and 13 notes in 146 x 100, and the close button", y);
    x = margin;

    for (int count : { 12, 13 })
    {
        const auto keys = getKeyboardKeyBounds (0, count, { (float) x, (float) y, 146.0f, 100.0f });

        // White keys are painted in the first pass and black ones in the second, so that black
        // keys lie on top where the bounds overlap.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < keys.size(); ++i)
            {
                // Counts from a C at index 0, which makes 1, 3, 6, 8 and 10 the black keys. Index
                // 12 wraps to 0, so the 13-note keyboard ends on a white key.
                const int pitchClass = i % 12;
                const bool black = pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;

                if (black != (pass == 1))
                    continue;

                g.setColour (juce::Colour (black ? VelorinColours::black : VelorinColours::stone));
                g.fillRect (keys[i]);
            }
        }

        label (g, juce::String (count) + " notes", x, y + 120);
        x += 200;
    }

    auto close = createDialogCloseButton();
    // The size must be set before the snapshot, which is taken from the button's local bounds.
    close->setSize (32, 32);
    g.drawImageAt (close->createComponentSnapshot (close->getLocalBounds()), x, y);
    y += 150;

    // By now y is just below the last section, so the unused rest of the page is dropped: with the
    // present steps 1234 of the 2400 px remain.
    return page.getClippedImage ({ 0, 0, pageWidth, y });
}

// The painter takes no scale, which selects the constructor for pages painted at their own size.
const GalleryPageRegistration iconsPage { "icons", paintIconsPage };
} // namespace
