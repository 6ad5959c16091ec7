/*
 * Checks font bytes with FreeType, turns them into typefaces and builds fonts of a wanted height
 * on them. The font functions call the typeface getters, which hand one of three shared slots and
 * its bytes to the loader; the loader returns a filled slot at once and fills an empty one only
 * after the checks have passed. Emptying the slots makes the next getter load again, while the
 * legible height is worked out once and kept.
 */
#include "ui/assets/VelorinFonts.h"

#include <VelorinAssetData.h>

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
struct Slots
{
    juce::Typeface::Ptr bold, medium, regular;
};

Slots& slots()
{
    // A function-local static is built on the first call, so it is ready even for a caller that
    // runs during the static initialisation of another source file.
    static Slots shared;
    return shared;
}
/** True when FreeType makes a face with a name and a character map from the bytes. The framework's
    own loader dereferences the missing face of bytes that are no font, so it only sees fonts. */
bool isUsableFont (const void* data, size_t numBytes)
{
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    // The order of the conditions matters: the face's fields are read only after FreeType has
    // reported success, as the pointer may still be null otherwise.
    const bool usable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) numBytes, 0, &face) == 0
                        && face->num_charmaps > 0 && face->family_name != nullptr;

    // The face belongs to the library, so it goes first; closing the library frees its faces and
    // would leave this pointer dangling.
    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return usable;
}
} // namespace

juce::Font velorin::assets::fontOnTypeface (const juce::Typeface::Ptr& typeface, float height)
{
    // A null typeface must never reach a font: the framework would dereference it.
    if (typeface == nullptr)
        return juce::Font (height);

    // A font made from a typeface alone gets a default height, so the wanted one is set
    // afterwards.
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}

juce::Typeface::Ptr velorin::assets::loadTypefaceSlot (juce::Typeface::Ptr& slot, const void* data, size_t numBytes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (slot != nullptr)
        return slot;

    if (data == nullptr || numBytes == 0 || ! isUsableFont (data, numBytes))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    slot = typeface;
    return slot;
}

juce::Typeface::Ptr getBoldTypeface()
{
    return velorin::assets::loadTypefaceSlot (slots().bold, VelorinAssetData::RobotoMono_700Bold_ttf,
                                              (size_t) VelorinAssetData::RobotoMono_700Bold_ttfSize);
}

juce::Typeface::Ptr getMediumTypeface()
{
    return velorin::assets::loadTypefaceSlot (slots().medium, VelorinAssetData::RobotoMono_400Regular_ttf,
                                              (size_t) VelorinAssetData::RobotoMono_400Regular_ttfSize);
}

juce::Typeface::Ptr getRegularTypeface()
{
    return velorin::assets::loadTypefaceSlot (slots().regular, VelorinAssetData::RobotoMono_400Regular_ttf,
                                              (size_t) VelorinAssetData::RobotoMono_400Regular_ttfSize);
}

juce::Font getBoldFont (float height)
{
    return velorin::assets::fontOnTypeface (getBoldTypeface(), height);
}

juce::Font getMediumFont2 (float height)
{
    return velorin::assets::fontOnTypeface (getMediumTypeface(), height);
}

juce::Font getRegularFont2 (float height)
{
    return velorin::assets::fontOnTypeface (getRegularTypeface(), height);
}

juce::Font getRegularFont (float height)
{
    return getRegularFont2 (height);
}

juce::Font getMediumFont (float height)
{
    return getMediumFont2 (height);
}

float legibleFontHeight()
{
    static const float height = legibleHeightOfFont (getMediumFont2 (100.0f));
    return height;
}

void releaseSharedTypefaces()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& shared = slots();
    shared.bold = nullptr;
    shared.medium = nullptr;
    shared.regular = nullptr;
}
