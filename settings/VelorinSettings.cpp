/*
 * Keeps one process-wide settings object whose parameters mirror keys of the shared preferences
 * file, plus free functions that store folder paths in that same file. Construction gives each
 * parameter its default, overlays the stored text through load, and only then starts listening.
 * Later changes arrive in parameterChanged, which hands differing text to the file; the file
 * writes it after its delay or when it is destroyed. Two parameters are forwarding views of others
 * and never reach the file themselves. Where both locks are held, the singleton's comes first and
 * the file mutex second.
 */
#include "settings/VelorinSettings.h"

#include "params/ParameterTypes.h"
#include "params/ValueConverters.h"
#include "params/ValueModifiers.h"
#include "settings/SettingsConverters.h"
#include "settings/VelorinPreferencesFile.h"

#include <cmath>
#include <memory>
#include <mutex>

using namespace kvoxControllableLib;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterDef;

namespace
{
// The lock is re-entrant, which lets retainInstance and releaseInstance call getInstance and
// deleteInstance while holding it. It guards building and users as well as the creation and
// deletion of the instance.
struct SingletonState
{
    juce::CriticalSection lock;
    std::atomic<VelorinSettings*> instance { nullptr };
    bool building = false;
    int users = 0;
};

SingletonState& singleton()
{
    static SingletonState state;
    return state;
}

// Unlike the singleton's lock, this mutex is not re-entrant: code that holds it must not call
// getPreferencesFile.
struct FileState
{
    std::mutex mutex;
    std::unique_ptr<VelorinPreferencesFile> file;
};

FileState& fileState()
{
    static FileState state;
    return state;
}

/** Writes what is pending when the process ends without deleting the preferences. Made on the
    first use of the file, after the states it touches, so it goes before them. */
struct ExitWriter
{
    // Touching both function-local statics here completes their construction before this object's,
    // and statics are destroyed in reverse order, so both still exist when the destructor below
    // runs.
    ExitWriter()
    {
        singleton();
        fileState();
    }

    ~ExitWriter()
    {
        {
            // Held only for this block, so the settings cannot be deleted while their values are
            // copied into the file object. The write to disk follows below, under the file mutex.
            const juce::ScopedLock sl (singleton().lock);

            if (auto* settings = singleton().instance.load())
                settings->writeUndeliveredChanges();
        }

        auto& state = fileState();
        const std::lock_guard<std::mutex> sl (state.mutex);

        // The object stays: the framework it would stop a timer of may be gone already.
        if (state.file != nullptr)
            state.file->saveIfNeeded();
    }
};

// Destroying the object writes what is pending. Pointers that getPreferencesFile returned earlier
// dangle afterwards, and its next call opens the file anew.
void deletePreferencesFile()
{
    auto& state = fileState();
    const std::lock_guard<std::mutex> sl (state.mutex);
    state.file.reset();
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Only builds the path; getDefaultProductFolder is the function that creates the folder.
juce::File productFolderPath()
{
    return documentsFolder().getChildFile ("VelorinPlayer");
}

/** The folder a key names, or the fallback when the key is missing or holds no absolute path. */
juce::File folderFromKey (const juce::String& key, const juce::File& fallback)
{
    // Only the form of the path is checked, not whether the folder exists: a relative text such as
    // "Loops" gives the fallback, while an absolute path to a removed folder is returned as it is.
    const auto text = getPreferencesFile()->getValue (key);
    return juce::File::isAbsolutePath (text) ? juce::File (text) : fallback;
}

// Saves at once on the calling thread instead of waiting for the delayed write. If that fails, the
// change stays pending in the file object and a later write tries again.
void writeFolderKey (const juce::String& key, const juce::File& folder)
{
    auto* file = getPreferencesFile();
    file->setValue (key, folder.getFullPathName());
    file->save();
}

// Reads base.def, so the base handle must be initialised before the handle built from this result.
// The result is null when the created object is not a ParameterDef.
ParameterDef* forwardingOf (kvoxControllableHandle::AbstractParamDefHandle& base, const char* name)
{
    return dynamic_cast<ParameterDef*> (base.def->createForwardingParameter (name, nullptr));
}

// The prelisten gain reaches the audio thread: it stays within silence and +3 dB.
const double prelistenLevelMaximum = std::pow (10.0, 3.0 / 20.0);
// The upper decibel bound and prelistenLevelMaximum describe the same limit and must change
// together: 3 dB is 10^(3/20), a gain of about 1.413. The lower bound of -30 dB is a gain of about
// 0.032.
constexpr double prelistenDbMinimum = -30.0, prelistenDbMaximum = 3.0, decibelFloor = -300.0;
constexpr int numOutputBuses = 16;
} // namespace

//==============================================================================
VelorinSettings* VelorinSettings::getInstance()
{
    auto& state = singleton();
    const juce::ScopedLock sl (state.lock);

    if (auto* existing = state.instance.load())
        return existing;

    // Only the constructing thread can get here, since others wait at the lock. A call made from
    // inside the constructor gets null instead of starting a second construction without end.
    if (state.building)
        return nullptr;

    state.building = true;
    auto* settings = new VelorinSettings();
    // Published only after the constructor has returned, so no caller can receive a
    // half-configured object.
    state.instance = settings;
    state.building = false;
    return settings;
}

// Deletes whatever the user count says, so pointers still held by retainers become invalid. The
// destructor itself clears the instance pointer, and a later getInstance builds a new object.
void VelorinSettings::deleteInstance()
{
    auto& state = singleton();
    const juce::ScopedLock sl (state.lock);

    if (auto* settings = state.instance.load())
    {
        delete settings;
        state.users = 0;
    }
}

VelorinSettings* VelorinSettings::retainInstance()
{
    auto& state = singleton();
    const juce::ScopedLock sl (state.lock);
    // Creating and counting happen under one hold of the lock, so no release on another thread can
    // delete the object in between. A caller that receives null was not counted and must not
    // release.
    auto* settings = getInstance();

    if (settings != nullptr)
        ++state.users;

    return settings;
}

void VelorinSettings::releaseInstance()
{
    auto& state = singleton();
    const juce::ScopedLock sl (state.lock);

    // After two retains, the first release leaves 1 and the second reaches 0 and deletes. With the
    // count already at 0 nothing happens, so an object obtained through getInstance alone is not
    // deleted here.
    if (state.users > 0 && --state.users == 0)
        deleteInstance();
}

//==============================================================================
VelorinSettings::VelorinSettings()
    : enablePrelistenSyncOnStartup (sharedBoolType->createParameter ("enablePrelistenSyncOnStartup")),
      enablePrelistenCorvelSyncOnStartup (sharedBoolType->createParameter ("enablePrelistenCorvelSyncOnStartup")),
      enableMasterRealtimeStretching (sharedBoolType->createParameter ("enableMasterRealtimeStretching")),
      enableMultipleOutputs (forwardingOf (enableMasterRealtimeStretching, "enableMultipleOutputs")),
      showPadView (sharedBoolType->createParameter ("showPadView")),
      WideInspireMode (sharedBoolType->createParameter ("WideInspireMode")),
      m_bEnableTooltips (sharedBoolType->createParameter ("m_bEnableTooltips")),
      prelistenLevel (sharedFloatType->createParameter ("prelistenLevel")),
      prelistenLevelDb (forwardingOf (prelistenLevel, "prelistenLevelDb")),
      prelistenOutputBus (sharedIntType->createParameter ("prelistenOutputBus")),
      renderCacheDirectoryName (sharedStringType->createParameter ("renderCacheDirectoryName")),
      renderCacheMaxSizeGb (sharedFloatType->createParameter ("renderCacheMaxSizeGb")),
      renderCacheMinAvailableGb (sharedFloatType->createParameter ("renderCacheMinAvailableGb")),
      guiWidthOnStartup (sharedIntType->createParameter ("guiWidthOnStartup")),
      preferredView (sharedIntType->createParameter ("preferredView")),
      tooltipDelayMs (sharedIntType->createParameter ("tooltipDelayMs")),
      maxCorvelInstanceCount (sharedIntType->createParameter ("maxCorvelInstanceCount")),
      inpirePoolOverlayHelpWasClosedOnce (sharedBoolType->createParameter ("inpirePoolOverlayHelpWasClosedOnce")),
      file (*getPreferencesFile())
{
    for (auto* handle : std::initializer_list<kvoxControllableHandle::AbstractParamDefHandle*> {
             &enablePrelistenSyncOnStartup, &enablePrelistenCorvelSyncOnStartup, &enableMasterRealtimeStretching,
             &enableMultipleOutputs, &showPadView, &WideInspireMode, &m_bEnableTooltips, &prelistenLevel,
             &prelistenLevelDb, &prelistenOutputBus, &renderCacheDirectoryName, &renderCacheMaxSizeGb,
             &renderCacheMinAvailableGb, &guiWidthOnStartup, &preferredView, &tooltipDelayMs,
             &maxCorvelInstanceCount, &inpirePoolOverlayHelpWasClosedOnce })
        parameters.add (handle->def);

    // The default has to come first, because load leaves the value alone when the key is missing
    // and then records its text.
    const auto configureBool = [this] (kvoxControllableHandle::BoolParamDefHandle& handle, bool defaultValue) {
        handle.defaultValue.set (defaultValue);
        load (*handle.def);
    };

    configureBool (enablePrelistenSyncOnStartup, false);
    configureBool (enablePrelistenCorvelSyncOnStartup, false);
    configureBool (enableMasterRealtimeStretching, false);
    // Gets no default and no load of its own: its value is that of enableMasterRealtimeStretching,
    // seen through the modifier.
    enableMultipleOutputs.def->setValueModifier (new InversionValueModifier());
    configureBool (showPadView, true);
    configureBool (WideInspireMode, false);
    configureBool (m_bEnableTooltips, true);

    // 10^-0.15 is a gain of about 0.708, which is -3 dB.
    prelistenLevel.defaultValue.set ((double) std::pow (10.0f, -0.15f));
    prelistenLevel.minimum.set (0.0);
    prelistenLevel.maximum.set (prelistenLevelMaximum);
    load (*prelistenLevel.def);

    // Value, default and bounds forward to "prelistenLevel": the decibel bounds become its bounds.
    prelistenLevelDb.def->setValueModifier (new DecibelValueModifier (decibelFloor, 20.0, 1.0));
    prelistenLevelDb.def->setValueConverter (new DecibelValueConverter (decibelFloor));
    prelistenLevelDb.minimum.set (prelistenDbMinimum);
    prelistenLevelDb.maximum.set (prelistenDbMaximum);

    prelistenOutputBus.defaultValue.set (0);

    // Offers buses 0 to 15, matching the bounds set below.
    for (int bus = 0; bus < numOutputBuses; ++bus)
        prelistenOutputBus.choices.add (bus);

    prelistenOutputBus.minimum.set (0);
    prelistenOutputBus.maximum.set (numOutputBuses - 1);
    prelistenOutputBus.def->setValueConverter (new OutputBusValueConverter());
    load (*prelistenOutputBus.def);

    renderCacheDirectoryName.defaultValue.set (productFolderPath().getChildFile ("RenderCache").getFullPathName());
    load (*renderCacheDirectoryName.def);

    for (auto* gigabytes : { &renderCacheMaxSizeGb, &renderCacheMinAvailableGb })
    {
        gigabytes->defaultValue.set (gigabytes == &renderCacheMaxSizeGb ? 4.0 : 1.0);
        gigabytes->minimum.set (0.5);
        gigabytes->maximum.set (10.0);
        // Must be set before load, which parses the stored text of a float parameter with the
        // parameter's converter to check that it is finite.
        gigabytes->def->setValueConverter (new GigaByteValueConverter());
        load (*gigabytes->def);
    }

    guiWidthOnStartup.defaultValue.set (588);

    for (int width : { 504, 588, 672, 756 })
        guiWidthOnStartup.choices.add (width);

    guiWidthOnStartup.def->setValueConverter (new GuiWidthValueConverter());
    load (*guiWidthOnStartup.def);

    preferredView.defaultValue.set (1);
    preferredView.choices.add (0);
    preferredView.choices.add (1);
    load (*preferredView.def);

    tooltipDelayMs.defaultValue.set (1000);
    tooltipDelayMs.minimum.set (50);
    tooltipDelayMs.maximum.set (4000);
    tooltipDelayMs.def->setValueConverter (new TooltipDelayValueConverter());
    load (*tooltipDelayMs.def);

    maxCorvelInstanceCount.defaultValue.set (4);

    for (int count : { 4, 6, 8, 10, 12, 14, 16, 20, 24, 32 })
        maxCorvelInstanceCount.choices.add (count);

    load (*maxCorvelInstanceCount.def);

    configureBool (inpirePoolOverlayHelpWasClosedOnce, false);

    // Listening starts once everything is configured: neither loading nor the bounds that the
    // decibel view gives "prelistenLevel" write anything back.
    for (auto* parameter : parameters)
        if (isStored (parameter))
            parameter->addListener (this, false);

}

VelorinSettings::~VelorinSettings()
{
    // Cleared before the listeners go, so a notification that starts from here on does no more
    // than raise and lower the counter.
    acceptingChanges = false;

    for (auto* parameter : parameters)
        if (isStored (parameter))
            parameter->removeListener (this, false);

    // A delivery that began before the listeners went finishes before anything here goes.
    while (changesInFlight.load() > 0)
        juce::Thread::yield();

    // Picks up values whose notification was never delivered. It must precede the next call, which
    // destroys the object that the file member refers to and thereby saves these values.
    writeUndeliveredChanges();
    deletePreferencesFile();
    singleton().instance = nullptr;
}

// Expects the default, and for floats the converter, to be in place. Unusable text stays in the
// file until the parameter changes.
void VelorinSettings::load (Parameter& parameter)
{
    const auto& name = parameter.getName();
    auto* current = parameter.getValue();

    // A missing key keeps the default exactly (its text may round it).
    if (file.containsKey (name))
    {
        auto text = file.getValue (name);
        double number = 0.0;

        // A number that is not finite would reach the audio thread: the default stays.
        const bool usable = ! parameter.getType()->isFloat()
                            || (parameter.getValueConverter()->stringToDouble (text, number) == 0 && std::isfinite (number));

        if (usable)
            current->setString (text);
    }

    // Records the text as the value spells it, not as the file had it, so a mere difference in
    // spelling causes no write. For a missing key this is the default's text, and the key appears
    // in the file only once the value changes.
    textInFile[name] = current->getString();
}

// The two views are left out because the parameters they forward to are stored already; otherwise
// one value would sit under two keys that could disagree.
bool VelorinSettings::isStored (Parameter* parameter) const
{
    return parameter != nullptr && parameter != enableMultipleOutputs.def && parameter != prelistenLevelDb.def
           && parameters.contains (parameter);
}

// Also finds the two forwarding views. Names are compared case-sensitively, and an unknown one
// gives null.
Parameter* VelorinSettings::getParameter (const juce::String& name) const
{
    for (auto* parameter : parameters)
        if (parameter->getName() == name)
            return parameter;

    return nullptr;
}

void VelorinSettings::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // Counted before the flag is read, while the destructor clears the flag before reading the
    // count. Either this call sees the flag cleared or the destructor sees the count and waits;
    // with the check first, a delivery could slip past both.
    ++changesInFlight;

    if (acceptingChanges.load() && isStored (parameter.get()))
    {
        // A notification that leaves the text as the file has it (a bound changed, or a change
        // was undone before it was delivered) writes nothing.
        const auto& name = parameter->getName();
        const auto text = parameter->getValue()->getString();

        if (textInFile[name] != text)
        {
            file.setValue (name, text);
            textInFile[name] = text;
        }
    }

    --changesInFlight;
}

// Compares current values directly instead of relying on notifications. It only sets keys in the
// file object; the caller has to see to the save.
void VelorinSettings::writeUndeliveredChanges()
{
    for (auto* parameter : parameters)
    {
        if (! isStored (parameter))
            continue;

        const auto& name = parameter->getName();
        const auto text = parameter->getValue()->getString();

        if (textInFile[name] != text)
        {
            file.setValue (name, text);
            textInFile[name] = text;
        }
    }
}

//==============================================================================
VelorinPreferencesFile* getPreferencesFile()
{
    static ExitWriter exitWriter;
    auto& state = fileState();
    // Still held while the file is loaded, so concurrent first callers wait and then share one
    // object.
    const std::lock_guard<std::mutex> sl (state.mutex);

    if (state.file == nullptr)
    {
        state.file = std::make_unique<VelorinPreferencesFile> (VelorinPreferencesFile::getDefaultLocation());

        // Where preferences lived below a library folder's "Preferences" they are taken over; this
        // platform puts no library folder in the path, so the older place is this file itself and
        // nothing is copied.
        state.file->migrateFrom (VelorinPreferencesFile::getDefaultLocation());
    }

    // Valid until the settings object is deleted, since its destructor also deletes the file;
    // callers should fetch it anew instead of keeping it.
    return state.file.get();
}

juce::File getSampleFolder()
{
    return folderFromKey ("sampleFolder", documentsFolder());
}

void setSampleFolder (const juce::File& folder)
{
    writeFolderKey ("sampleFolder", folder);
}

juce::File getUserbankFolder()
{
    return folderFromKey ("userbankFolder", documentsFolder());
}

void setUserbankFolder (const juce::File& folder)
{
    writeFolderKey ("userbankFolder", folder);
}

juce::File getExportFolder()
{
    auto folder = folderFromKey ("exportFolder", productFolderPath().getChildFile ("ExportedLoops"));
    // Creates a folder the user chose as well as the default one. The result is not checked, so
    // the returned folder may still be absent, for example on a drive that is not connected.
    folder.createDirectory();
    return folder;
}

juce::File getDefaultProductFolder()
{
    auto folder = productFolderPath();
    folder.createDirectory();
    return folder;
}
