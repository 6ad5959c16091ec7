#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One page of the gallery: a name (the PNG's file name) and a painter making its picture. */
struct GalleryPage
{
    juce::String name;
    std::function<juce::Image()> paint;
};

/** Every page, in the order the page files registered them. */
std::vector<GalleryPage>& galleryPages();

/** Registers a page from a page file: `static GalleryPageRegistration page { "name", paintFunction };` */
struct GalleryPageRegistration
{
    GalleryPageRegistration (const juce::String& name, std::function<juce::Image()> paint)
    {
        galleryPages().push_back ({ name, std::move (paint) });
    }
};
