// Gallery page "toolkit panels": a plain panel, dialogs of every kind, the information panel, the
// sample-rate warning, timbre sliders, the logo and the SVG and icon buttons.

#include "GalleryPages.h"

#include "ui/toolkit/dialogs/InformationsPanel.h"
#include "ui/toolkit/dialogs/Panel.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"
#include "ui/toolkit/widgets/LogoComponent.h"
#include "ui/toolkit/widgets/RotarySliderTimbreV1.h"
#include "ui/toolkit/widgets/SampleRateWarningPage.h"
#include "ui/toolkit/widgets/SvgButtons.h"

namespace
{
// Draws a grid of tiles, each showing live toolkit components on a stage of its own. makeTiles
// just records a caption and a build function per tile; paintPanelsPage then sizes a fresh Stage
// for each, runs the build function on it, takes a snapshot and lets the stage go. Build functions
// create their pieces with new and leave them to the stage, whose destructor deletes them. The
// stage must have its size before building, since some tiles lay themselves out from its bounds.
constexpr int tileWidth = 480, tileHeight = 360, columns = 4, margin = 20, captionHeight = 24;

// Used in two ways on the last tile: handed over as text to the SVG button, and parsed into a
// drawable for the two icon buttons, so an edit changes three pictures.
const char* const starSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path d="M12 2 L15 9 L22 9 L16.5 13.5 L18.5 21 L12 16.5 L5.5 21 L7.5 13.5 L2 9 L9 9 Z" fill="#e0e0e0"/></svg>)";
const char* const ringSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<circle cx="12" cy="12" r="9" fill="none" stroke="#ff8c00" stroke-width="3"/></svg>)";

/** A dark stage with the toolkit's look on which a tile's pieces are placed. */
struct Stage : juce::Component
{
    Stage() { setLookAndFeel (&look); }
    // Deleting one child can remove a second, so the loop runs backwards and checks the index
    // again. With three children, if deleting index 2 also takes its shadow at index 1, one child
    // is left: i = 1 is skipped and i = 0 is handled.
    ~Stage() override
    {
        // Panels take their shadow companions with them; those are never deleted here.
        for (int i = getNumChildComponents(); --i >= 0;)
            if (i < getNumChildComponents() && getChildComponent (i)->getName() != "Shadow")
                delete getChildComponent (i);
        // Has to happen in the destructor body: the look member is destroyed next, before the
        // Component base, which must not be left referring to it.
        setLookAndFeel (nullptr);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF202020)); }
    quelmar::kvoxLookAndFeel look;
};

// A caption with a deferred builder. The builder runs once makeTiles has returned, so it must not
// hold references to that function's locals.
struct Tile
{
    juce::String caption;
    std::function<void (Stage&)> build;
};

// Does not add the panel to a stage itself; the callers name the stage as parent when they
// construct the panel. Ending the modal state keeps one tile's panel from blocking input to
// components made later.
void showPanelIn (quelmar::Panel* panel, juce::Rectangle<int> area = {})
{
    panel->show (area);
    panel->exitModalState (0); // only its picture is wanted
}

std::vector<Tile> makeTiles()
{
    // The order of the list is the order on the page, filled row by row from the left.
    std::vector<Tile> tiles;
    tiles.push_back ({ "panel with drop shadow", [] (Stage& s) {
                          showPanelIn (new quelmar::Panel ({ 0, 0, 300, 200 }, nullptr, false, false, &s));
                      } });

    const char* kinds[] = { "information (kind 0)", "warning (kind 1)", "error (kind 2)", "no icon (kind 3)" };
    // kind is captured by value because the builder runs after this loop has ended, while the
    // caption is put together at once.
    for (int kind = 0; kind < 4; ++kind)
        tiles.push_back ({ juce::String ("dialog: ") + kinds[kind], [kind] (Stage& s) {
                              auto* dialog = new quelmar::Dialog ("Copy system information",
                                                                  "System information was copied to clipboard.", kind, &s);
                              dialog->addButton ("OK", 1);
                              // The warning is the one dialog with two buttons, so the page shows
                              // both button layouts.
                              if (kind == 1)
                                  dialog->addButton ("Cancel", 0);
                              // Sets the position alone; no size is given here, so the dialog
                              // keeps the one it has.
                              dialog->setTopLeftPosition (20, 20);
                              s.addAndMakeVisible (dialog);
                          } });

    tiles.push_back ({ "information panel", [] (Stage& s) {
                          quelmar::InformationsPanel::Options options;
                          options.productName = "VelorinPlayer";
                          options.productVersion = "3.0.0";
                          options.parent = &s;
                          showPanelIn (new quelmar::InformationsPanel (options));
                      } });

    tiles.push_back ({ "sample-rate warning (44100)", [] (Stage& s) {
                          auto* page = new quelmar::SampleRateWarningPage (44100.0f);
                          s.addAndMakeVisible (page);
                          // The page is laid out for the stage's size, 480 by 360, which is why
                          // the stage is sized before its builder runs.
                          page->setShown (true, s.getWidth(), s.getHeight());
                      } });

    tiles.push_back ({ "timbre sliders: 0 %, 40 % (label shown), 100 %", [] (Stage& s) {
                          const double values[] = { 0.0, 0.4, 1.0 };
                          for (int i = 0; i < 3; ++i)
                          {
                              auto* slider = new quelmar::RotarySliderTimbreV1();
                              slider->setRange (0.0, 1.0);
                              slider->setValue (values[i]);
                              slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF3A3A3A));
                              slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFF8C00));
                              // The sliders start at 20, 170 and 320, so the last one ends at 460,
                              // inside the tile's 480 pixels.
                              slider->setBounds (20 + i * 150, 100, 140, 140);
                              s.addAndMakeVisible (slider);
                              // The middle slider's label is made fully opaque by hand, as no one
                              // hovers or drags here; a slider without a label is left as it is.
                              if (i == 1)
                                  if (auto* label = slider->getValueLabel())
                                      label->setAlpha (1.0f);
                          }
                      } });

    tiles.push_back ({ "logo", [] (Stage& s) {
                          auto* logo = new quelmar::LogoComponent (juce::Colour (0xFFFFA500), juce::Colour (0xFF808080));
                          // An inset of 60 on each side leaves the logo 360 by 240 pixels.
                          logo->setBounds (s.getLocalBounds().reduced (60));
                          s.addAndMakeVisible (logo);
                      } });

    tiles.push_back ({ "SVG button, legacy icon button x1.5, icon button off / on", [] (Stage& s) {
                          auto* svg = new quelmar::SvgButton ({ "star", starSvg, -1, juce::DropShadow (juce::Colours::black, 6, { 0, 2 }) });
                          svg->setBounds (30, 130, 100, 100);
                          s.addAndMakeVisible (svg);

                          using Legacy = quelmar::Legacy::IconButton;
                          auto* legacy = new Legacy (Legacy::Options ("ring", ringSvg, -1, juce::DropShadow (juce::Colours::black, 4, {}))
                                                         .withScale (1.5f));
                          legacy->setBounds (140, 130, 100, 100);
                          s.addAndMakeVisible (legacy);

                          // starSvg has to stay well-formed XML, because the parse result is
                          // dereferenced at once.
                          auto star = juce::Drawable::createFromSVG (*juce::parseXML (starSvg));
                          for (int i = 0; i < 2; ++i)
                          {
                              auto* icon = new quelmar::IconButton();
                              icon->setImages (star.get());
                              icon->setColour (quelmar::IconButton::iconColourId, juce::Colour (0xFF9C9C9C));
                              icon->setColour (quelmar::IconButton::iconOnColourId, juce::Colour (0xFFFF8C00));
                              // The second icon is the one switched on, so the off and on colours,
                              // set alike on both, appear side by side.
                              icon->setToggleState (i == 1, juce::dontSendNotification);
                              icon->setBounds (260 + i * 100, 130, 80, 80);
                              s.addAndMakeVisible (icon);
                          }
                      } });
    return tiles;
}

juce::Image paintPanelsPage()
{
    const auto tiles = makeTiles();
    // Rounds up so that a partly filled last row gets its space: 10 tiles in 4 columns give (10 +
    // 3) / 4 = 3 rows, and a page of 2020 by 1232 pixels.
    const int rows = ((int) tiles.size() + columns - 1) / columns;
    juce::Image page (juce::Image::ARGB, margin + columns * (tileWidth + margin),
                      margin + rows * (tileHeight + captionHeight + margin), true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (0xFF191919));

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        // The tile at index 5 falls in column 1, row 1: x = 20 + 500 = 520 and y = 20 + 404 = 424,
        // with its picture 24 pixels lower, under the caption.
        const int x = margin + (int) (i % columns) * (tileWidth + margin);
        const int y = margin + (int) (i / columns) * (tileHeight + captionHeight + margin);
        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawText (tiles[i].caption, x, y, tileWidth, captionHeight, juce::Justification::centredLeft);

        // A new stage for each tile keeps the pieces apart; it is destroyed with them at the end
        // of the pass, after the snapshot has been drawn into the page.
        Stage stage;
        stage.setSize (tileWidth, tileHeight);
        tiles[i].build (stage);
        // Taken straight after building, with no message loop run in between by this function, and
        // limited to the stage's bounds, so anything reaching beyond the tile is cut off.
        g.drawImageAt (stage.createComponentSnapshot (stage.getLocalBounds()), x, y + captionHeight);
    }

    return page;
}

// The painter takes no scale, so the page has the fixed pixel size worked out above.
const GalleryPageRegistration panelsPage { "toolkit panels", paintPanelsPage };
} // namespace
