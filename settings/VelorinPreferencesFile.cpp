#include "settings/VelorinPreferencesFile.h"

#include "params/CategoryLogger.h"
#include "params/XmlTextChecks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const CategoryLogger& logger()
{
    static const CategoryLogger log ("VelorinSettings");
    return log;
}

constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

std::optional<juce::String> find (const juce::StringPairArray& pairs, const juce::String& key)
{
    const auto index = pairs.getAllKeys().indexOf (key);

    if (index < 0)
        return std::nullopt;

    return pairs.getAllValues()[index];
}

void assign (juce::StringPairArray& pairs, const juce::String& key, const std::optional<juce::String>& value)
{
    if (value)
        pairs.set (key, *value);
    else
        pairs.remove (juce::StringRef (key));
}

juce::StringArray unionOfKeys (std::initializer_list<const juce::StringPairArray*> sets)
{
    juce::StringArray keys;

    for (auto* set : sets)
        for (auto& key : set->getAllKeys())
            keys.addIfNotAlreadyThere (key);

    return keys;
}

bool samePairs (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    if (a.size() != b.size())
        return false;

    for (auto& key : a.getAllKeys())
        if (find (a, key) != find (b, key))
            return false;

    return true;
}

//==============================================================================
/** An exclusive flock on a lock file, held for the object's life. */
class FileLock
{
public:
    explicit FileLock (const juce::File& lockFile)
    {
        fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        if (fd < 0)
        {
            error = std::strerror (errno);
            return;
        }

        while (::flock (fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                error = std::strerror (errno);
                ::close (fd);
                fd = -1;
                return;
            }
        }
    }

    ~FileLock()
    {
        if (fd >= 0)
            ::close (fd); // closing the descriptor releases the lock
    }

    bool isLocked() const noexcept { return fd >= 0; }
    const juce::String& getError() const noexcept { return error; }

private:
    int fd = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

//==============================================================================
enum class ReadResult
{
    missing,
    loaded,
    unreadable,
    damaged
};

/** True for UTF-16 with its byte-order mark, or for well-formed UTF-8 without zero bytes: the
    framework's UTF-8 reader trusts its input and would run past the end of a sequence cut short. */
bool isReadableText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return true;

    return std::memchr (data, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString (data, (int) size);
}

/** The text of bytes isReadableText accepted. A UTF-8 byte-order mark is skipped here: the
    framework's own decoder reads one byte past a file that holds nothing else. */
juce::String decodeText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
        return juce::String::fromUTF8 (data + 3, size - 3);

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, size);

    return juce::String::fromUTF8 (data, size);
}

/** The deepest nesting of a document: "PROPERTIES", "VALUE" and the document a value holds. */
constexpr int maximumNestingDepth = 64;

/** Why the framework's XML reader must not be given this text, or empty when it may: it would
    loop for ever, read past the text's end or, descending once per nested element, run out of
    stack. */
juce::String findReaderHazard (const juce::String& text)
{
    if (const auto hazard = kvoxControllableToolbox::findXmlParserHazard (text); hazard.isNotEmpty())
        return hazard;

    if (kvoxControllableToolbox::nestsDeeperThan ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, maximumNestingDepth))
        return "elements nested deeper than " + juce::String (maximumNestingDepth) + " levels";

    return {};
}

/** The framework's binary forms: a four-byte mark, then (compressed with GZIP for the compressed
    form) the number of values and each key and value as a zero-terminated UTF-8 text. */
constexpr int binaryMark = (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
constexpr int compressedBinaryMark = (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');

/** Settings files are small; a body that unpacks to more than this is not one. */
constexpr size_t maximumBinaryBodyBytes = 64 * 1024 * 1024;

ReadResult parseBinary (const juce::MemoryBlock& bytes, juce::StringPairArray& pairs, juce::String& problem)
{
    juce::MemoryInputStream file (bytes, false);
    const auto mark = file.readInt();

    if (mark != binaryMark && mark != compressedBinaryMark)
    {
        problem = "it is not a binary properties file";
        return ReadResult::damaged;
    }

    juce::MemoryBlock body;
    {
        juce::SubregionStream rest (&file, 4, -1, false);
        juce::GZIPDecompressorInputStream unzipped (rest);
        juce::InputStream& in = mark == compressedBinaryMark ? static_cast<juce::InputStream&> (unzipped) : rest;
        in.readIntoMemoryBlock (body, (ssize_t) maximumBinaryBodyBytes + 1);
    }

    const auto* data = static_cast<const char*> (body.getData());
    const auto size = body.getSize();

    if (size > maximumBinaryBodyBytes || size < sizeof (juce::int32))
    {
        problem = size < sizeof (juce::int32) ? "it ends before its number of values" : "it is too large";
        return ReadResult::damaged;
    }

    const auto count = (int) juce::ByteOrder::littleEndianInt (data);
    size_t position = sizeof (juce::int32);

    // Every key and value must end with its zero byte inside the body.
    const auto nextText = [&] (juce::String& text)
    {
        const auto* start = data + position;
        const auto* end = static_cast<const char*> (std::memchr (start, 0, size - position));

        if (end == nullptr)
            return false;

        text = juce::String::fromUTF8 (start, (int) (end - start));
        position += (size_t) (end - start) + 1;
        return true;
    };

    for (int i = 0; i < count; ++i)
    {
        juce::String key, value;

        if (! nextText (key) || ! nextText (value))
        {
            problem = "it ends after " + juce::String (i) + " of " + juce::String (count) + " values";
            pairs.clear(); // nothing of a damaged file is used
            return ReadResult::damaged;
        }

        if (key.isNotEmpty())
            pairs.set (key, value);
    }

    if (count < 0)
    {
        problem = "it holds a negative number of values";
        return ReadResult::damaged;
    }

    return ReadResult::loaded;
}

/** Reads a properties document in the given form; in the XML form a value stored as a child
    element comes back as its XML text. */
ReadResult readDocument (const juce::File& file, juce::PropertiesFile::StorageFormat format,
                         juce::StringPairArray& pairs, juce::String& problem)
{
    pairs.clear();

    if (! file.exists())
        return ReadResult::missing;

    if (file.isDirectory())
    {
        problem = "it is a folder";
        return ReadResult::unreadable;
    }

    juce::FileInputStream in (file);

    if (in.failedToOpen())
    {
        problem = in.getStatus().getErrorMessage();
        return ReadResult::unreadable;
    }

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);

    if (in.getStatus().failed())
    {
        problem = in.getStatus().getErrorMessage();
        return ReadResult::unreadable;
    }

    if (bytes.isEmpty())
    {
        problem = "it is empty";
        return ReadResult::damaged;
    }

    if (format != juce::PropertiesFile::storeAsXML)
        return parseBinary (bytes, pairs, problem);

    if (! isReadableText (bytes))
    {
        problem = "it is not UTF-8 text";
        return ReadResult::damaged;
    }

    const auto text = decodeText (bytes);

    if (const auto hazard = findReaderHazard (text); hazard.isNotEmpty())
    {
        problem = "it holds " + hazard;
        return ReadResult::damaged;
    }

    juce::XmlDocument parser (text);
    const auto document = parser.getDocumentElement();

    if (document == nullptr)
    {
        problem = "it is not an XML document (" + parser.getLastParseError() + ")";
        return ReadResult::damaged;
    }

    if (! document->hasTagName (fileTag))
    {
        problem = "its root element is \"" + document->getTagName() + "\"";
        return ReadResult::damaged;
    }

    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto value = element->getFirstChildElement() != nullptr
                               ? kvoxControllableToolbox::writeXmlOnOneLine (*element->getFirstChildElement())
                               : element->getStringAttribute (valueAttribute);

        // Values are read as XML too (the writer tries each): an escaped one must be as safe.
        if (const auto hazard = findReaderHazard (value); hazard.isNotEmpty())
        {
            problem = "its value \"" + name + "\" holds " + hazard;
            pairs.clear();
            return ReadResult::damaged;
        }

        pairs.set (name, value);
    }

    return ReadResult::loaded;
}

/** Moves a damaged file aside as "<name>.damaged", "<name>.damaged.1", ...; the new place or
    nothing when the move failed. Called with the lock held. */
juce::File keepAside (const juce::File& file)
{
    auto target = file.getSiblingFile (file.getFileName() + ".damaged");

    for (int number = 1; target.exists(); ++number)
        target = file.getSiblingFile (file.getFileName() + ".damaged." + juce::String (number));

    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return {};

    return target;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

juce::MemoryBlock binaryDocument (const juce::StringPairArray& pairs, bool compressed)
{
    juce::MemoryOutputStream out;
    out.writeInt (compressed ? compressedBinaryMark : binaryMark);

    const auto writeValues = [&pairs] (juce::OutputStream& stream)
    {
        stream.writeInt (pairs.size());

        for (int i = 0; i < pairs.size(); ++i)
        {
            stream.writeString (pairs.getAllKeys()[i]);
            stream.writeString (pairs.getAllValues()[i]);
        }
    };

    if (compressed)
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        writeValues (zipped);
        zipped.flush();
    }
    else
    {
        writeValues (out);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock xmlDocument (const juce::StringPairArray& pairs)
{
    juce::XmlElement document (fileTag);

    for (int i = 0; i < pairs.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, pairs.getAllKeys()[i]);

        // A value that is itself an XML document (the audio-device state) is kept as an element.
        if (auto child = findReaderHazard (pairs.getAllValues()[i]).isEmpty() ? juce::parseXML (pairs.getAllValues()[i]) : nullptr)
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, pairs.getAllValues()[i]);
    }

    const auto text = document.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Writes the document in the given form to a temporary file beside the target and renames it
    over the target. */
bool writeDocument (const juce::File& file, juce::PropertiesFile::StorageFormat format,
                    const juce::StringPairArray& pairs, juce::String& problem)
{
    const auto bytes = format == juce::PropertiesFile::storeAsXML
                           ? xmlDocument (pairs)
                           : binaryDocument (pairs, format == juce::PropertiesFile::storeAsCompressedBinary);
    auto pattern = file.getSiblingFile ("." + file.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());

    if (fd < 0)
    {
        problem = std::strerror (errno);
        return false;
    }

    const bool written = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize()) && ::fsync (fd) == 0;
    const auto writeError = errno;
    ::fchmod (fd, 0644);
    ::close (fd);

    if (! written || ::rename (pattern.c_str(), file.getFullPathName().toRawUTF8()) != 0)
    {
        problem = std::strerror (written ? errno : writeError);
        ::unlink (pattern.c_str());
        return false;
    }

    return true;
}
} // namespace

//==============================================================================
/** Brings the delayed write to the message thread with a timer of its own. The owner stops it
    when it goes and lets go of it on the message thread, where its callbacks run, so a write
    still waiting when the message loop stops leaves nothing behind. */
struct VelorinPreferencesFile::WriteScheduler : private juce::Timer
{
    ~WriteScheduler() override
    {
        stopTimer();
    }

    void schedule()
    {
        const std::lock_guard<std::mutex> sl (timingMutex);
        dueMs = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, delayMs.load());

        if (! posted && ! detached && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            posted = true;
            startTimer (juce::jmax (1, delayMs.load()));
        }
    }

    void timerCallback() override
    {
        {
            const std::lock_guard<std::mutex> sl (timingMutex);
            const auto now = juce::Time::getMillisecondCounter();

            // A change came in after the timer was started: wait for the rest of the delay.
            if ((juce::int32) (dueMs - now) > 0)
            {
                startTimer ((int) (dueMs - now));
                return;
            }

            stopTimer();
            posted = false;
        }

        const std::lock_guard<std::mutex> sl (ownerMutex);

        if (owner != nullptr)
            owner->saveIfNeeded();
    }

    /** Called by the owner before it goes: waits for a write in progress and stops the timer. */
    void detach()
    {
        {
            const std::lock_guard<std::mutex> sl (ownerMutex);
            owner = nullptr;
        }

        const std::lock_guard<std::mutex> sl (timingMutex);
        detached = true;
        posted = false;
        stopTimer();
    }

    /** Lets go of a detached scheduler: at once on the message thread or without one, else
        through the message queue, so that no timer callback of it can still be on its way. */
    static void release (std::shared_ptr<WriteScheduler> scheduler)
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->isThisTheMessageThread())
            return;

        juce::MessageManager::callAsync ([keptUntilThen = std::move (scheduler)] {});
    }

    std::mutex ownerMutex;   // held while a delayed write runs, so the owner waits before it goes
    VelorinPreferencesFile* owner = nullptr;
    std::mutex timingMutex;  // taken inside the property set's lock: never hold it while writing
    bool posted = false;
    bool detached = false;
    juce::uint32 dueMs = 0;
    std::atomic<int> delayMs { 0 };
};

//==============================================================================
juce::PropertiesFile::Options VelorinPreferencesFile::getPreferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velorin Player V3";
    options.filenameSuffix = "xml";
    options.folderName = "orvane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File VelorinPreferencesFile::getDefaultLocation()
{
    const auto options = getPreferencesOptions();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

namespace
{
// The framework's own saving stays off: every write goes through the merging write. Its base
// object is given no file, so it never reads one either: its reader trusts what it reads.
juce::PropertiesFile::Options withoutFrameworkSaving (juce::PropertiesFile::Options fileOptions)
{
    fileOptions.doNotSave = true;
    fileOptions.millisecondsBeforeSaving = -1;
    fileOptions.processLock = nullptr;
    return fileOptions;
}
} // namespace

VelorinPreferencesFile::VelorinPreferencesFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& fileOptions)
    : juce::PropertiesFile (juce::File(), withoutFrameworkSaving (fileOptions)),
      file (fileToUse),
      preferenceOptions (fileOptions),
      scheduler (std::make_shared<WriteScheduler>()),
      lastWritten (fileOptions.ignoreCaseOfKeyNames)
{
    scheduler->owner = this;
    scheduler->delayMs = fileOptions.millisecondsBeforeSaving;
    loadFromDisk();
}

VelorinPreferencesFile::~VelorinPreferencesFile()
{
    scheduler->detach();
    saveIfNeeded();

    // The framework's destructor must find nothing to write.
    setNeedsToBeSaved (false);
    WriteScheduler::release (std::move (scheduler));
}

juce::File VelorinPreferencesFile::getLockFile() const
{
    return getFile().getSiblingFile (getFile().getFileName() + ".lock");
}

juce::File VelorinPreferencesFile::getDamagedFileKeptAside() const
{
    const juce::ScopedLock sl (getLock());
    return damagedFile;
}

void VelorinPreferencesFile::loadFromDisk()
{
    juce::StringPairArray loaded (preferenceOptions.ignoreCaseOfKeyNames);
    juce::String problem;
    auto result = ReadResult::missing;
    juce::File keptAside;

    // Without a file there is nothing to lock: loading creates nothing.
    if (getFile() != juce::File() && getFile().exists())
    {
        FileLock fileLock (getLockFile());

        if (! fileLock.isLocked())
            logger().warn ("Preferences file " + getFile().getFullPathName() + " is read without its lock ("
                           + fileLock.getError() + ")");

        result = readDocument (getFile(), preferenceOptions.storageFormat, loaded, problem);

        if (result == ReadResult::damaged)
            keptAside = keepAside (getFile());
    }

    if (result == ReadResult::damaged)
        logger().warn ("Preferences file " + getFile().getFullPathName() + " is damaged (" + problem + "); "
                       + (keptAside != juce::File() ? "kept as " + keptAside.getFullPathName()
                                                    : juce::String ("it could not be moved aside"))
                       + ", the defaults are used");
    else if (result == ReadResult::unreadable)
        logger().warn ("Preferences file " + getFile().getFullPathName() + " cannot be read (" + problem
                       + "); the defaults are used");

    const juce::ScopedLock sl (getLock());
    getAllProperties() = loaded;
    lastWritten = loaded;
    damagedFile = keptAside;
    juce::PropertiesFile::setNeedsToBeSaved (false);
}

void VelorinPreferencesFile::propertyChanged()
{
    // The framework marks the file changed and tells its change listeners; its own timer is off.
    juce::PropertiesFile::propertyChanged();

    if (! preferenceOptions.doNotSave && preferenceOptions.millisecondsBeforeSaving >= 0)
        scheduler->schedule();
}

void VelorinPreferencesFile::setWriteDelayMs (int newDelayMs)
{
    scheduler->delayMs = newDelayMs;
}

bool VelorinPreferencesFile::hasPendingChanges() const
{
    const juce::ScopedLock sl (getLock());
    return ! samePairs (const_cast<VelorinPreferencesFile*> (this)->getAllProperties(), lastWritten);
}

bool VelorinPreferencesFile::saveIfNeeded()
{
    return ! hasPendingChanges() || save();
}

bool VelorinPreferencesFile::save()
{
    if (preferenceOptions.doNotSave || getFile() == juce::File())
        return false;

    return writeMerged();
}

bool VelorinPreferencesFile::writeMerged()
{
    const std::lock_guard<std::mutex> oneWriter (writeMutex);
    const auto& target = getFile();

    juce::StringPairArray ours (preferenceOptions.ignoreCaseOfKeyNames), base (preferenceOptions.ignoreCaseOfKeyNames);
    {
        const juce::ScopedLock sl (getLock());
        ours = getAllProperties();
        base = lastWritten;
    }

    const auto fail = [&target] (const juce::String& why) {
        logger().error ("Preferences file " + target.getFullPathName() + " was not written: " + why);
        return false;
    };

    if (target.isDirectory())
        return fail ("the path is a folder");

    if (! target.getParentDirectory().createDirectory())
        return fail ("its folder cannot be created");

    juce::StringPairArray merged (preferenceOptions.ignoreCaseOfKeyNames);
    {
        FileLock fileLock (getLockFile());

        if (! fileLock.isLocked())
            return fail ("its lock file cannot be locked (" + fileLock.getError() + ")");

        juce::String problem;
        const auto result = readDocument (target, preferenceOptions.storageFormat, merged, problem);

        if (result == ReadResult::unreadable)
            return fail ("the file cannot be read to merge with it (" + problem + ")");

        if (result == ReadResult::damaged)
        {
            const auto keptAside = keepAside (target);
            logger().warn ("Preferences file " + target.getFullPathName() + " is damaged (" + problem + "); "
                           + (keptAside != juce::File() ? "kept as " + keptAside.getFullPathName()
                                                        : juce::String ("it could not be moved aside")));
            // Everything this object knows of goes back into the new file.
            merged = ours;
        }

        // Only what this object changed since its last write replaces what is in the file.
        for (auto& key : unionOfKeys ({ &ours, &base }))
        {
            const auto value = find (ours, key);

            if (value != find (base, key))
                assign (merged, key, value);
        }

        if (! writeDocument (target, preferenceOptions.storageFormat, merged, problem))
            return fail (problem);
    }

    const juce::ScopedLock sl (getLock());
    auto& current = getAllProperties();

    // Keys changed while the file was written stay pending; the others take the file's content.
    for (auto& key : unionOfKeys ({ &merged, &ours, &current }))
        if (find (current, key) == find (ours, key))
            assign (current, key, find (merged, key));

    lastWritten = merged;
    juce::PropertiesFile::setNeedsToBeSaved (! samePairs (current, lastWritten));
    return true;
}

int VelorinPreferencesFile::migrateFrom (const juce::File& olderLocation)
{
    if (getFile().exists() || ! olderLocation.existsAsFile() || olderLocation == getFile())
        return 0;

    juce::StringPairArray older (preferenceOptions.ignoreCaseOfKeyNames);
    juce::String problem;
    {
        FileLock fileLock (olderLocation.getSiblingFile (olderLocation.getFileName() + ".lock"));

        if (readDocument (olderLocation, preferenceOptions.storageFormat, older, problem) != ReadResult::loaded)
        {
            logger().warn ("Older preferences file " + olderLocation.getFullPathName() + " was not taken over: "
                           + problem);
            return 0;
        }
    }

    for (int i = 0; i < older.size(); ++i)
        setValue (older.getAllKeys()[i], older.getAllValues()[i]);

    return older.size();
}
