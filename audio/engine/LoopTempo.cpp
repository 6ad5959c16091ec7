/*
 * Converts between a tempo factor and its text under the current output tempo, and reads a tempo
 * from fixed positions in a file name.
 */
#include "audio/engine/LoopTempo.h"

namespace
{
constexpr int tempoDigits = 3;
constexpr int tempoIndex = 5, tempoIndexAfterPrefix = 7;
} // namespace

RelativeBpmConverter::RelativeBpmConverter (kvoxControllableAPI::Parameter* outputTempoParameter)
{
    if (outputTempoParameter != nullptr)
        outputTempo.attachTo (outputTempoParameter->getValue());
}

int RelativeBpmConverter::doubleToString (const double& in, juce::String& out)
{
    out = juce::String (in * outputTempo.get(), 2);

    // Only whole tempos are shortened: "120.00" becomes "120", while "120.50" keeps both decimals.
    if (out.endsWith (".00"))
        out = out.dropLastCharacters (3);

    return 0;
}

int RelativeBpmConverter::stringToDouble (const juce::String& in, double& out)
{
    const double tempo = in.replaceCharacter (',', '.').getDoubleValue();
    const double output = outputTempo.get();
    // Text without a leading number parses as 0 and so takes the 1.0 fallback; "90,5" under an
    // output tempo of 181 gives 0.5.
    out = tempo > 0.0 && output > 0.0 ? tempo / output : 1.0;
    return 0;
}

double parseTempoFromFileName (const juce::String& fileName)
{
    juce::String name = fileName;

    if (name.containsChar ('/'))
        name = name.fromLastOccurrenceOf ("/", false, false);
    else if (name.containsChar ('\\'))
        name = name.fromLastOccurrenceOf ("\\", false, false);

    // "Abcd_120.wav" is read from index 5 and "L_Abcd_120.wav" from index 7, both giving 120.
    const int start = name.length() > 1 && name[1] == '_' ? tempoIndexAfterPrefix : tempoIndex;
    return name.substring (start, start + tempoDigits).getDoubleValue();
}
