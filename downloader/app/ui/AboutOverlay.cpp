#include "downloader/app/ui/AboutOverlay.h"

#include <cmath>

namespace
{
constexpr juce::uint32 headerBand = 0xff363739;
constexpr int headerBandHeight = 30;

/** The libarchive licence (two-clause BSD), as the project publishes it, by paragraph: its
    permission sentence, its two numbered conditions and, after two empty lines, its disclaimer.
    An empty entry is an empty line. */
const char* const libarchiveLicence[] = {
    "Redistribution and use in source and binary forms, with or without modification, are permitted provided that the "
    "following conditions are met:",
    "1. Redistributions of source code must retain the above copyright notice, this list of conditions and the following "
    "disclaimer.",
    "2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the following "
    "disclaimer in the documentation and/or other materials provided with the distribution.",
    "",
    "",
    "THIS SOFTWARE IS PROVIDED BY THE AUTHOR(S) ``AS IS'' AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED "
    "TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE "
    "AUTHOR(S) BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT "
    "NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) "
    "HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR "
    "OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.",
};

/** The licence's indent: every line of it starts with three spaces, and the lines after a
    numbered condition's first stand under its text. */
constexpr int licenceIndent = 3;

/** The paragraph broken between words into lines of at most that many characters (a word longer
    than a line stands alone on its line), each line after the indent; the lines after the first
    get the hanging indent as well. */
void addWrapped (juce::StringArray& lines, const juce::String& paragraph, int columns, int indent, int hanging)
{
    juce::String line;
    int lineIndent = indent;
    for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
    {
        if (line.isNotEmpty() && lineIndent + line.length() + 1 + word.length() > columns)
        {
            lines.add (juce::String::repeatedString (" ", lineIndent) + line);
            line.clear();
            lineIndent = indent + hanging;
        }
        line << (line.isEmpty() ? "" : " ") << word;
    }
    lines.add (juce::String::repeatedString (" ", lineIndent) + line);
}
} // namespace

juce::String AboutOverlay::creditsText (int columns)
{
    juce::StringArray lines;
    const auto centred = [&lines, columns] (const juce::String& text) {
        lines.add (juce::String::repeatedString (" ", juce::jmax (0, (columns - text.length()) / 2)) + text);
    };
    const auto gap = [&lines] (int count) {
        for (int i = 0; i < count; ++i)
            lines.add ({});
    };

    gap (2);
    centred ("Concept & Idea");
    centred ("orvane");
    centred ("quelmar");
    gap (2);
    centred ("Software Development");
    centred ("quelmar");
    gap (2);
    centred ("Interface Design");
    centred ("orvane");
    gap (2);
    lines.add ("Soundbank decompression : libarchive");
    lines.add ("   https://www.libarchive.org");
    gap (1);
    lines.add ("   Copyright (c) 2003-2018 Tim Kientzle");
    lines.add ("   All rights reserved.");
    gap (1);
    // Broken for the line length the editor has, so that the editor never wraps them itself.
    for (const juce::String paragraph : libarchiveLicence)
    {
        if (paragraph.isEmpty())
            lines.add ({});
        else
        {
            const auto numbered = paragraph.upToFirstOccurrenceOf (" ", false, false).endsWith (".")
                                  && paragraph.substring (0, 1).containsOnly ("0123456789");
            addWrapped (lines, paragraph, columns, licenceIndent, numbered ? licenceIndent : 0);
        }
    }

    return lines.joinIntoString ("\n");
}

AboutOverlay::AboutOverlay()
{
    titleLabel.setText ("ABOUT", juce::dontSendNotification);
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (DownloaderColours::accent));
    nameLabel.setText ("Orvane Downloader", juce::dontSendNotification);
    nameLabel.setFont (juce::Font (40.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centred);

    creditsEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    creditsEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33ffffff));
    creditsEditor.setMultiLine (true, true);
    creditsEditor.setReadOnly (true);
    creditsEditor.setJustification (juce::Justification::left);
    creditsEditor.setFont (juce::Font (OrvaneDownloaderLookAndFeel::legibleFontHeight()));
    creditsEditor.setText (creditsText(), false);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (creditsEditor);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { closeOverlay(); };
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::panel));
    g.setColour (juce::Colour (headerBand));
    g.fillRect (0, 0, getWidth(), headerBandHeight);
}

void AboutOverlay::resized()
{
    juce::FlexBox titleRow;
    titleRow.flexDirection = juce::FlexBox::Direction::row;
    // The title as wide as its text in the font it is drawn in, at least 50.
    const auto titleWidth = juce::jmax (50.0f, std::ceil (getLookAndFeel().getLabelFont (titleLabel).getStringWidthFloat (titleLabel.getText()))
                                                   + (float) titleLabel.getBorderSize().getLeftAndRight());
    titleRow.items = { juce::FlexItem (titleLabel).withWidth (titleWidth), juce::FlexItem().withFlex (1.0f),
                       juce::FlexItem (closeButton).withWidth (30.0f) };

    juce::FlexBox body;
    body.flexDirection = juce::FlexBox::Direction::column;
    body.items = { juce::FlexItem (nameLabel).withHeight (30.0f), juce::FlexItem().withHeight (20.0f),
                   juce::FlexItem (creditsEditor).withFlex (1.0f).withMargin ({ 0.0f, 10.0f, 10.0f, 10.0f }) };

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items = { juce::FlexItem (titleRow).withHeight ((float) headerBandHeight), juce::FlexItem().withHeight (30.0f),
                     juce::FlexItem (body).withFlex (1.0f) };
    column.performLayout (getLocalBounds());

    // The role and name lines are centred for as many characters as a line of the editor holds.
    const auto columns = creditsColumns();
    if (columns != shownColumns)
    {
        shownColumns = columns;
        creditsEditor.setText (creditsText (columns), false);
    }
}

int AboutOverlay::creditsColumns() const
{
    // The editor's width less its border, its left indent, the 2 pixels it keeps free at the right
    // and its scroll bar (the text is longer than the editor).
    constexpr int rightEdgeSpace = 2;
    auto& editor = const_cast<juce::TextEditor&> (creditsEditor);
    const auto lineWidth = creditsEditor.getWidth() - creditsEditor.getBorder().getLeftAndRight() - creditsEditor.getLeftIndent()
                           - rightEdgeSpace - editor.getLookAndFeel().getDefaultScrollbarWidth();
    const auto advance = creditsEditor.getFont().getStringWidthFloat ("M");
    return advance > 0.0f ? juce::jmax (0, (int) ((float) lineWidth / advance)) : 0;
}

juce::Rectangle<int> AboutOverlay::getPreferredBounds()
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return {};
    return { 0, 0, parent->getWidth() / 2, parent->getHeight() - 20 };
}
