#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>

/**
    The player's preferences file: a juce::PropertiesFile in the framework's XML form (root
    "PROPERTIES", one "VALUE" per key) that several processes of one user share, the standalone
    program and any number of plug-in hosts. The same class keeps the downloader's settings in the
    framework's compressed binary form: the options' storage format chooses the form.

    Loads and writes hold an flock on a lock file beside the file ("<file name>.lock"). A write
    re-reads the file and applies only the keys this object set or removed since its last write,
    so another process's newer keys survive; it writes a temporary file in the same folder and
    renames it over the file, so a reader sees the old document or the new one, never a part.

    A file that is not a properties document (empty, truncated, binary, another root) is moved
    aside as "<file name>.damaged" (numbered when taken) with a warning, and the object starts
    empty. A file that cannot be read is left where it is; writes then fail, are logged and keep
    the changes pending.

    Changes are written once, a delay after the last change (3000 ms), on the message thread;
    save and saveIfNeeded write at once on the calling thread, and so does the destructor for
    what is pending. The framework's own load and save paths are switched off: its base object
    knows no file (through a juce::PropertiesFile pointer getFile() is empty, reload() reads
    nothing, save() writes nothing and returns false), since its reader trusts the file's bytes
    and a damaged file could make it read past its buffers. Use this class's functions.

    Any thread may read and set values (the framework's lock guards them) and save. Deleting the
    object may happen on any thread; nobody may use it meanwhile.
*/
class VelorinPreferencesFile : public juce::PropertiesFile
{
public:
    /** The options of the preferences file: name "Velorin Player V3", suffix "xml", folder
        "orvane", "Application Support" below a library folder, per user, case-sensitive keys,
        written 3000 ms after the last change, XML, no framework inter-process lock. */
    static juce::PropertiesFile::Options getPreferencesOptions();

    /** userApplicationDataDirectory/orvane/Velorin Player V3.xml. */
    static juce::File getDefaultLocation();

    /** Opens the file at the path (it need not exist) and loads it under the lock. */
    explicit VelorinPreferencesFile (const juce::File& file,
                                     const juce::PropertiesFile::Options& fileOptions = getPreferencesOptions());

    /** Writes what is pending. */
    ~VelorinPreferencesFile() override;

    /** Merges this object's changes into the file now; false (logged) when writing failed, the
        changes then stay pending. Any thread. */
    bool save();

    /** save when something is pending, else true. */
    bool saveIfNeeded();

    /** True while changes of this object wait to be written. */
    bool hasPendingChanges() const;

    /** The delay between the last change and the write (a test may shorten it); message thread. */
    void setWriteDelayMs (int newDelayMs);

    /** The preferences file (hides the base's, which is empty). */
    const juce::File& getFile() const noexcept { return file; }

    /** The file whose flock serialises every load and write of the preferences file. */
    juce::File getLockFile() const;

    /** The file "<file name>.damaged" (or a numbered one) the last load moved aside, if any. */
    juce::File getDamagedFileKeptAside() const;

    /** Copies every key of the file at olderLocation (read under its own lock) into this object
        through setValue, when this object's file does not exist yet and the older one does and is
        another file; the older file is left as it is. Returns the number of keys copied. */
    int migrateFrom (const juce::File& olderLocation);

protected:
    void propertyChanged() override;

private:
    struct WriteScheduler;

    void loadFromDisk();
    bool writeMerged();

    const juce::File file;
    const juce::PropertiesFile::Options preferenceOptions;
    std::shared_ptr<WriteScheduler> scheduler;
    std::mutex writeMutex;              // one write at a time within the process
    juce::StringPairArray lastWritten;  // the file's content as of this object's last load or write
    juce::File damagedFile;

    JUCE_DECLARE_NON_COPYABLE (VelorinPreferencesFile)
};
