#pragma once

#include "settings/LegibleText.h"

#include <juce_graphics/juce_graphics.h>

/**
    The player's text faces: Roboto Mono Bold and Regular, embedded in the program, made into
    typefaces once and kept in three process-wide slots (bold; medium and regular, which are two
    objects made from the Regular face). Fonts are built on exactly the slot's typeface.

    Message thread only (asserted); the slots take no lock. A typeface and a font keep working after
    the slots are emptied: each holds its own reference.
*/

/** The bold slot's typeface, made on first use; null when the face could not be made. */
juce::Typeface::Ptr getBoldTypeface();

/** The medium slot's typeface (the Regular face), made on first use; null on failure. */
juce::Typeface::Ptr getMediumTypeface();

/** The regular slot's typeface, made on first use; null on failure. */
juce::Typeface::Ptr getRegularTypeface();

/** A font on the bold typeface with the height; the framework's default font when there is none. */
juce::Font getBoldFont (float height);

/** A font on the medium typeface with the height; the framework's default font when there is none. */
juce::Font getMediumFont2 (float height);

/** A font on the regular typeface with the height; the framework's default font when there is none. */
juce::Font getRegularFont2 (float height);

/** The same as getRegularFont2. */
juce::Font getRegularFont (float height);

/** The same as getMediumFont2. */
juce::Font getMediumFont (float height);

/** The font height at which the medium typeface's capitals are legibleCapHeight high. */
float legibleFontHeight();

/** The height, at least legibleFontHeight(). */
inline float legibleHeight (float height) { return height > legibleFontHeight() ? height : legibleFontHeight(); }

/** Empties the three slots; the next accessor makes new typefaces from the same bytes. */
void releaseSharedTypefaces();

namespace velorin::assets
{
/** Fills an empty slot with a typeface made from the bytes and returns it. Bytes that are no font
    (checked before the framework sees them) or a face the framework makes without a name leave the
    slot empty and give null, so that the next call tries again. */
juce::Typeface::Ptr loadTypefaceSlot (juce::Typeface::Ptr& slot, const void* data, size_t numBytes);

/** A font on exactly that typeface with the height; the framework's default font at that height
    when the typeface is null. */
juce::Font fontOnTypeface (const juce::Typeface::Ptr& typeface, float height);
} // namespace velorin::assets
