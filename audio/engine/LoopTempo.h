#pragma once

#include "params/DefaultValueConverter.h"
#include "params/ShortcutValues.h"

/**
    The text of a loop's relative tempo: the factor is shown as the tempo it gives under the
    output tempo ("120", "120.48"), and a typed tempo ("140", "90,5") becomes the factor again.
    Anything that is not a positive tempo (or an output tempo of 0) reads as 1.0.
*/
class RelativeBpmConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    /** Follows the current value of the output tempo parameter. */
    explicit RelativeBpmConverter (kvoxControllableAPI::Parameter* outputTempo);

    int doubleToString (const double& in, juce::String& out) override;
    int stringToDouble (const juce::String& in, double& out) override;

private:
    kvoxControllableLib::FloatShortcutValue outputTempo;
};

/**
    The tempo a library sample's file name carries: three characters from index 5 of the name (from
    index 7 when its second character is "_"), read as a leading number; 0 when there is none. The
    name is the part after the last "/" (else after the last "\").
*/
double parseTempoFromFileName (const juce::String& fileName);
