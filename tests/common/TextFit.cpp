#include "tests/common/TextFit.h"

#include "settings/LegibleText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velorin::test
{
namespace
{
juce::String pathOf (juce::Component& component, juce::Component& root)
{
    juce::StringArray names;

    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
    {
        auto name = c->getName();
        if (name.isEmpty())
            name = c->getComponentID();
        if (name.isEmpty())
        {
            // The type's own name is the best a user-facing nameless widget gives.
            name = typeid (*c).name();
        }
        names.insert (0, name);
    }

    return names.joinIntoString ("/");
}

/** Whether the component and every parent up to the root are visible and it has an area. */
bool isShownBelow (juce::Component& component, juce::Component& root)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return false;

    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        if (! c->isVisible() || c->getAlpha() <= 0.0f)
            return false;

    return true;
}

/** The part of the component (in its own coordinates) that its parents up to the root leave in
    view: a viewport or any other parent clips what lies outside it. */
juce::Rectangle<int> visibleAreaOf (juce::Component& component, juce::Component& root)
{
    auto area = root.getLocalArea (&component, component.getLocalBounds());

    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        area = area.getIntersection (root.getLocalArea (c, c->getLocalBounds()));
        if (c == &root)
            break;
    }

    return component.getLocalArea (&root, area);
}

/** The ink of the text laid out as fitted text in the area. */
juce::Rectangle<float> inkOf (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                              int maximumLines)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, maximumLines, 1.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

/** What the framework does to a line of text too wide for its area when it may take several
    lines (juce::GlyphArrangement::addFittedText, as labels and fitted texts are drawn): a line
    less than 1 / minimumHorizontalScale too wide, or a single word, is squeezed rather than
    wrapped, and a text wrapped onto more lines than the height holds at its font is drawn
    smaller or shortened. Empty where it is drawn whole at its font. */
juce::String distortionOfFittedLine (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int lines,
                                     float minimumHorizontalScale)
{
    juce::GlyphArrangement plain, fitted;
    plain.addLineOfText (font, text.trim(), 0.0f, 0.0f);
    fitted.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, lines,
                          minimumHorizontalScale);

    const auto inked = [] (juce::GlyphArrangement& glyphs, float& width, float& lowest)
    {
        int count = 0;
        width = 0.0f;
        lowest = std::numeric_limits<float>::max();
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (const auto& glyph = glyphs.getGlyph (i); ! glyph.isWhitespace())
            {
                ++count;
                width += glyph.getRight() - glyph.getLeft();
                lowest = juce::jmin (lowest, glyph.getBounds().getHeight());
            }
        return count;
    };
    float plainWidth = 0.0f, fittedWidth = 0.0f, plainHeight = 0.0f, fittedHeight = 0.0f;
    const auto plainCount = inked (plain, plainWidth, plainHeight);
    const auto fittedCount = inked (fitted, fittedWidth, fittedHeight);

    if (fittedCount < plainCount)
        return "shortened to " + juce::String (fittedCount) + " of " + juce::String (plainCount) + " letters";
    if (fittedHeight < plainHeight - 0.05f)
        return "drawn at font " + juce::String (fittedHeight, 1) + " instead of " + juce::String (font.getHeight(), 1) + " to fit its lines";
    if (fittedWidth < plainWidth * 0.995f)
        return "squeezed to " + juce::String (100.0f * fittedWidth / plainWidth, 0) + " % of its width";
    return {};
}

struct Check
{
    juce::Component& root;
    juce::StringArray& offenders;
    juce::StringArray& smallTexts;
    ToggleText toggleText;
    FieldText fieldText = FieldText::fits;
    Layout layout = Layout::byWidth;

    void report (juce::Component& component, const juce::String& text, const juce::String& why)
    {
        offenders.add (pathOf (component, root) + ": \"" + text + "\" (" + why + ")");
    }

    /** Whether the text's ink is cut by what shows of the component (reported) or, where its parents
        hide part of the component, out of view altogether (a column scrolled away, a row past the
        list's end: not shown, so not measured). False, and nothing reported, where it shows whole. */
    bool cutOrHidden (juce::Component& component, const juce::String& text, juce::Rectangle<float> ink, juce::Rectangle<float> shown,
                      bool partlyHiddenByParents)
    {
        if (ink.isEmpty() || shown.expanded (0.5f).contains (ink))
            return false;

        if (shown.intersects (ink) || ! partlyHiddenByParents)
            report (component, text, "ink " + ink.toString() + " cut by the visible " + shown.toString());
        return true;
    }

    /** cutOrHidden for a text the framework draws (measured, not recorded): only where the parents
        hide part of the component; its own bounds are measured against its font. */
    bool cutByParents (juce::Component& component, const juce::String& text, juce::Rectangle<float> ink, juce::Rectangle<int> visible)
    {
        return visible != component.getLocalBounds() && cutOrHidden (component, text, ink, visible.toFloat(), true);
    }

    /** Width, height and cap height of the text in the font against the area: each line of the
        text (lines split at line breaks) must fit the width, or with maximumLines above 1 wrap
        into the lines the height holds; a single line's ink must fit the height. */
    void measure (juce::Component& component, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int maximumLines = 1,
                  bool shortenedByDesign = false, float minimumHorizontalScale = 0.0f)
    {
        if (text.trim().isEmpty())
            return;

        juce::StringArray lines;
        lines.addLines (text);
        const float lineHeight = juce::jmax (1.0f, font.getHeight());
        const int linesHeld = juce::jmax (1, juce::jmin (maximumLines, (int) (area.getHeight() / lineHeight)));
        int linesNeeded = 0;
        float widest = 0.0f;

        for (const auto& line : lines)
        {
            // A single line is drawn without the spaces at its ends (juce::GlyphArrangement::addFittedText).
            const float width = font.getStringWidthFloat (lines.size() == 1 ? line.trim() : line);
            widest = juce::jmax (widest, width);
            linesNeeded += maximumLines > 1 ? juce::jmax (1, (int) std::ceil ((width - 0.5f) / juce::jmax (1.0f, area.getWidth()))) : 1;
        }

        // A text cut on purpose is not measured for its width and lines.
        const auto distortion = layout == Layout::asDrawn && ! shortenedByDesign && maximumLines > 1 && lines.size() == 1 && widest > area.getWidth() + 0.5f
                                    ? distortionOfFittedLine (text, font, area, linesHeld, minimumHorizontalScale)
                                    : juce::String();

        if (! shortenedByDesign && maximumLines <= 1 && widest > area.getWidth() + 0.5f)
            report (component, text, "needs " + juce::String (widest, 1) + " px, has " + juce::String (area.getWidth(), 1) + " at font " + juce::String (font.getHeight(), 1));
        else if (distortion.isNotEmpty())
            report (component, text, distortion + " in " + juce::String (area.getWidth(), 0) + " x " + juce::String (area.getHeight(), 0) + ", needs " + juce::String (widest, 1) + " px on one line");
        else if (! shortenedByDesign && linesNeeded > linesHeld && lines.size() + linesNeeded > 1)
            report (component, text, juce::String (linesNeeded) + " lines in room for " + juce::String (linesHeld) + " of " + juce::String (area.getWidth(), 0) + " x " + juce::String (area.getHeight(), 0) + " at font " + juce::String (font.getHeight(), 1));
        else if (linesNeeded == 1)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            const float ink = outline.getBounds().getHeight();
            if (ink > area.getHeight() + 0.5f)
                report (component, text, "ink " + juce::String (ink, 1) + " px high in " + juce::String (area.getHeight(), 1));
        }

        const float cap = capHeightOf (font);
        if (cap < minimumCapHeight - 0.05f && text.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
            smallTexts.add (pathOf (component, root) + ": \"" + text + "\" (capitals " + juce::String (cap, 1) + " px high at font " + juce::String (font.getHeight(), 1) + " in " + juce::String (area.getWidth(), 0) + " x " + juce::String (area.getHeight(), 0) + ")");
    }

    /** The texts the component draws itself in paint and paintOverChildren (those drawn through
        the recorded helpers), painted with what its parents show of it (visible): each must fit its area,
        and its ink must show whole. */
    bool measurePainted (juce::Component& component, juce::Rectangle<int> visible)
    {
        std::vector<DrawnText> drawn;
        setDrawnTextRecorder ([&drawn] (const DrawnText& text) { drawn.push_back (text); });
        {
            juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.reduceClipRegion (visible);
            component.paint (g);
            component.paintOverChildren (g);
        }
        setDrawnTextRecorder ({});

        for (const auto& text : drawn)
        {
            if (text.text.trim().isEmpty())
                continue;

            // The ink as laid out at full width, against what the Graphics and the parents show.
            const auto ink = inkOf (text.font, text.text, text.area, text.justification, text.maximumLines);
            if (! cutOrHidden (component, text.text, ink, text.clip.toFloat(), visible != component.getLocalBounds()))
                measure (component, text.text, text.font, text.area, text.maximumLines, text.shortenedByDesign, text.minimumHorizontalScale);
        }
        return ! drawn.empty();
    }

    void visit (juce::Component& component)
    {
        if (! isShownBelow (component, root))
            return;

        // Out of view behind its parents (scrolled away): neither it nor its children show.
        const auto visible = visibleAreaOf (component, root);
        if (visible.isEmpty())
            return;

        auto& look = component.getLookAndFeel();

        if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && ! label->isBeingEdited())
        {
            // A look that draws the label through the recorded helpers is measured as drawn.
            if (! measurePainted (*label, visible))
            {
                const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
                const auto font = look.getLabelFont (*label);
                // As the framework: as many lines as the height holds.
                const int lines = juce::jmax (1, (int) (area.getHeight() / juce::jmax (1.0f, font.getHeight())));
                // The framework clips a label to its bounds: its ink must show whole in them too.
                const auto ink = inkOf (font, label->getText(), area, label->getJustificationType(), lines);
                if (! cutOrHidden (*label, label->getText(), ink, visible.toFloat(), visible != label->getLocalBounds()))
                    measure (*label, label->getText(), font, area, lines, false, label->getMinimumHorizontalScale());
            }
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&component))
        {
            const float h = (float) toggle->getHeight();
            juce::Font font;
            juce::String text;
            int lines = 1;
            // A look of the program's own lays the text out as juce::TextLayout does, wrapping by
            // word and never squeezing: as fitted text that may not be squeezed.
            if (toggleText && toggleText (*toggle, font, text, lines))
                measure (*toggle, text, font, toggle->getLocalBounds().toFloat(), lines, false, 1.0f);
            else if (! measurePainted (*toggle, visible)) // a look of its own that draws the text is measured as drawn
            {
                const float fontSize = juce::jmin (15.0f, h * 0.75f);
                measure (*toggle, toggle->getButtonText(), juce::Font (fontSize), toggle->getLocalBounds().toFloat().withTrimmedLeft (fontSize * 1.1f + 4.0f));
            }
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (&component))
        {
            if (layout != Layout::asDrawn || ! measurePainted (*button, visible))
            {
                const auto font = look.getTextButtonFont (*button, button->getHeight());
                const auto area = button->getLocalBounds().toFloat().reduced (2.0f, 0.0f);
                if (! cutByParents (*button, button->getButtonText(), inkOf (font, button->getButtonText(), area, juce::Justification::centred, 1), visible))
                    measure (*button, button->getButtonText(), font, area);
            }
        }

        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        {
            const auto area = editor->getBorder().subtractedFrom (editor->getLocalBounds()).toFloat();
            // A multi-line editor scrolls its text, and so may a single-line one: only its capitals are measured.
            measure (*editor, editor->getText(), editor->getFont(), area, 1, editor->isMultiLine() || fieldText == FieldText::scrolls);
            measurePainted (component, visible);
        }
        else
            measurePainted (component, visible);

        for (auto* child : component.getChildren())
            visit (*child);
    }
};
} // namespace

float capHeightOf (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

TextFitReport measureTexts (juce::Component& root, ToggleText toggleText, FieldText fieldText, Layout layout)
{
    TextFitReport result;
    Check { root, result.notFitting, result.belowCapHeight, std::move (toggleText), fieldText, layout }.visit (root);
    return result;
}

} // namespace velorin::test
