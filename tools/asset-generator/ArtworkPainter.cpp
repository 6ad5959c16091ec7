#include "ArtworkPainter.h"

#include "settings/VelorinColours.h"

#include <array>

namespace
{
juce::Colour colour (std::uint32_t argb)
{
    return juce::Colour (argb);
}

juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Capital letters of Roboto Mono are this fraction of the font height (measured on "H").
float capHeightOf (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getHeight();
}

juce::String number (float value)
{
    auto text = juce::String (value, 2);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

/** SVG path data with absolute commands, two decimals. */
juce::String toSvgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                parts.add ("M" + number (it.x1) + " " + number (it.y1));
                break;
            case juce::Path::Iterator::lineTo:
                parts.add ("L" + number (it.x1) + " " + number (it.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                parts.add ("Q" + number (it.x1) + " " + number (it.y1) + " " + number (it.x2) + " " + number (it.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                parts.add ("C" + number (it.x1) + " " + number (it.y1) + " " + number (it.x2) + " " + number (it.y2) + " "
                           + number (it.x3) + " " + number (it.y3));
                break;
            case juce::Path::Iterator::closePath:
                parts.add ("Z");
                break;
        }
    }

    return parts.joinIntoString (" ");
}

// The INSPIRE button.
constexpr int inspireWidth = 500, inspireHeight = 72;
constexpr float ringCentreX = 36.0f, ringRadius = 15.0f, ringThickness = 3.5f;
constexpr float inspireCapHeight = 40.0f, inspireTextLeft = 72.0f, inspireTracking = 10.0f;
constexpr int firstFillFrame = 2, lastFillFrame = 16, firstSweepFrame = 17, lastSweepFrame = 26, lastFrame = 45;

// The tutorial pages.
constexpr int pageWidth = 3024, pageHeight = 1974;
} // namespace

ArtworkPainter::ArtworkPainter (juce::Typeface::Ptr monoRegular, juce::Typeface::Ptr monoBold)
    : regular (std::move (monoRegular)), bold (std::move (monoBold))
{
}

juce::Path ArtworkPainter::textPath (const juce::String& text, bool useBold, float capHeight, float tracking) const
{
    juce::Font font (useBold ? bold : regular);
    font.setHeight (100.0f);
    font.setHeight (100.0f * capHeight / capHeightOf (font));

    juce::Path path;
    float x = 0.0f;

    for (auto character : text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (character), x, 0.0f);
        juce::Path glyph;
        glyphs.createPath (glyph);
        path.addPath (glyph);
        x += font.getStringWidthFloat (juce::String::charToString (character)) + tracking;
    }

    return path;
}

//==============================================================================
juce::Image ArtworkPainter::paintInspireFrame (int frame) const
{
    jassert (frame >= 0 && frame < numInspireFrames);
    const juce::String word ("INSPIRE");
    const int numLetters = word.length();

    // How many letters are orange, counted from the left (fill) or from the right (return).
    int orangeFromLeft = 0, orangeFromRight = 0;
    bool sweep = false;

    if (frame >= firstFillFrame && frame <= lastFillFrame)
        orangeFromLeft = juce::roundToInt ((float) numLetters * (float) (frame - firstFillFrame)
                                           / (float) (lastFillFrame - firstFillFrame));
    else if (frame >= firstSweepFrame && frame <= lastSweepFrame)
        sweep = true, orangeFromLeft = numLetters;
    else if (frame > lastSweepFrame && frame < lastFrame)
        orangeFromRight = juce::roundToInt ((float) numLetters * (float) (lastFrame - 1 - frame)
                                            / (float) (lastFrame - 1 - (lastSweepFrame + 1)));

    auto image = blank (inspireWidth, inspireHeight);
    juce::Graphics g (image);
    const bool idle = frame == 0;
    const auto letterColour = colour (idle ? VelorinColours::grey : VelorinColours::stone);

    juce::Path ring;
    ring.addEllipse (ringCentreX - ringRadius, inspireHeight / 2.0f - ringRadius, 2 * ringRadius, 2 * ringRadius);

    if (! idle)
    {
        g.setColour (colour (VelorinColours::orange));
        g.fillPath (ring);
    }

    g.setColour (idle ? letterColour : colour (VelorinColours::orange));
    g.strokePath (ring, juce::PathStrokeType (ringThickness));

    juce::Path all;
    float x = inspireTextLeft;

    for (int i = 0; i < numLetters; ++i)
    {
        auto letter = textPath (word.substring (i, i + 1), true, inspireCapHeight);
        const auto bounds = textPath ("I", true, inspireCapHeight).getBounds();
        const auto advance = textPath ("M", true, inspireCapHeight).getBounds().getWidth() + inspireTracking;
        letter.applyTransform (juce::AffineTransform::translation (x, inspireHeight / 2.0f - bounds.getCentreY()));
        x += advance;

        const bool orange = i < orangeFromLeft || i >= numLetters - orangeFromRight;
        g.setColour (orange ? colour (VelorinColours::orange) : letterColour);
        g.fillPath (letter);
        all.addPath (letter);
    }

    if (sweep)
    {
        // A bright band crosses the word once per ten frames; at the wrap it is outside the word.
        const auto textArea = all.getBounds();
        const float halfBand = 40.0f;
        const float phase = (float) (frame - firstSweepFrame) / (float) (lastSweepFrame - firstSweepFrame + 1);
        const float centre = textArea.getX() - halfBand + phase * (textArea.getWidth() + 2 * halfBand);
        juce::ColourGradient band (juce::Colours::white.withAlpha (0.0f), centre - halfBand, 0.0f,
                                   juce::Colours::white.withAlpha (0.0f), centre + halfBand, 0.0f, false);
        band.addColour (0.5, juce::Colours::white.withAlpha (0.85f));
        g.setGradientFill (band);
        g.fillPath (all);
    }

    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintTutorialPage (int page) const
{
    jassert (page >= 1 && page <= 3);
    const juce::String titles[] = { "KEYS AND PADS", "LOOP EDITOR", "LIBRARY BROWSER" };
    const auto W = (float) pageWidth, H = (float) pageHeight;

    auto image = blank (pageWidth, pageHeight);
    juce::Graphics g (image);
    g.fillAll (colour (VelorinColours::charcoal));

    const auto stone = colour (VelorinColours::stone);
    const auto orange = colour (VelorinColours::orange);

    // Navigation marks, about 70 px tall, centred on y = 0.02 H.
    const float markY = H * 0.02f, half = 22.0f, stroke = 7.0f;
    const juce::PathStrokeType markStroke (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    g.setColour (stone);

    juce::Path previous, next, close;
    const float prevX = W * 0.477f, nextX = W * 0.52f, closeX = W * 0.5488f;
    previous.startNewSubPath (prevX + half * 0.5f, markY - half);
    previous.lineTo (prevX - half * 0.5f, markY);
    previous.lineTo (prevX + half * 0.5f, markY + half);
    next.startNewSubPath (nextX - half * 0.5f, markY - half);
    next.lineTo (nextX + half * 0.5f, markY);
    next.lineTo (nextX - half * 0.5f, markY + half);
    close.startNewSubPath (closeX - half * 0.8f, markY - half * 0.8f);
    close.lineTo (closeX + half * 0.8f, markY + half * 0.8f);
    close.startNewSubPath (closeX + half * 0.8f, markY - half * 0.8f);
    close.lineTo (closeX - half * 0.8f, markY + half * 0.8f);
    g.strokePath (previous, markStroke);
    g.strokePath (next, markStroke);
    g.strokePath (close, markStroke);

    auto counter = textPath (juce::String (page) + "/3", true, 30.0f);
    counter.applyTransform (juce::AffineTransform::translation ((prevX + nextX) / 2.0f - counter.getBounds().getCentreX(),
                                                                markY - counter.getBounds().getCentreY()));
    g.fillPath (counter);

    // Title.
    auto title = textPath (titles[page - 1], true, 80.0f, 8.0f);
    title.applyTransform (juce::AffineTransform::translation (200.0f, 260.0f - title.getBounds().getBottom()));
    g.setColour (stone);
    g.fillPath (title);

    // The screen, drawn plainly.
    const juce::Rectangle<float> screen (200.0f, 340.0f, W - 400.0f, H - 540.0f);
    g.setColour (colour (VelorinColours::slate));
    g.fillRoundedRectangle (screen, 24.0f);
    g.setColour (colour (VelorinColours::darkGrey));
    g.fillRect (screen.withHeight (110.0f).reduced (30.0f, 20.0f));

    struct Callout
    {
        juce::Point<float> target;
        juce::Point<float> at;
        const char* label;
    };

    std::array<Callout, 3> callouts {};

    if (page == 1)
    {
        // Keys.
        const juce::Rectangle<float> keys (screen.getX() + 60.0f, screen.getBottom() - 640.0f, 1620.0f, 560.0f);
        const int numWhite = 21;
        const float keyWidth = keys.getWidth() / numWhite;

        for (int i = 0; i < numWhite; ++i)
        {
            g.setColour (stone);
            g.fillRect (keys.getX() + i * keyWidth + 2.0f, keys.getY(), keyWidth - 4.0f, keys.getHeight());
        }

        for (int i = 0; i < numWhite - 1; ++i)
        {
            const int inOctave = i % 7;

            if (inOctave == 2 || inOctave == 6)
                continue;

            g.setColour (colour (VelorinColours::black));
            g.fillRect (keys.getX() + (i + 1) * keyWidth - keyWidth * 0.3f, keys.getY(), keyWidth * 0.6f, keys.getHeight() * 0.58f);
        }

        g.setColour (orange);
        g.fillRect (keys.getX() + 4 * keyWidth + 2.0f, keys.getBottom() - 40.0f, keyWidth - 4.0f, 40.0f);

        // Pads.
        const juce::Rectangle<float> pads (keys.getRight() + 120.0f, keys.getY(), screen.getRight() - keys.getRight() - 180.0f, 560.0f);
        const float padSize = juce::jmin (pads.getWidth() / 4.0f, pads.getHeight() / 3.0f);

        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                const juce::Rectangle<float> pad (pads.getX() + column * padSize, pads.getY() + row * padSize, padSize, padSize);
                g.setColour (colour (VelorinColours::graphite));
                g.fillRoundedRectangle (pad.reduced (10.0f), 12.0f);
                g.setColour (row == 1 && column == 2 ? orange : colour (VelorinColours::sand));
                g.drawEllipse (pad.reduced (padSize * 0.3f), 5.0f);
            }
        }

        // Inspire button in the top bar.
        const juce::Rectangle<float> inspire (screen.getRight() - 560.0f, screen.getY() + 35.0f, 420.0f, 80.0f);
        g.setColour (orange);
        g.drawRoundedRectangle (inspire, 12.0f, 5.0f);

        callouts[0] = { keys.getCentre(), { keys.getX() + 300.0f, keys.getY() - 260.0f }, "PLAY A LOOP" };
        callouts[1] = { pads.getCentre(), { pads.getX() + 40.0f, pads.getY() - 260.0f }, "PADS" };
        callouts[2] = { inspire.getCentre(), { inspire.getX() - 700.0f, inspire.getBottom() + 200.0f }, "INSPIRE" };
    }
    else if (page == 2)
    {
        const juce::Rectangle<float> wave (screen.getX() + 60.0f, screen.getY() + 260.0f, screen.getWidth() - 120.0f, 620.0f);
        g.setColour (colour (VelorinColours::darkerGrey));
        g.fillRect (wave);
        g.setColour (stone);

        for (int x = 0; x < (int) wave.getWidth(); x += 6)
        {
            const auto t = (float) x / wave.getWidth();
            const auto envelope = 0.15f + 0.85f * std::abs (std::sin (t * 9.0f)) * (1.0f - 0.5f * t);
            const auto amplitude = envelope * (0.55f + 0.45f * std::sin ((float) x * 0.37f)) * wave.getHeight() * 0.45f;
            g.fillRect (wave.getX() + (float) x, wave.getCentreY() - amplitude, 3.0f, 2.0f * amplitude);
        }

        const float start = wave.getX() + wave.getWidth() * 0.2f, end = wave.getX() + wave.getWidth() * 0.72f;
        g.setColour (orange);
        g.fillRect (start - 3.0f, wave.getY(), 6.0f, wave.getHeight());
        g.fillRect (end - 3.0f, wave.getY(), 6.0f, wave.getHeight());

        const juce::Rectangle<float> knobs (wave.getX(), wave.getBottom() + 80.0f, wave.getWidth(), 260.0f);

        for (int i = 0; i < 6; ++i)
        {
            const auto centre = juce::Point<float> (knobs.getX() + (i + 0.5f) * knobs.getWidth() / 6.0f, knobs.getCentreY());
            g.setColour (colour (VelorinColours::sand));
            g.drawEllipse (juce::Rectangle<float> (180.0f, 180.0f).withCentre (centre), 8.0f);
            g.setColour (orange);
            g.fillEllipse (juce::Rectangle<float> (36.0f, 36.0f).withCentre (centre.translated (0.0f, -70.0f)));
        }

        callouts[0] = { wave.getCentre(), { wave.getX() + 500.0f, wave.getY() - 170.0f }, "WAVEFORM" };
        callouts[1] = { { end, wave.getY() + 40.0f }, { end + 300.0f, wave.getY() - 170.0f }, "LOOP RANGE" };
        callouts[2] = { knobs.getCentre(), { knobs.getX() + 200.0f, knobs.getBottom() + 40.0f }, "SETTINGS" };
    }
    else
    {
        const juce::Rectangle<float> filters (screen.getX() + 60.0f, screen.getY() + 160.0f, 620.0f, screen.getHeight() - 360.0f);
        const juce::Rectangle<float> list (filters.getRight() + 60.0f, filters.getY(), screen.getRight() - filters.getRight() - 120.0f,
                                           filters.getHeight());

        for (int i = 0; i < 12; ++i)
        {
            g.setColour (i == 3 ? orange : colour (VelorinColours::sand));
            g.fillRect (filters.getX() + 20.0f, filters.getY() + 30.0f + i * 90.0f, 200.0f + (float) ((i * 137) % 300), 26.0f);
        }

        for (int i = 0; i < 12; ++i)
        {
            const auto y = list.getY() + i * 90.0f;
            g.setColour (colour (i % 2 == 0 ? VelorinColours::darkGrey : VelorinColours::darkerGrey));
            g.fillRect (list.getX(), y, list.getWidth(), 90.0f);
            g.setColour (i == 5 ? orange : stone);
            g.fillRect (list.getX() + 40.0f, y + 32.0f, 500.0f + (float) ((i * 211) % 500), 26.0f);
            g.fillRect (list.getRight() - 300.0f, y + 32.0f, 200.0f, 26.0f);
        }

        const juce::Rectangle<float> prelisten (screen.getX() + 60.0f, screen.getBottom() - 160.0f, screen.getWidth() - 120.0f, 100.0f);
        g.setColour (colour (VelorinColours::darkGrey));
        g.fillRoundedRectangle (prelisten, 14.0f);
        g.setColour (orange);
        juce::Path play;
        play.addTriangle (prelisten.getX() + 40.0f, prelisten.getY() + 20.0f, prelisten.getX() + 40.0f, prelisten.getBottom() - 20.0f,
                          prelisten.getX() + 100.0f, prelisten.getCentreY());
        g.fillPath (play);

        callouts[0] = { filters.getCentre(), { filters.getRight() - 100.0f, filters.getY() - 120.0f }, "FILTER" };
        callouts[1] = { list.getCentre(), { list.getX() + 900.0f, list.getY() - 120.0f }, "RESULTS" };
        callouts[2] = { prelisten.getCentre(), { prelisten.getX() + 1400.0f, prelisten.getY() - 120.0f }, "PRELISTEN" };
    }

    // Numbered callouts.
    for (size_t i = 0; i < callouts.size(); ++i)
    {
        const auto& c = callouts[i];
        g.setColour (orange);
        g.drawLine ({ c.at, c.target }, 5.0f);
        g.fillEllipse (juce::Rectangle<float> (24.0f, 24.0f).withCentre (c.target));
        g.fillEllipse (juce::Rectangle<float> (100.0f, 100.0f).withCentre (c.at));

        auto digit = textPath (juce::String ((int) i + 1), true, 46.0f);
        digit.applyTransform (juce::AffineTransform::translation (c.at.x - digit.getBounds().getCentreX(),
                                                                  c.at.y - digit.getBounds().getCentreY()));
        g.setColour (colour (VelorinColours::charcoal));
        g.fillPath (digit);

        auto label = textPath (c.label, false, 40.0f);
        label.applyTransform (juce::AffineTransform::translation (c.at.x + 80.0f, c.at.y - label.getBounds().getCentreY()));
        g.setColour (colour (VelorinColours::white));
        g.fillPath (label);
    }

    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintInformationIcon() const
{
    auto image = blank (48, 48);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xff2e9d4f));
    g.fillEllipse (1.0f, 1.0f, 46.0f, 46.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (20.5f, 9.0f, 7.0f, 7.0f);
    g.fillRoundedRectangle (20.5f, 19.0f, 7.0f, 20.0f, 2.0f);
    return image;
}

juce::Image ArtworkPainter::paintWarningIcon() const
{
    auto image = blank (56, 48);
    juce::Graphics g (image);
    juce::Path triangle;
    triangle.addTriangle (28.0f, 3.0f, 54.0f, 46.0f, 2.0f, 46.0f);
    g.setColour (juce::Colour (0xffffb020));
    g.fillPath (triangle.createPathWithRoundedCorners (4.0f));
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (25.5f, 16.0f, 5.0f, 18.0f, 2.0f);
    g.fillEllipse (25.0f, 37.0f, 6.0f, 6.0f);
    return image;
}

juce::Image ArtworkPainter::paintErrorIcon() const
{
    auto image = blank (48, 48);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffd93025));
    g.fillEllipse (1.0f, 1.0f, 46.0f, 46.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (11.0f, 21.0f, 26.0f, 6.0f, 2.0f);
    return image;
}

juce::Image ArtworkPainter::paintGearIcon() const
{
    auto image = blank (28, 28);
    juce::Graphics g (image);
    const juce::Point<float> centre (14.0f, 14.0f);
    const int teeth = 8;

    juce::Path cog;
    cog.addEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre));

    for (int i = 0; i < teeth; ++i)
    {
        juce::Path tooth;
        tooth.addRectangle (-2.5f, -12.5f, 5.0f, 6.0f);
        tooth.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) i / (float) teeth)
                                  .translated (centre));
        cog.addPath (tooth);
    }

    // The hole is wound the other way (mirrored), so the non-zero rule leaves it empty.
    juce::Path hole;
    hole.addEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre));
    hole.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y));
    cog.addPath (hole);

    g.setColour (juce::Colour (0xff9a9a9a));
    g.fillPath (cog);
    return image;
}

juce::Image ArtworkPainter::paintQuestionIcon() const
{
    auto image = blank (28, 28);
    juce::Graphics g (image);
    juce::Path hook;
    hook.addCentredArc (14.0f, 10.0f, 6.0f, 5.5f, 0.0f, -juce::MathConstants<float>::pi * 0.55f,
                        juce::MathConstants<float>::pi * 0.75f, true);
    hook.quadraticTo (14.0f, 14.5f, 14.0f, 18.0f);
    g.setColour (juce::Colour (0xff9a9a9a));
    g.strokePath (hook, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (12.0f, 21.0f, 4.0f, 4.0f);
    return image;
}

juce::String ArtworkPainter::makeLogoSvg() const
{
    auto word = textPath ("quelmar", true, 34.0f, 1.0f);
    const auto bounds = word.getBounds();
    word.applyTransform (juce::AffineTransform::scale (150.0f / bounds.getWidth())
                             .translated (0.0f, 0.0f));
    const auto scaled = word.getBounds();
    word.applyTransform (juce::AffineTransform::translation (88.0f - scaled.getX(), 50.0f - scaled.getCentreY()));

    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 250 100\" width=\"250\" height=\"100\">\n"
        << "  <g id=\"bubbles\" fill=\"#ffa500\">\n"
        << "    <circle cx=\"34\" cy=\"56\" r=\"22\"/>\n"
        << "    <circle cx=\"66\" cy=\"28\" r=\"13\"/>\n"
        << "    <circle cx=\"70\" cy=\"74\" r=\"8\"/>\n"
        << "  </g>\n"
        << "  <g id=\"quelmar\" fill=\"#808080\">\n"
        << "    <path d=\"" << toSvgPathData (word) << "\"/>\n"
        << "  </g>\n"
        << "</svg>\n";
    return svg;
}

std::vector<std::pair<juce::String, juce::Image>> ArtworkPainter::paintAllImages() const
{
    std::vector<std::pair<juce::String, juce::Image>> images;

    for (int frame = 0; frame < numInspireFrames; ++frame)
        images.emplace_back ("inspire_" + juce::String (frame).paddedLeft ('0', 2) + ".png", paintInspireFrame (frame));

    for (int page = 1; page <= 3; ++page)
        images.emplace_back ("tutorial_" + juce::String (page) + ".png", paintTutorialPage (page));

    images.emplace_back ("dialog_information.png", paintInformationIcon());
    images.emplace_back ("dialog_warning.png", paintWarningIcon());
    images.emplace_back ("dialog_error.png", paintErrorIcon());
    images.emplace_back ("icon_gear.png", paintGearIcon());
    images.emplace_back ("icon_question.png", paintQuestionIcon());
    return images;
}
