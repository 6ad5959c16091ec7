/*
 * Draws one loop's slot in three forms, a piano key, a pad and a solo/mute strip, and turns clicks
 * on the letters into mixer calls. A pad works in two stages: parameter, library, size and
 * visibility changes lead to updateImage(), which builds the waveform image and the text paths,
 * and paint() then places these ready parts. Hit areas come from the same paths, so clicks follow
 * what was last laid out. Listeners registered in the constructors are taken off again in the
 * destructors.
 */
#include "gui/main/LoopSlotComponents.h"

#include "audio/engine/PreparedSample.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/SampleWaveformOverview.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/SoundbankSample.h"
#include "settings/LegibleText.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <cmath>

namespace
{
using kvoxControllableAPI::ParameterPtr;

constexpr juce::uint32 soloColour = 0xffdf1379, muteColour = 0xff2bf02d, inactiveLetterColour = 0xff8c8c8c,
                       unselectedRingColour = 0xff4b4b4b;
/** Off letters of the strip above the keys: quieter than a pad's, since 72 of them stand in a row. */
constexpr juce::uint32 offStripLetterColour = 0xff5a5a5a;

/** Pad letters: inset 2/29 of the square, 10/117 of its height. */
constexpr float padTextInset = 0.068965517f, padTextHeight = 0.08547009f;
/** The instrument name's font height as a share of the square: its capitals match the letters. */
constexpr float padNameHeight = 0.12f;
/** How far around a pad letter a click still hits it. */
constexpr float padLetterReach = 10.0f;
/** How far around a solo/mute letter a click still hits it. */
constexpr float letterReach = 5.0f;

/** The key name's height on a C key (5/34 of the key) and its distance from the bottom. */
constexpr float keyNameHeight = 0.14705883f, keyNameBottomGap = 7.0f;

// Null when there is no loop, no sample source or no current sample; callers take null as nothing
// to draw, so they need a single test.
PreparedSample::Ptr currentSampleOf (VelorinLoop* loop)
{
    if (loop != nullptr)
        if (auto* source = loop->getSampleSource())
            return source->getCurrentSample();

    return nullptr;
}

// Skips a path without area, such as a cleared name, and one wholly outside the region being
// redrawn, so PadComponent::paint() can pass its paths untested.
void fillIfVisible (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    const auto bounds = path.getBounds();
    const auto clip = g.getClipBounds().toFloat();

    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f || clip.getWidth() <= 0.0f || clip.getHeight() <= 0.0f
        || ! bounds.intersects (clip))
        return;

    g.setColour (colour);
    g.fillPath (path);
}

// The result is in the component's own coordinates and can be compared with a mouse position
// directly. A letter of 8 by 10 pixels grown by 10 gives a target of 28 by 30.
juce::Rectangle<float> grownBounds (const juce::Path& path, float amount)
{
    const auto bounds = path.getBounds().expanded (amount);
    return bounds.withSize (juce::jmax (0.0f, bounds.getWidth()), juce::jmax (0.0f, bounds.getHeight()));
}
} // namespace

// Flips the state the mixer reports, not a copy held by a component, so a pad and a strip showing
// the same loop agree on what the next click does. Without a mixer, or with an index below zero or
// equal to the loop count, nothing happens.
void toggleLoopMute (VelorinEngine& engine, int loopIndex)
{
    if (auto* mixer = engine.getLoopMixer(); mixer != nullptr && juce::isPositiveAndBelow (loopIndex, engine.getLoops().size()))
        mixer->setLoopMuted (loopIndex, ! mixer->isLoopMuted (loopIndex));
}

void toggleLoopSolo (VelorinEngine& engine, int loopIndex)
{
    if (auto* mixer = engine.getLoopMixer(); mixer != nullptr && juce::isPositiveAndBelow (loopIndex, engine.getLoops().size()))
        mixer->setLoopSoloed (loopIndex, ! mixer->isLoopSoloed (loopIndex));
}

//==============================================================================
KeyComponent::KeyComponent (int index, bool isWhite, VelorinPlayerInstanceBase& playerToUse, LoopsViewComponent& view)
    : BaseLoopComponent (index, playerToUse, view), white (isWhite)
{
    // JUCE does not draw what lies behind an opaque component, so paint() has to cover the whole
    // area; its fillAll() must stay ahead of the early returns.
    setOpaque (true);
}

// The first matching state wins, so the edit loop stays orange even while it plays. The two kinds
// of key change in opposite directions: a loaded white key goes from 0xff414444 to the lighter
// 0xff96948c when played, a loaded black one from 0xffadaba2 to the darker 0xff1c1c1c.
juce::Colour KeyComponent::getFillColour() const
{
    if (isEditLoop())
        return juce::Colour (VelorinColours::orange);

    if (isTriggered() || isPlaying())
        return juce::Colour (white ? 0xff96948c : 0xff1c1c1c);

    if (hasSample())
        return juce::Colour (white ? 0xff414444 : 0xffadaba2);

    return juce::Colour (white ? 0xff2a2b2d : 0xff363739);
}

void KeyComponent::paint (juce::Graphics& g)
{
    g.fillAll (getFillColour());

    if (loopIndex % 12 != 0 || g.getClipBounds().isEmpty())
        return;

    // The name becomes a path at the font's default size and is measured before scaling, so its
    // final height follows the visible glyphs and not the font's line height.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (getBoldTypeface()), getKeyName (loopIndex), 0.0f, 0.0f);
    juce::Path name;
    glyphs.createPath (name);
    auto bounds = name.getBounds();

    // Guards the division below: without an outline there is no height to scale by.
    if (name.isEmpty() || bounds.getHeight() <= 0.0f)
        return;

    // On a key 170 pixels high the glyphs become 25 high and, with the gap of 7, end at y 163.
    const float scale = keyNameHeight * (float) getHeight() / bounds.getHeight();
    name.applyTransform (juce::AffineTransform::scale (scale));
    // Measured again because the translation needs the scaled size. The left edge is subtracted
    // since a glyph outline need not start at x 0.
    bounds = name.getBounds();
    name.applyTransform (juce::AffineTransform::translation (((float) getWidth() - bounds.getWidth()) * 0.5f - bounds.getX(),
                                                             (float) getHeight() - keyNameBottomGap - bounds.getBottom()));
    g.setColour (juce::Colour (VelorinColours::black));
    g.fillPath (name);
}

//==============================================================================
PadComponent::PadComponent (int index, VelorinPlayerInstanceBase& playerToUse, LoopsViewComponent& view)
    : BaseLoopComponent (index, playerToUse, view), engine (playerToUse.getEngine()), library (playerToUse.getLibraryDatabase())
{
    if (library != nullptr)
        library->addChangeListener (this);

    setTooltip ({});
    setOpaque (false);

    if (auto* own = getLoop())
    {
        // Each parameter found is kept in a member, so the destructor can take the listener off
        // exactly those it was put on.
        if ((reverseSnapTimes = own->getControllable()->getParameter ("reverse.snapTimes")) != nullptr)
            reverseSnapTimes->addListener (this, false);

        // Kept for updateImage() to read; no listener is added here, so the destructor has none to
        // remove.
        reverseSlices = own->getControllable()->getParameter ("reverse.slices");

        // The sample's library address may land after the sample itself: the name follows it.
        if ((sampleFileName = own->getSampleFileNameParameter()) != nullptr)
            sampleFileName->addListener (this, false);
    }

    if (auto* mainComponent = playerToUse.getMainComponent())
        cursor = mainComponent->createLoopCursor (index);

    if (cursor != nullptr)
    {
        // The cursor covers the circle as a child component and would otherwise take the clicks
        // that mouseDown() and mouseUp() expect there.
        cursor->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*cursor);
    }
}

PadComponent::~PadComponent()
{
    if (reverseSnapTimes != nullptr)
        reverseSnapTimes->removeListener (this, false);

    if (sampleFileName != nullptr)
        sampleFileName->removeListener (this, false);

    if (library != nullptr)
        library->removeChangeListener (this);
}

// The callback does not tell what changed, so the name is looked up again, and the costly rebuild,
// waveform included, runs just when the result differs.
void PadComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto before = nameText;
    updateNameText();

    if (nameText != before)
    {
        updateImage();
        loopsView.repaintSlot (*this);
    }
}

int PadComponent::getSquareSide() const noexcept
{
    return juce::jmin (getWidth(), getHeight());
}

// For a side of 100 the circle starts at 12.93 and is 74.14 wide. It depends on the square and not
// on the pad's full height, so the band of a tall pad does not move it.
juce::Rectangle<float> PadComponent::getCircleBounds() const noexcept
{
    const auto side = (float) getSquareSide();
    const float inset = insetProportion * side, inner = (1.0f - 2.0f * insetProportion) * side;
    return { inset, inset, inner, inner };
}

bool PadComponent::updateVarCache()
{
    // A missing property reads as false, so a fresh cache matches a slot with nothing set and
    // causes no rebuild by itself.
    const auto setIfDifferent = [this] (const juce::Identifier& name, bool value) {
        if ((bool) varCache.getProperty (name, false) == value)
            return false;

        varCache.setProperty (name, value, nullptr);
        return true;
    };

    const auto sample = currentSampleOf (getLoop());

    if (setIfDifferent ("validSample", sample != nullptr))
        return true;

    // The pool's key names the prepared sample: the same file at another tempo or pitch is
    // another picture.
    if (sample != nullptr && varCache.getProperty ("sampleID").toString() != sample->getKey())
    {
        varCache.setProperty ("sampleID", sample->getKey(), nullptr);
        return true;
    }

    // The chain stops at the first difference; properties after it keep their old values until a
    // later call compares them.
    return setIfDifferent ("isEdited", isEditLoop()) || setIfDifferent ("isPlayable", hasSample())
           || setIfDifferent ("isSelected", isSelected()) || setIfDifferent ("isReversed", isGlobalReverse());
}

// Cleared first, so no early way out leaves the previous sample's name. An address the library
// does not know, or an item that is not a SoundbankSample, also ends with an empty name.
void PadComponent::updateNameText()
{
    nameText = {};

    auto* own = getLoop();

    if (own == nullptr || library == nullptr)
        return;

    if (auto item = library->findItemForUrl (own->getSampleFileName()))
        if (auto* sample = dynamic_cast<SoundbankSample*> (item.get()))
            nameText = sample->getInstrumentShortName();
}

// Uses nameText as it stands, so updateNameText() has to run first when the sample or the library
// changed. The letters are laid out before the name, which has to fit between them.
void PadComponent::updateImage()
{
    const int side = getSquareSide();

    if (side <= 0)
        return;

    const auto circle = getCircleBounds();
    const float inset = circle.getX(), inner = circle.getWidth();

    // Without a prepared sample the previous image is kept; paint() draws it only while
    // hasSample() holds.
    if (const auto sample = currentSampleOf (getLoop()))
    {
        image = juce::Image (juce::Image::ARGB, (int) inner, (int) inner, true);

        const SampleWaveformOverview points (*sample);
        const auto overview = points.get();
        // The inset plus half the inner width is half the side, so the radius is 0.375 of the
        // side: 37.5 for a side of 100, in an image 74 pixels wide.
        const float centre = inner * 0.5f, radius = 0.75f * (inset + inner * 0.5f);
        juce::Path waveform;

        for (const bool upper : { false, true })
            drawLoopSegments (upper, waveform, centre, centre, radius, overview, reverseSnapTimes.get(), reverseSlices.get(),
                              isGlobalReverse());

        juce::Graphics g (image);
        // The colour is baked into the image, which is why "isEdited" is among the cached
        // properties that force a rebuild.
        g.setColour (juce::Colour (isEditLoop() ? VelorinColours::orange : VelorinColours::sand));
        g.fillPath (waveform);
        ++imageBuildCount;
    }

    const juce::Rectangle<float> square (0.0f, 0.0f, (float) side, (float) side);
    keyNamePath = createSlotTextPath (getKeyName (loopIndex), juce::Justification::topLeft, square, padTextInset, padTextHeight, &keyNameText);
    soloPath = createSlotTextPath ("S", juce::Justification::bottomLeft, square, padTextInset, padTextHeight, &soloText);
    mutePath = createSlotTextPath ("M", juce::Justification::bottomRight, square, padTextInset, padTextHeight, &muteText);

    // A pad taller than wide stands its letters at the foot of the tile with the instrument name
    // between them, so the band below the square is the pad's label line, not an empty strip.
    const float band = getHeight() - side >= 1 ? (float) (getHeight() - side) : 0.0f;
    // On a pad 100 wide and 130 high the band is 30: "S" and "M" move down by 30 while the key
    // name stays in the top corner. The recorded text areas have to move with the paths.
    const auto lowered = juce::AffineTransform::translation (0.0f, band);
    soloPath.applyTransform (lowered);
    mutePath.applyTransform (lowered);
    soloText.area = soloText.area.transformedBy (lowered);
    muteText.area = muteText.area.transformedBy (lowered);

    // An empty slot has no position to show: its hand would only stand at 12 o'clock.
    if (cursor != nullptr)
    {
        cursor->setBounds (circle.toNearestInt());
        cursor->setVisible (hasSample());
    }

    // Reset before the test, since a pad that lost its name or its band must not go on drawing the
    // old one.
    namePath.clear();
    nameDrawn = {};

    if (nameText.isNotEmpty() && band > 0.0f)
    {
        const auto solo = soloPath.getBounds(), mute = mutePath.getBounds();
        const float gap = padTextInset * (float) side, left = solo.getRight() + gap;
        const float nameHeight = legibleHeight (padNameHeight * (float) side);
        // Centred on the "S", but never starting above the square's lower edge, so the name stays
        // out of the picture. What would then stick out below the pad is cut from the height.
        const float top = juce::jmax ((float) side, solo.getCentreY() - nameHeight * 0.5f);
        const float height = juce::jmin (nameHeight, (float) getHeight() - top);
        // A name longer than the room ends in an ellipsis; the pad's tooltip over it shows it whole.
        nameDrawn = { nameText, getMediumFont2 (nameHeight), { left, top, mute.getX() - gap - left, height }, juce::Justification::centred, 1 };
        nameDrawn.shortenedByDesign = nameDrawn.font.getStringWidthFloat (nameText) > nameDrawn.area.getWidth();
        namePath = createTextPath (nameDrawn.font, nameText, nameDrawn.area, juce::Justification::centred, 1, 1.0f);
    }
}

// The file name is tested apart from the cache, because its change can alter the name while all
// cached properties stay equal. The base class hears of the change in either case, after picture
// and name are up to date.
void PadComponent::loopParameterChanged (ParameterPtr parameter)
{
    if (updateVarCache() || (parameter != nullptr && parameter == sampleFileName))
    {
        updateNameText();
        updateImage();
    }

    BaseLoopComponent::loopParameterChanged (parameter);
}

void PadComponent::resized()
{
    updateImage();
}

// Runs on hiding as well as on showing. The view hides and shows its slots when it lays them out,
// so a layout of the pads renews their pictures too.
void PadComponent::visibilityChanged()
{
    updateImage();
}

void PadComponent::paint (juce::Graphics& g)
{
    const int side = getSquareSide();
    const auto clip = g.getClipBounds();

    // The tile takes the whole pad, the name band below the square included, so a row of pads
    // fills its view however tall it is.
    g.setColour (juce::Colour (VelorinColours::graphite));
    g.fillRect (getLocalBounds().getIntersection (clip));

    if (side > 0)
    {
        // The cross is drawn before the disc, which covers its middle and leaves the ends visible.
        g.setColour (juce::Colour (VelorinColours::charcoal));
        g.fillRect ((int) (side * 0.5f), 0, 1, side);
        g.fillRect (0, (int) (side * 0.5f), side, 1);
    }

    const auto circle = getCircleBounds();
    g.setColour (juce::Colour (VelorinColours::charcoal));
    g.fillEllipse (circle);
    g.setColour (juce::Colour (isSelected() || isDropHighlighted() ? 0xffffffff : unselectedRingColour));
    g.drawEllipse (circle, 2.0f);

    g.setColour (juce::Colour (VelorinColours::sand));

    if (hasSample() && image.isValid() && ! clip.isEmpty())
        g.drawImageAt (image, (int) circle.getX(), (int) circle.getY());

    for (const auto* drawn : { &keyNameText, &soloText, &muteText, &nameDrawn })
        recordDrawnText (g, *drawn);

    fillIfVisible (g, keyNamePath, juce::Colour (inactiveLetterColour));
    fillIfVisible (g, soloPath, juce::Colour (isSoloed() ? soloColour : inactiveLetterColour));
    fillIfVisible (g, mutePath, juce::Colour (isMuted() ? muteColour : inactiveLetterColour));
    fillIfVisible (g, namePath, juce::Colour (VelorinColours::sand));
}

// Works on whole pixels: for a side of 100 the circle rounds to 74 wide at 13, so the centre is 50
// and the radius 37. A point exactly 37 away is outside.
bool PadComponent::isOverCircle (juce::Point<float> position) const
{
    const auto circle = getCircleBounds();
    const auto centre = circle.toNearestInt().toFloat().getCentre();
    const float distance = std::hypot (position.x - centre.x, position.y - centre.y);
    return distance < (float) (circle.toNearestInt().getWidth() / 2);
}

// A press outside the circle is ignored unless Shift or Ctrl is held, which leaves the letters to
// mouseUp(). The loop is selected here only if handleTriggerClick() returns true and the slot has
// content.
void PadComponent::mouseDown (const juce::MouseEvent& event)
{
    if (isOverCircle (event.position) || event.mods.isShiftDown() || event.mods.isCtrlDown())
        if (handleTriggerClick (event) && engine.loopHasContent (loopIndex))
            loopsView.selectLoop (loopIndex);
}

void PadComponent::mouseUp (const juce::MouseEvent& event)
{
    // Must stay the same test as in mouseDown(), so that a press and a release at one spot take
    // the same path.
    if (isOverCircle (event.position) || event.mods.isShiftDown() || event.mods.isCtrlDown())
    {
        BaseLoopComponent::mouseUp (event);
        return;
    }

    if (grownBounds (mutePath, padLetterReach).contains (event.position))
        toggleLoopMute (engine, loopIndex);

    if (grownBounds (soloPath, padLetterReach).contains (event.position))
        toggleLoopSolo (engine, loopIndex);

    repaint();
}

// The letters are tested before the name, since their grown areas can cover its ends: with a side
// of 100 the name's room starts 6.9 pixels beside "S", within the reach of 10.
void PadComponent::mouseMove (const juce::MouseEvent& event)
{
    if (grownBounds (mutePath, padLetterReach).contains (event.position))
        setTooltip ("Mute pad / key");
    else if (grownBounds (soloPath, padLetterReach).contains (event.position))
        setTooltip ("Solo pad / key");
    else if (nameDrawn.shortenedByDesign && nameDrawn.area.contains (event.position))
        setTooltip (nameText);
    else
        setTooltip ({});
}

//==============================================================================
SoloMuteComponent::SoloMuteComponent (int index, VelorinPlayerInstanceBase& playerToUse)
    : loopIndex (index), engine (playerToUse.getEngine())
{
    setOpaque (false);

    if (auto* loop = engine.getLoops()[index].get())
    {
        // Listening serves the repaint, while attaching lets paint() read the current state; both
        // are needed.
        for (auto [name, value] : { std::pair { "soloed", &soloed }, std::pair { "muted", &muted } })
            if (auto* parameter = loop->getControllable()->getParameter (name))
            {
                parameter->addListener (this, false);
                listenedTo.add (parameter);
                value->attachTo (parameter->getValue());
            }
    }
}

SoloMuteComponent::~SoloMuteComponent()
{
    for (auto& parameter : listenedTo)
        parameter->removeListener (this, false);
}

juce::Rectangle<float> SoloMuteComponent::getSoloHitArea() const
{
    return grownBounds (soloPath, letterReach);
}

juce::Rectangle<float> SoloMuteComponent::getMuteHitArea() const
{
    return grownBounds (mutePath, letterReach);
}

// Each letter gets half the strip and a text height of half of that, so a strip 40 high has
// letters of 10. The hit areas derive from these paths and change with them.
void SoloMuteComponent::resized()
{
    const float w = (float) getWidth(), half = (float) getHeight() * 0.5f;
    soloPath = BaseLoopComponent::createSlotTextPath ("S", juce::Justification::centred, { 0.0f, 0.0f, w, half }, 0.0f, 0.5f, &soloText);
    mutePath = BaseLoopComponent::createSlotTextPath ("M", juce::Justification::centred, { 0.0f, half, w, half }, 0.0f, 0.5f, &muteText);
}

void SoloMuteComponent::paint (juce::Graphics& g)
{
    // Letters that are off read dimmed, as on the pads, so the strip above the keys shows where
    // solo and mute are.
    recordDrawnText (g, soloText);
    recordDrawnText (g, muteText);
    g.setColour (juce::Colour (soloed.get() ? soloColour : offStripLetterColour));
    g.fillPath (soloPath);
    g.setColour (juce::Colour (muted.get() ? muteColour : offStripLetterColour));
    g.fillPath (mutePath);
}

void SoloMuteComponent::mouseUp (const juce::MouseEvent& event)
{
    if (getMuteHitArea().contains (event.position))
        toggleLoopMute (engine, loopIndex);

    if (getSoloHitArea().contains (event.position))
        toggleLoopSolo (engine, loopIndex);
}

// The attached values already follow the parameters, so a repaint is enough whichever of the two
// changed.
void SoloMuteComponent::parameterChanged (ParameterPtr)
{
    repaint();
}
