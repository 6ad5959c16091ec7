#pragma once

#include "library/database/SQLiteDatabase.h"

#include <ostream>

namespace juce
{
// Readable failure messages for the framework's strings.
inline void PrintTo (const String& text, std::ostream* out) { *out << '"' << text << '"'; }
inline void PrintTo (const StringArray& texts, std::ostream* out) { *out << "{ \"" << texts.joinIntoString ("\", \"") << "\" }"; }
} // namespace juce

namespace velorin::test
{
/** A database file of its own in the test home folder, removed with the object. Reads and
    writes through a plain SQLite connection, so tests can build old databases by hand and
    check what the database layer wrote without going through it. */
class ScratchDatabase
{
public:
    ScratchDatabase();
    /** A view of an existing database file, which is left in place. */
    explicit ScratchDatabase (const juce::File& existingFile);
    ~ScratchDatabase();

    SQLiteDatabase database() const { return SQLiteDatabase (file.getFullPathName()); }
    const juce::File& getFile() const noexcept { return file; }

    /** Runs SQL (several statements allowed); fails the test on an error. */
    void exec (const juce::String& sql) const;

    /** The rows of a query, columns joined by '|' (NULL as "NULL"). */
    juce::StringArray rows (const juce::String& sql) const;

    /** The single value of a query, or "" without a row. */
    juce::String value (const juce::String& sql) const;

private:
    juce::File file;
    bool ownsFile = true;
};

/** Collects the log lines written while it exists. */
class LogCapture : private juce::Logger
{
public:
    LogCapture();
    ~LogCapture() override;

    juce::StringArray lines;

    /** The lines that start with the category. */
    juce::StringArray linesOf (const juce::String& category) const;

private:
    void logMessage (const juce::String& message) override;
    juce::CriticalSection lock;
};
} // namespace velorin::test
