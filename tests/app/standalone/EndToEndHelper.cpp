// The end-to-end script's helper, run in the script's temporary HOME:
//   bank <archive> <bpm>         writes a sound bank whose one loop clicks on every beat at that
//                                tempo (the tempo is in the sample's name)
//   userbank <bpm> <name>        stores a user bank in the library: the bank's loop on C1, the
//                                master tempo at bpm
//   points <width> <height>      builds the player's main component at that size over the same
//                                library and preferences and prints where the user finds things,
//                                in window coordinates: "userbanks X Y", "userbank X Y", "C1 X Y",
//                                "menu X Y" (the "Velorin" menu)
//   banks                        prints how many sound banks the library lists
//   screen <png>                 saves the X screen (what the user saw at a step)
//   clicks <wav> <bpm> [xruns]   checks a recording: not silent, no sample of any channel above
//                                full scale, clicks (each at its loudest sample) spaced by the
//                                tempo within 1 ms; prints the peak, the onsets and the clicks
//                                found. xruns: the seconds into the recording of the server's
//                                xruns (jack-capture's xrun_times, "-" for none); a gap off the
//                                beat with an xrun between its clicks is the machine's, reported
//                                but not failed (the script judges the xruns themselves)
// Exit code 0 when done (or the recording passes), 1 otherwise, 2 on a usage error.

#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/main/BaseLoopComponent.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "tests/common/TestSupport.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/SoundbankArchiveWriter.h"
#include "library/model/Userbank.h"
#include "params/ParameterTypes.h"
#include "tests/gui/MouseEvents.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <iostream>

namespace
{
constexpr const char* bankTitle = "Click Bank";
constexpr double bankRate = 44100.0;
constexpr int beatsInLoop = 8;

juce::String sampleName (int bpm) { return "01drm" + juce::String (bpm) + "_Click_1.wav"; }
juce::String sampleUrl (int bpm) { return juce::String ("velorin:") + bankTitle + "/Loops/Clicks/" + sampleName (bpm); }

/** A loop of beatsInLoop beats: a 2 ms burst at the start of every beat, silence between. */
int writeBank (const juce::File& archive, int bpm)
{
    const int framesPerBeat = juce::roundToInt (bankRate * 60.0 / bpm);
    juce::AudioBuffer<float> loop (1, framesPerBeat * beatsInLoop);
    loop.clear();
    constexpr int burstFrames = 88;

    for (int beat = 0; beat < beatsInLoop; ++beat)
        for (int i = 0; i < burstFrames; ++i)
            loop.setSample (0, beat * framesPerBeat + i, 0.8f * (1.0f - (float) i / burstFrames) * ((i & 1) != 0 ? -1.0f : 1.0f));

    const auto source = archive.getSiblingFile (archive.getFileNameWithoutExtension() + " source");
    source.deleteRecursively();
    const auto wavFile = source.getChildFile ("Loops/Clicks/" + sampleName (bpm));
    wavFile.getParentDirectory().createDirectory();

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (wavFile.createOutputStream().release(), bankRate, 1, 16, {}, 0));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (loop, 0, loop.getNumSamples()))
            return 1;
    }

    source.getChildFile ("Info.plist")
        .replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
                          + "  <key>title</key><string>" + bankTitle + "</string>\n</dict>\n</plist>\n");

    KTArchive::ArchiveWriteRequest request;
    request.sourceFolder = source;
    request.targetFile = archive;
    const bool written = KTArchive::writeSoundbankArchive (request).wasWritten();
    source.deleteRecursively();
    return written ? 0 : 1;
}

int storeUserbank (int bankBpm, double masterBpm, const juce::String& name)
{
    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    const VelorinEnginePtr engine (new VelorinEngine (&library, true));
    auto* tree = engine->getControllable();
    tree->getParameter ("loop0.fileName")->getValue()->setString (sampleUrl (bankBpm));
    engine->getOutputBpmParameter()->getValue()->setFloat (masterBpm);
    engine->getMasterBpmParameter()->getValue()->setFloat (masterBpm);

    const auto error = library.getUserbankRoot()->createUserbank (name, tree);
    engine->detachDatabase();

    if (error.isNotEmpty())
    {
        std::cerr << "velorin_e2e_helper: " << error << std::endl;
        return 1;
    }

    return 0;
}

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findChild<Type> (*child))
            return found;
    }

    return nullptr;
}

juce::Point<int> centreIn (juce::Component& main, juce::Component& c)
{
    return main.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

int printPoints (int width, int height, const juce::String& userbankName)
{
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();

    int result = 1;
    {
        VelorinPlayerInstance::Ptr player (new VelorinPlayerInstance (true));
        std::unique_ptr<VelorinMainComponent> main (player->getVelorinMainComponent());
        VelorinComponentConnector::Ptr connector (new VelorinComponentConnector (player.get()));
        connector->connectByName (player->engine->getControllable(), main.get());
        connector->connectComponentTree (player->engine->getControllable(), main.get());
        main->setSize (width, height);
        player->libraryDatabase->reloadSoundbanks();

        auto* screen = main->getBrowserScreen();
        auto* loops = main->getLoopsView();

        if (screen != nullptr && loops != nullptr)
        {
            auto& columns = screen->getListArea().getContainer();
            const auto rowHolder = [&] (int column, const juce::String& name) -> juce::Component* {
                auto* model = columns.getModel (column);
                auto* list = columns.getListBox (column);

                for (int row = 0; model != nullptr && row < model->getNumRows(); ++row)
                    if (model->getItem (row)->getName() == name)
                        if (auto* c = list->getComponentForRowNumber (row))
                            return c->getParentComponent();

                return nullptr;
            };

            velorin::test::pumpMessagesUntil ([&] { return columns.getNumColumns() > 0 && rowHolder (0, UserbankFolder::topFolderName) != nullptr; }, 20000);

            if (auto* top = rowHolder (0, UserbankFolder::topFolderName))
            {
                const auto at = centreIn (*main, *top);
                std::cout << "userbanks " << at.x << " " << at.y << std::endl;
                const auto local = top->getLocalBounds().getCentre().toFloat();
                const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
                top->mouseDown (velorin::test::mouseAt (*top, local, mods));
                top->mouseUp (velorin::test::mouseAt (*top, local, mods));
                velorin::test::pumpMessagesUntil ([&] { return columns.getNumColumns() > 1 && rowHolder (1, userbankName) != nullptr; }, 20000);

                if (auto* bank = rowHolder (1, userbankName))
                {
                    const auto bankAt = centreIn (*main, *bank);
                    std::cout << "userbank " << bankAt.x << " " << bankAt.y << std::endl;

                    if (auto* c1 = loops->getSlot (0))
                    {
                        const auto keyAt = centreIn (*main, *c1);
                        std::cout << "C1 " << keyAt.x << " " << keyAt.y << std::endl;

                        if (auto* menu = findChild<MenuAreaComponent> (*main))
                        {
                            const auto menuAt = centreIn (*main, *menu);
                            std::cout << "menu " << menuAt.x << " " << menuAt.y << std::endl;
                            result = 0;
                        }
                    }
                }
            }
        }

        connector->disconnectAll();
        main = nullptr;
        connector = nullptr;
        player = nullptr;
    }

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();

    if (result != 0)
        std::cerr << "velorin_e2e_helper: the user bank or the C1 key is not on screen" << std::endl;

    return result;
}

int checkClicks (const juce::File& wavFile, double bpm, const juce::String& xrunTimes)
{
    juce::Array<double> xruns;
    for (const auto& t : juce::StringArray::fromTokens (xrunTimes, ",", {}))
        if (t.containsAnyOf ("0123456789"))
            xruns.add (t.getDoubleValue());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavFile.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cerr << "velorin_e2e_helper: cannot read " << wavFile.getFullPathName() << std::endl;
        return 1;
    }

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    const double rate = reader->sampleRate;

    // A click's onset: the first sample above the threshold after at least a third of a beat
    // below it. The stretch spreads a little of each click's energy a few milliseconds to either
    // side of it (26 dB down and less), so the onset can lie ahead of the click itself: where the
    // click lies is its loudest sample within a third of a beat from its onset.
    constexpr float threshold = 0.05f;
    const int quiet = juce::roundToInt (rate * 60.0 / bpm / 3.0);
    juce::Array<int> onsets, peaks;
    int lastLoud = -quiet;
    float peak = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float v = std::abs (buffer.getSample (0, i));
        peak = std::max (peak, v);

        if (v >= threshold)
        {
            if (i - lastLoud >= quiet)
                onsets.add (i);

            lastLoud = i;
        }
    }

    for (auto onset : onsets)
    {
        const int end = std::min (buffer.getNumSamples(), onset + quiet);
        int loudest = onset;

        for (int i = onset; i < end; ++i)
            if (std::abs (buffer.getSample (0, i)) > std::abs (buffer.getSample (0, loudest)))
                loudest = i;

        peaks.add (loudest);
    }

    // A click the recording starts in may have passed its peak already.
    if (! onsets.isEmpty() && onsets.getFirst() < juce::roundToInt (rate * 0.01))
    {
        onsets.remove (0);
        peaks.remove (0);
    }

    // A click cut off by the end of the recording may not have reached its peak yet.
    if (! peaks.isEmpty() && buffer.getNumSamples() - onsets.getLast() < quiet)
    {
        onsets.removeLast();
        peaks.removeLast();
    }

    // Full scale over every channel: a sample beyond it clips in any output.
    float loudest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        loudest = std::max (loudest, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    const bool aboveFullScale = loudest > 1.0f;
    std::cout << "full scale: the capture's loudest sample over " << buffer.getNumChannels() << " channels is "
              << juce::String (loudest, 4) << " (" << juce::String (juce::Decibels::gainToDecibels (loudest, -200.0f), 2)
              << " dBFS): " << (aboveFullScale ? "ABOVE full scale" : "none above full scale") << std::endl;

    if (aboveFullScale)
        std::cerr << "velorin_e2e_helper: a sample of the capture lies above full scale (" << loudest << ")" << std::endl;

    std::cout << "peak " << peak << " onsets " << onsets.size();
    for (auto o : onsets)
        std::cout << " " << juce::String (o / rate, 4);
    std::cout << std::endl << "clicks (loudest sample)";
    for (auto p : peaks)
        std::cout << " " << juce::String (p / rate, 4);
    std::cout << std::endl;

    if (peak < threshold || peaks.size() < 3)
    {
        std::cerr << "velorin_e2e_helper: the recording holds no clicks" << std::endl;
        return 1;
    }

    const double beatSeconds = 60.0 / bpm;
    const double toleranceSeconds = 0.001;
    int result = aboveFullScale ? 1 : 0;
    double worstOnset = 0.0, worstClick = 0.0;
    int machineGaps = 0;

    for (int i = 1; i < peaks.size(); ++i)
    {
        const double gap = (peaks[i] - peaks[i - 1]) / rate;
        const double onsetGap = (onsets[i] - onsets[i - 1]) / rate;
        worstClick = std::max (worstClick, std::abs (gap - beatSeconds));
        worstOnset = std::max (worstOnset, std::abs (onsetGap - beatSeconds));

        if (std::abs (gap - beatSeconds) <= toleranceSeconds)
            continue;

        // An xrun's lost cycle may lie a few milliseconds from the moment it was reported.
        constexpr double xrunReach = 0.01;
        const double from = peaks[i - 1] / rate - xrunReach, to = peaks[i] / rate + xrunReach;
        const bool xrunBetween = std::any_of (xruns.begin(), xruns.end(), [from, to] (double t) { return t >= from && t <= to; });

        std::cerr << "velorin_e2e_helper: clicks " << i << " and " << i + 1 << " lie " << gap * 1000.0 << " ms apart, the beat is "
                  << beatSeconds * 1000.0 << " ms" << (xrunBetween ? " (an xrun of the server fell between them: the machine's)" : "")
                  << std::endl;

        if (xrunBetween)
            ++machineGaps;
        else
            result = 1;
    }

    if (machineGaps > 0)
        std::cout << machineGaps << " gap(s) off the beat with an xrun between their clicks, not counted against the player" << std::endl;

    std::cout << "largest deviation from the beat: clicks " << juce::String (worstClick * 1000.0, 2)
              << " ms, onsets (first sample above " << threshold << ") " << juce::String (worstOnset * 1000.0, 2)
              << " ms" << std::endl;
    return result;
}
/** Saves the X screen as a PNG (the script's record of what the user saw at a step). */
int saveScreen (const juce::File& png)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 1;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    XImage* shot = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    int result = 1;

    if (shot != nullptr)
    {
        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (shot, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (shot);
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat format;
        result = out.openedOk() && format.writeImageToStream (image, out) ? 0 : 1;
    }

    XCloseDisplay (display);
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto command = args[0];

    if (command == "bank" && args.size() == 3)
        return writeBank (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), args[2].getIntValue());

    if (command == "screen" && args.size() == 2)
        return saveScreen (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (command == "clicks" && (args.size() == 3 || args.size() == 4))
        return checkClicks (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), args[2].getDoubleValue(), args[3]);

    if ((command == "userbank" && args.size() == 4) || (command == "points" && args.size() == 4)
        || (command == "banks" && args.size() == 1))
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        HeadlessTaskRunner runner;
        const ScopedTaskRunner scopedRunner (runner);

        if (command == "banks")
        {
            VelorinLibraryDatabase library;
            library.reloadSoundbanks();
            std::cout << library.getSoundbanks().size() << std::endl;
            return 0;
        }

        if (command == "userbank")
            return storeUserbank (args[1].getIntValue(), args[2].getDoubleValue(), args[3]);

        return printPoints (args[1].getIntValue(), args[2].getIntValue(), args[3]);
    }

    std::cerr << "usage: velorin_e2e_helper bank ARCHIVE BPM | userbank BANK_BPM MASTER_BPM NAME"
                 " | points WIDTH HEIGHT USERBANK_NAME | banks | screen PNG | clicks WAV BPM [XRUN_TIMES]\n";
    return 2;
}
