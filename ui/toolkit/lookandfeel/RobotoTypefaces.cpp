#include "ui/toolkit/lookandfeel/RobotoTypefaces.h"

#include <VelorinAssetData.h>

namespace quelmar
{
juce::Typeface::Ptr createRobotoTypeface (RobotoWeight weight)
{
    const auto make = [] (const char* data, int size) { return juce::Typeface::createSystemTypefaceFor (data, (size_t) size); };

    switch (weight)
    {
        case RobotoWeight::thin:    return make (VelorinAssetData::RobotoThin_ttf, VelorinAssetData::RobotoThin_ttfSize);
        case RobotoWeight::light:   return make (VelorinAssetData::RobotoLight_ttf, VelorinAssetData::RobotoLight_ttfSize);
        case RobotoWeight::regular: return make (VelorinAssetData::RobotoRegular_ttf, VelorinAssetData::RobotoRegular_ttfSize);
        case RobotoWeight::medium:  return make (VelorinAssetData::RobotoMedium_ttf, VelorinAssetData::RobotoMedium_ttfSize);
        case RobotoWeight::bold:    return make (VelorinAssetData::RobotoBold_ttf, VelorinAssetData::RobotoBold_ttfSize);
    }

    return {};
}
} // namespace quelmar
