#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One page of the gallery: a name (the PNG's file name) and a painter making its picture. A
    screen page paints at any scale (1 and 2 are written); a toolkit page paints at 1 only. */
struct GalleryPage
{
    juce::String name;
    std::function<juce::Image (float scale)> paint;
    bool scalable = false;
    /** The shared scene the page is cut from (sharedScene), empty for none. */
    juce::String scene {};
};

/** Every page, in the order the page files registered them. */
std::vector<GalleryPage>& galleryPages();

/** Registers a page from a page file: `static GalleryPageRegistration page { "name", paintFunction };` */
struct GalleryPageRegistration
{
    /** A page painted at its own size only. */
    GalleryPageRegistration (const juce::String& name, std::function<juce::Image()> paint)
    {
        galleryPages().push_back ({ name, [paint] (float) { return paint(); }, false });
    }

    /** A screen page, painted at the scale it is given. */
    GalleryPageRegistration (const juce::String& name, std::function<juce::Image (float scale)> paint)
    {
        galleryPages().push_back ({ name, std::move (paint), true });
    }

    /** A screen page cut from the shared scene of the setup, painted at the scale it is given. */
    GalleryPageRegistration (const juce::String& name, const juce::String& setup, std::function<juce::Image (float scale)> paint)
    {
        galleryPages().push_back ({ name, std::move (paint), true, setup });
    }
};

/** Points HOME at the gallery's own folder in the temporary folder, so that the engine's
    preferences stay out of the user's own. */
void useGalleryHome();

/** A caption in the screens' light beige, fitted into the area. */
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight = 13.0f,
                  juce::Justification justification = juce::Justification::centredLeft, int maximumLines = 1);

/** Paints the component with its children with its top left at the point. */
void paintComponentAt (juce::Graphics& g, juce::Component& component, juce::Point<int> at);

/** The component with its children as a picture at the scale, over the background colour
    (transparent when none is given). */
juce::Image paintComponentImage (juce::Component& component, float scale, juce::Colour background = {});

/** A 44.1 kHz stereo sine of the frequency under a swell (floor + depth × |sin|, rising and
    falling twice over the length), written to the named file in the temporary folder. */
juce::File writeSwellingSine (const juce::String& fileName, int frames, float frequency, float floor, float depth);
