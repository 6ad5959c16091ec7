#pragma once

#include "params/ParameterHandles.h"

#include <atomic>
#include <map>

class VelorinPreferencesFile;

/**
    The user's preferences: one process-wide object whose preferences are parameters, mirrored into
    the preferences file (getPreferencesFile). The standalone program and every plug-in instance of
    a process share it.

    A stored preference is loaded from the file when the object is built and written back, as its
    converter's text, after every change: the object listens on the message thread and the file
    writes 3000 ms after the last change. "enableMultipleOutputs" (the negation of
    "enableMasterRealtimeStretching") and "prelistenLevelDb" (the decibel view of "prelistenLevel")
    have no value of their own and are never written.

    Threads: getInstance, deleteInstance, retainInstance and releaseInstance take one process-wide
    lock. Any thread may set a preference; the change reaches the file through the message thread.
    The audio thread reads "prelistenLevel", "prelistenOutputBus" and
    "enableMasterRealtimeStretching" through their handles' storedValue (with
    kvoxControllableLib::loadDatum) or through shortcut values: no lock, no allocation. Text
    preferences are for the message thread only.
*/
class VelorinSettings : public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** The process-wide object, built on first use; null when called while it is being built. */
    static VelorinSettings* getInstance();

    /** Deletes the object (writing what is pending); the next getInstance builds a new one. */
    static void deleteInstance();

    /** getInstance, counting one more user; each call is matched by releaseInstance. */
    static VelorinSettings* retainInstance();

    /** Counts one user less and deletes the object when none is left. */
    static void releaseInstance();

    /** Writes the parameter's text under its name into the preferences file. Message thread. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The preference of that exact name, or null. */
    kvoxControllableAPI::Parameter* getParameter (const juce::String& name) const;

    /** Every preference, in declaration order. */
    const kvoxControllableAPI::ParameterArray& getParameters() const noexcept { return parameters; }

    kvoxControllableHandle::BoolParamDefHandle enablePrelistenSyncOnStartup;
    kvoxControllableHandle::BoolParamDefHandle enablePrelistenCorvelSyncOnStartup;
    kvoxControllableHandle::BoolParamDefHandle enableMasterRealtimeStretching;
    kvoxControllableHandle::BoolParamDefHandle enableMultipleOutputs;
    kvoxControllableHandle::BoolParamDefHandle showPadView;
    kvoxControllableHandle::BoolParamDefHandle WideInspireMode;
    kvoxControllableHandle::BoolParamDefHandle m_bEnableTooltips;
    kvoxControllableHandle::FloatParamDefHandle prelistenLevel;
    kvoxControllableHandle::FloatParamDefHandle prelistenLevelDb;
    kvoxControllableHandle::IntParamDefHandle prelistenOutputBus;
    kvoxControllableHandle::StringParamDefHandle renderCacheDirectoryName;
    kvoxControllableHandle::FloatParamDefHandle renderCacheMaxSizeGb;
    kvoxControllableHandle::FloatParamDefHandle renderCacheMinAvailableGb;
    kvoxControllableHandle::IntParamDefHandle guiWidthOnStartup;
    kvoxControllableHandle::IntParamDefHandle preferredView;
    kvoxControllableHandle::IntParamDefHandle tooltipDelayMs;
    kvoxControllableHandle::IntParamDefHandle maxCorvelInstanceCount;
    kvoxControllableHandle::BoolParamDefHandle inpirePoolOverlayHelpWasClosedOnce;

    /** Writes into the file every stored preference whose change has not reached it yet (a change
        still on its way to the message thread). Called before the object or the process goes. */
    void writeUndeliveredChanges();

private:
    VelorinSettings();
    ~VelorinSettings() override;

    void load (kvoxControllableAPI::Parameter& parameter);
    bool isStored (kvoxControllableAPI::Parameter* parameter) const;

    VelorinPreferencesFile& file;
    kvoxControllableAPI::ParameterArray parameters;
    std::map<juce::String, juce::String> textInFile; // per stored preference: the text the file has from us
    std::atomic<bool> acceptingChanges { true };
    std::atomic<int> changesInFlight { 0 };

    JUCE_DECLARE_NON_COPYABLE (VelorinSettings)
};

/** The process-wide preferences file, created on first use (under a lock). */
VelorinPreferencesFile* getPreferencesFile();

/** The folder the sound-bank page's file chooser starts in; default the user's Documents folder. */
juce::File getSampleFolder();

/** Stores the sample folder and writes the file at once. */
void setSampleFolder (const juce::File& folder);

/** The folder last used for user-bank files; default the user's Documents folder. */
juce::File getUserbankFolder();

/** Stores the user-bank folder and writes the file at once. */
void setUserbankFolder (const juce::File& folder);

/** The key "exportFolder", default the product folder's "ExportedLoops"; created when missing. */
juce::File getExportFolder();

/** The user's Documents folder's "VelorinPlayer", created when missing. */
juce::File getDefaultProductFolder();
