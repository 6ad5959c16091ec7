/*
 * Walks a component tree from its root and gathers a line for each finding about a label, text
 * button or toggle button whose text does not fit. visit picks the font and the free area by the
 * kind of widget, measure compares the two, and report writes the finding with its path into the
 * caller's array. Nothing is laid out here, so the tree needs its final bounds beforehand.
 */
#include "tests/gui/TextFit.h"

#include "gui/main/VelorinLookAndFeel.h"

namespace velorin::test
{
namespace
{
// Climbs from the component towards the root and puts each name in front, so the path reads from
// the outside in. The root's own name is left out; the root itself gives an empty path.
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

    // The climb ends before the root, so a root that was never made visible can still be measured.
    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        if (! c->isVisible() || c->getAlpha() <= 0.0f)
            return false;

    return true;
}

struct Check
{
    juce::Component& root;
    juce::StringArray& offenders;

    void report (juce::Component& component, const juce::String& text, const juce::String& why)
    {
        offenders.add (pathOf (component, root) + ": \"" + text + "\" (" + why + ")");
    }

    /** Width, height and cap height of the text in the font against the area. */
    void measure (juce::Component& component, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int maximumLines = 1)
    {
        if (text.trim().isEmpty())
            return;

        const float width = font.getStringWidthFloat (text);
        // A 50 px high area and a 15 px font give 3 lines, so 100 px of width admit about 300 px
        // of text. One line counts even when the font is taller than the area.
        const float lines = (float) juce::jmax (1, juce::jmin (maximumLines, (int) (area.getHeight() / juce::jmax (1.0f, font.getHeight()))));

        // Height is looked at only when the width fits, but the capitals are checked separately,
        // so one text can add two lines.
        if (width > area.getWidth() * lines + 0.5f)
            report (component, text, "needs " + juce::String (width, 1) + " px, has " + juce::String (area.getWidth(), 1) + " at font " + juce::String (font.getHeight(), 1));
        else if (font.getHeight() > area.getHeight() + 1.0f)
            report (component, text, "font " + juce::String (font.getHeight(), 1) + " px high in " + juce::String (area.getHeight(), 1));

        const float cap = capHeightOf (font);
        if (cap < minimumCapHeight - 0.05f && text.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
            report (component, text, "capitals " + juce::String (cap, 1) + " px high");
    }

    void visit (juce::Component& component)
    {
        if (! isShownBelow (component, root))
            return;

        auto& look = component.getLookAndFeel();

        // A label being edited fails this test and both casts after it: it is not measured, yet
        // its children are still visited.
        if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && ! label->isBeingEdited())
        {
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
            // A label that may squeeze its text is held to one line at full width; others may wrap
            // onto up to 8.
            measure (*label, label->getText(), look.getLabelFont (*label), area, label->getMinimumHorizontalScale() < 1.0f ? 1 : 8);
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&component))
        {
            const float h = (float) toggle->getHeight();
            if (auto* velorinToggle = dynamic_cast<ToggleButtonLookAndFeel*> (&look))
                measure (*toggle, "[x] " + toggle->getButtonText(), velorinToggle->getToggleFont (*toggle), toggle->getLocalBounds().toFloat());
            else
            {
                // A 16 px high button gets a 12 px font, and 12 * 1.1 + 4 = 17.2 px come off the
                // left before the text is measured.
                const float fontSize = juce::jmin (15.0f, h * 0.75f);
                measure (*toggle, toggle->getButtonText(), juce::Font (fontSize), toggle->getLocalBounds().toFloat().withTrimmedLeft (fontSize * 1.1f + 4.0f));
            }
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (&component))
        {
            const auto font = look.getTextButtonFont (*button, button->getHeight());
            measure (*button, button->getButtonText(), font, button->getLocalBounds().toFloat().reduced (2.0f, 0.0f));
        }

        for (auto* child : component.getChildren())
            visit (*child);
    }
};
} // namespace

float capHeightOf (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, 1, true).getHeight();
}

juce::StringArray findTextsThatDoNotFit (juce::Component& root)
{
    juce::StringArray offenders;
    Check { root, offenders }.visit (root);
    return offenders;
}
} // namespace velorin::test
