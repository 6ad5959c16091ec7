/*
 * Draws pictures with vector paths on software images and returns them to the caller; nothing is
 * written to disk here. Lettering goes through textPath, which turns text into an outline sized by
 * the height of its capitals, and the callers then move that outline into place by its measured
 * bounds. Because of this, an outline has to be moved before anything is derived from its
 * position, such as the plate behind it. Later drawing covers earlier drawing, so the order of the
 * calls decides what stays visible. The painter keeps only its two typefaces, so the pictures can
 * be made in any order.
 */
#include "ArtworkPainter.h"

#include "gui/main/InspireButtonStates.h"
#include "settings/VelorinColours.h"


namespace
{
juce::Colour colour (std::uint32_t argb)
{
    return juce::Colour (argb);
}

juce::Image blank (int width, int height)
{
    // The image starts out cleared to transparent. Naming the software type keeps the platform's
    // own image type, and with it the platform's renderer, out of the result.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Capital letters of Roboto Mono are this fraction of the font height (measured on "H").
float capHeightOf (const juce::Font& font)
{
    // Measures the drawn outline, not the font's metrics, so the result is the visible height of
    // the letter at the font's present height.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getHeight();
}

juce::String number (float value)
{
    auto text = juce::String (value, 2);

    // Without the check for a point, a whole number such as "100" would be trimmed to "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative value such as -0.001 prints as "-0.00" and is trimmed to "-0"; it is written
    // as plain zero.
    return text == "-0" ? juce::String ("0") : text;
}

/** SVG path data with absolute commands, two decimals. */
juce::String toSvgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        // The element type decides which of the iterator's points are valid: one for a move or a
        // line, two for a quadratic curve, three for a cubic one and none for a close.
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
constexpr int inspireWidth = InspirePicture::width, inspireHeight = InspirePicture::height;
// The stroke lies half inside and half outside the radius, so the ring reaches from 34 - 24.5 =
// 9.5 to 58.5 across.
constexpr float ringCentreX = 34.0f, ringRadius = 22.0f, ringThickness = 5.0f;
constexpr float inspireCapHeight = InspirePicture::capHeight, inspireTextLeft = InspirePicture::textLeft, inspireTracking = 10.0f;
// The phases follow each other without gaps: frame 0 is idle, 1 is lit with an uncoloured word, 2
// to 16 fill it, 17 to 26 sweep, 27 to 44 return, and 45 looks like frame 1 again. Moving one
// limit moves the neighbouring phase too.
constexpr int firstFillFrame = 2, lastFillFrame = 16, firstSweepFrame = 17, lastSweepFrame = 26, lastFrame = 45;

// The tutorial pages.
constexpr int pageWidth = 3024, pageHeight = 1974;
} // namespace

ArtworkPainter::ArtworkPainter (juce::Typeface::Ptr monoRegular, juce::Typeface::Ptr monoBold)
    : regular (std::move (monoRegular)), bold (std::move (monoBold))
{
}

// Returns the outline with its baseline at y = 0 and its first character starting at x = 0, so
// capitals lie at negative y. Callers shift it to where it belongs.
juce::Path ArtworkPainter::textPath (const juce::String& text, bool useBold, float capHeight, float tracking) const
{
    juce::Font font (useBold ? bold : regular);
    font.setHeight (100.0f);
    // Glyph size grows in proportion to font height, so one measurement at height 100 is enough:
    // if "H" came out 70 high there, a wanted capital height of 35 would give a font height of 50.
    font.setHeight (100.0f * capHeight / capHeightOf (font));

    juce::Path path;
    float x = 0.0f;

    for (auto character : text)
    {
        juce::GlyphArrangement glyphs;
        // Characters are laid out one at a time so that the tracking can be added to each advance.
        // A space adds no outline but still moves x on.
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
    // The stroke is drawn in the lit frames as well, although the disc is already orange, so the
    // ring keeps the same outer size as in the idle frame.
    g.strokePath (ring, juce::PathStrokeType (ringThickness));

    juce::Path all;
    float x = inspireTextLeft;

    for (int i = 0; i < numLetters; ++i)
    {
        auto letter = textPath (word.substring (i, i + 1), true, inspireCapHeight);
        // Every letter is shifted by the centre of the same "I", not by its own. Round letters
        // reach slightly past the flat ones, and centring each by itself would put them on
        // different baselines.
        const auto bounds = textPath ("I", true, inspireCapHeight).getBounds();
        // The pitch is the same for all letters: the drawn width of "M" plus the tracking.
        const auto advance = textPath ("M", true, inspireCapHeight).getBounds().getWidth() + inspireTracking;
        letter.applyTransform (juce::AffineTransform::translation (x, inspireHeight / 2.0f - bounds.getCentreY()));
        x += advance;

        const bool orange = i < orangeFromLeft || i >= numLetters - orangeFromRight;
        g.setColour (orange ? colour (VelorinColours::orange) : letterColour);
        g.fillPath (letter);
        // Collects the letters in their final places; the sweep needs the bounds of the whole word
        // and fills this same path.
        all.addPath (letter);
    }

    if (sweep)
    {
        // A bright band crosses the word once per ten frames; at the wrap it is outside the word.
        const auto textArea = all.getBounds();
        const float halfBand = 40.0f;
        // Dividing by the ten frames, not by nine, leaves the end position to the next round,
        // where it would look like the start. Frame 17 puts the band just left of the word, frame
        // 22 has phase 0.5 and centres it on the word, and frame 26 stops at 0.9.
        const float phase = (float) (frame - firstSweepFrame) / (float) (lastSweepFrame - firstSweepFrame + 1);
        const float centre = textArea.getX() - halfBand + phase * (textArea.getWidth() + 2 * halfBand);
        juce::ColourGradient band (juce::Colours::white.withAlpha (0.0f), centre - halfBand, 0.0f,
                                   juce::Colours::white.withAlpha (0.0f), centre + halfBand, 0.0f, false);
        // Both ends of the gradient are transparent and a gradient keeps its end colours beyond
        // its ends, so only the band itself brightens the letters.
        band.addColour (0.5, juce::Colours::white.withAlpha (0.85f));
        g.setGradientFill (band);
        g.fillPath (all);
    }

    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintTutorialPage (int page, const TutorialScreen& screen) const
{
    jassert (page >= 1 && page <= numTutorialPages);
    const auto W = (float) pageWidth, H = (float) pageHeight;

    auto image = blank (pageWidth, pageHeight);
    juce::Graphics g (image);
    g.fillAll (colour (VelorinColours::black));
    // The picture is drawn unscaled from the top left corner, so it must already have the page's
    // size for spots and notes to meet their places.
    g.drawImageAt (screen.screen, 0, 0);

    const auto stone = colour (VelorinColours::stone);
    const auto orange = colour (VelorinColours::orange);

    // Everything but the spots is dimmed; the spots get an orange frame.
    juce::RectangleList<float> veil (image.getBounds().toFloat());
    // Cutting the spots out of one list of rectangles leaves areas that do not overlap, so no
    // pixel is dimmed twice, even where spots touch or cover each other.
    for (auto& spot : screen.spots)
        veil.subtract (spot);
    g.setColour (colour (VelorinColours::black).withAlpha (0.68f));
    g.fillRectList (veil);

    g.setColour (orange);
    for (auto& spot : screen.spots)
        g.drawRoundedRectangle (spot.expanded (6.0f), 10.0f, 5.0f);

    // Navigation marks, about 70 px tall, centred on y = 0.02 H, on a plate of their own so they
    // read over the screen's top bar.
    const float markY = H * 0.02f, half = 22.0f, stroke = 7.0f;
    // The places are fractions of the page width, for example 3024 * 0.477 = 1442.4. The overlay's
    // hot spots lie at these marks, so moving one here alone would part the picture from the place
    // that reacts.
    const float prevX = W * 0.477f, nextX = W * 0.52f, closeX = W * 0.5488f;
    const juce::Rectangle<float> plate (prevX - 70.0f, 0.0f, closeX - prevX + 140.0f, markY + 48.0f);
    g.setColour (colour (VelorinColours::charcoal));
    // A negative trim moves the top edge 20 pixels above the page. That hides the upper rounded
    // corners and the upper border, so the plate seems to hang from the edge.
    g.fillRoundedRectangle (plate.withTrimmedTop (-20.0f), 20.0f);
    g.setColour (orange);
    g.drawRoundedRectangle (plate.withTrimmedTop (-20.0f), 20.0f, 3.0f);

    const juce::PathStrokeType markStroke (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    juce::Path previous, next, close;
    previous.startNewSubPath (prevX + half * 0.5f, markY - half);
    previous.lineTo (prevX - half * 0.5f, markY);
    previous.lineTo (prevX + half * 0.5f, markY + half);
    next.startNewSubPath (nextX - half * 0.5f, markY - half);
    next.lineTo (nextX + half * 0.5f, markY);
    next.lineTo (nextX - half * 0.5f, markY + half);
    close.startNewSubPath (closeX - half * 0.8f, markY - half * 0.8f);
    close.lineTo (closeX + half * 0.8f, markY + half * 0.8f);
    // A second sub-path begins here, so the two strokes of the cross are not joined to each other.
    close.startNewSubPath (closeX + half * 0.8f, markY - half * 0.8f);
    close.lineTo (closeX - half * 0.8f, markY + half * 0.8f);
    g.setColour (stone);
    g.strokePath (previous, markStroke);
    g.strokePath (next, markStroke);
    g.strokePath (close, markStroke);

    auto counter = textPath (juce::String (page) + "/" + juce::String (numTutorialPages), true, 30.0f);
    counter.applyTransform (juce::AffineTransform::translation ((prevX + nextX) / 2.0f - counter.getBounds().getCentreX(),
                                                                markY - counter.getBounds().getCentreY()));
    g.fillPath (counter);

    // Title, on a plate of its own.
    auto title = textPath (screen.title, true, 64.0f, 6.0f);
    // The lowest point of the outline lands on titleAt.y. The move comes before the plate is
    // drawn, because the plate takes its place from the moved bounds.
    title.applyTransform (juce::AffineTransform::translation (screen.titleAt.x, screen.titleAt.y - title.getBounds().getBottom()));
    g.setColour (colour (VelorinColours::charcoal).withAlpha (0.92f));
    g.fillRoundedRectangle (title.getBounds().expanded (60.0f, 44.0f), 18.0f);
    g.setColour (stone);
    g.fillPath (title);

    // Numbered notes: a line from the number to its place, the label and a line of text beside it.
    for (size_t i = 0; i < screen.notes.size(); ++i)
    {
        // A copy, because the position may be moved below while the screen passed in stays
        // unchanged.
        auto note = screen.notes[i];
        auto label = textPath (note.label, true, 40.0f, 2.0f);
        auto text = textPath (note.text, false, 28.0f);
        const float wordsWidth = juce::jmax (label.getBounds().getRight(), text.getBounds().getRight());
        // The words start 80 pixels right of the number and must end 80 before the page's edge.
        // Words 1000 wide allow at most x = 3024 - 80 - 1000 - 80 = 1864, so they run from 1944 to
        // 2944. A note is only ever moved left, and its target stays where it is.
        note.at.x = juce::jmin (note.at.x, W - 80.0f - wordsWidth - 80.0f);
        const float textLeft = note.at.x + 80.0f;
        // The label ends 6 pixels above the number's centre and the text begins 20 below it,
        // whatever the heights of their letters.
        label.applyTransform (juce::AffineTransform::translation (textLeft, note.at.y - 6.0f - label.getBounds().getBottom()));
        text.applyTransform (juce::AffineTransform::translation (textLeft, note.at.y + 20.0f - text.getBounds().getY()));

        const auto words = label.getBounds().getUnion (text.getBounds());
        g.setColour (colour (VelorinColours::charcoal).withAlpha (0.92f));
        g.fillRoundedRectangle (juce::Rectangle<float> (note.at.x - 70.0f, words.getY() - 30.0f, words.getRight() + 40.0f - (note.at.x - 70.0f),
                                                        words.getHeight() + 60.0f),
                                18.0f);

        g.setColour (orange);
        // Drawn after the plate so the line stays visible across it, and before the discs so that
        // they cover its two ends.
        g.drawLine ({ note.at, note.target }, 5.0f);
        g.fillEllipse (juce::Rectangle<float> (24.0f, 24.0f).withCentre (note.target));
        g.fillEllipse (juce::Rectangle<float> (100.0f, 100.0f).withCentre (note.at));

        // Numbers follow the order of the notes in the list, starting at 1. The digit is centred
        // by its outline, since its advance width would include uneven space at the sides.
        auto digit = textPath (juce::String ((int) i + 1), true, 46.0f);
        digit.applyTransform (juce::AffineTransform::translation (note.at.x - digit.getBounds().getCentreX(),
                                                                  note.at.y - digit.getBounds().getCentreY()));
        g.setColour (colour (VelorinColours::charcoal));
        g.fillPath (digit);

        g.setColour (colour (VelorinColours::white));
        g.fillPath (label);
        g.setColour (stone);
        g.fillPath (text);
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
    // Dot and bar are both 7 wide from x = 20.5, which centres them on 24, the middle of the icon.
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
    // Bar and dot differ in width but share the centre x = 28: 25.5 + 2.5 and 25 + 3.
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
        // A tooth pointing up, built around the origin so the rotation below turns it about the
        // cog's centre; the shift to the centre must come after. It reaches from 6.5 to 12.5 out,
        // so it overlaps the body of radius 9 without a gap and stays clear of the hole of radius
        // 4.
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
    // Angles count clockwise from the top, so the arc starts at about -99 degrees on the left,
    // passes over the top and ends at 135 degrees on the lower right. The curve after it leads
    // back to the middle, above the dot.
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
    // Scaling to a width of 150 settles the final size, so the capital height given above only
    // fixes the ratio of letters to tracking. The bounds are measured again afterwards, since
    // scaling moves them too; the word then spans x = 88 to 238 in the 250-wide view.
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

bool ArtworkPainter::samePixels (const juce::Image& a, const juce::Image& b)
{
    // A picture that could not be loaded is null and equals nothing, not even another null one.
    // The size check also keeps the loops below inside both pictures.
    if (a.isNull() || b.isNull() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

std::vector<std::pair<juce::String, juce::Image>> ArtworkPainter::paintAllImages() const
{
    std::vector<std::pair<juce::String, juce::Image>> images;

    // Two digits keep the names in frame order when sorted, from "inspire_00.png" to
    // "inspire_45.png".
    for (int frame = 0; frame < numInspireFrames; ++frame)
        images.emplace_back ("inspire_" + juce::String (frame).paddedLeft ('0', 2) + ".png", paintInspireFrame (frame));

    images.emplace_back ("dialog_information.png", paintInformationIcon());
    images.emplace_back ("dialog_warning.png", paintWarningIcon());
    images.emplace_back ("dialog_error.png", paintErrorIcon());
    images.emplace_back ("icon_gear.png", paintGearIcon());
    images.emplace_back ("icon_question.png", paintQuestionIcon());
    return images;
}
