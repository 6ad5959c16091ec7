#pragma once

#include "library/model/VelorinLibraryItem.h"

#include <map>
#include <memory>

class SQLiteResult;
class SQLiteStatement;
class SQLiteTransaction;
class SoundbankFolder;

/**
    Statements and instrument look-ups that one import reuses for all its samples instead of
    preparing them again per sample. Belongs to the transaction it was made for.
*/
class SampleStatementCache
{
public:
    explicit SampleStatementCache (SQLiteTransaction& transaction);
    ~SampleStatementCache();

    struct Instrument
    {
        bool found = false;
        juce::String family, name, shortName;
    };

    /** The Instrument row of an abbreviation (compared with case), read once per import. */
    Instrument lookupInstrument (const juce::String& abbreviation);

    SQLiteStatement& sampleInsert();
    SQLiteStatement& ancestorInsert();

private:
    SQLiteTransaction& transaction;
    std::unique_ptr<SQLiteStatement> instrumentQuery, sampleInsertStatement, ancestorInsertStatement;
    std::map<juce::String, Instrument> instruments;
};

/**
    One audio file of a sound bank: a row of table Sample with the instrument columns of its
    Instrument row. The import makes samples from file names, whose grammar carries track id,
    instrument, tempo, one-shot marker and key; folders read them back from rows.

    One thread at a time uses a sample.
*/
class SoundbankSample : public VelorinLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SoundbankSample>;

    /** The import form: decodes the file name (the instrument is looked up in the
        transaction, or in the cache when one is given) and keeps the address given, which
        may be empty to have it computed at first use. */
    SoundbankSample (const juce::String& fileName, VelorinSoundbank* soundbank, VelorinLibraryItem* parent,
                     SQLiteTransaction& transaction, const juce::String& address,
                     SampleStatementCache* cache = nullptr);

    /** The row form: reads a row selected with getSampleColumns(); the caller takes the name
        from column 0 of the same row. */
    SoundbankSample (const juce::String& name, VelorinSoundbank* soundbank, VelorinLibraryItem* parent,
                     SQLiteResult& row);

    ~SoundbankSample() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override;
    int getItemType() const override { return soundbankSampleType; }
    bool isSample() const override { return true; }
    bool containsSamples() const override { return false; }
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return getName(); }

    /** The database id of the sample's sound bank. */
    virtual juce::int64 getSoundbankId() const { return soundbankId; }

    /** The select list the row form reads (Sample as s, Instrument as i). */
    static juce::String getSampleColumns();

    /** Decodes a file name into instrument, tempo, one-shot flag and key. False when the
        track id reads as 0 or the abbreviation holds a digit; the fields are set either way. */
    bool parseFileName (const juce::String& fileName, SQLiteTransaction& transaction,
                        SampleStatementCache* cache = nullptr);

    /** Writes the Sample row and one SampleAncestor row per enclosing folder; returns the
        connection's errors joined by line feeds, or "" on success. */
    juce::String insertIntoDatabase (SQLiteTransaction& transaction, SampleStatementCache* cache = nullptr);

    /** Writes one SampleAncestor row per ancestor, parent first: 0 on success, -1 on failure. */
    int insertAncestors (SQLiteTransaction& transaction, SampleStatementCache* cache = nullptr);

    /** "95 BPM Bass KEY e": tempo (for loops of 30 BPM and more), short name and key. */
    juce::String getDescription();

    juce::String getInstrumentAbbreviation() const { return instrAbbr; }
    juce::String getInstrumentFamily() const { return instrFamily; }
    juce::String getInstrumentName() const { return instrName; }
    juce::String getInstrumentShortName() const { return instrShortName; }
    int getBpm() const noexcept { return bpm; }
    juce::String getKey() const { return key; }
    bool isSingle() const noexcept { return single; }
    bool isFromMixFolder() const noexcept { return fromMixFolder; }
    void setFromMixFolder (bool isMixFolder) noexcept { fromMixFolder = isMixFolder; }
    /** True for a loop of at least 30 BPM. */
    bool hasTempo() const noexcept { return ! single && bpm >= lowestTempo; }

    /** The tempo-group text stored with the sample: "090 - 100" for 95, " (N/A)" for
        one-shots and tempos below 30. */
    juce::String getTempoGroup() const;
    /** 1 a mix, 2 a loop, 3 a one-shot. */
    int getSampleType() const;

    /** The 25 key names: "C" … "B" (major, 0 to 11), "c" … "b" (minor, 12 to 23), " (N/A)". */
    static juce::StringArray getKeyNames();
    /** The text of index 24, "no key". */
    static constexpr const char* noKey = " (N/A)";
    static constexpr int noKeyIndex = 24;

    /** The shortest signed shift in semitones (-5 to 6) from key a to key b, a minor key
        counting as its relative major; 0 when either is the "no key" index. */
    static int getKeyDistance (int fromKeyIndex, int toKeyIndex);
    /** The smallest key index whose name stands between two "_" in the file-name part of the
        text; 24 when none does. */
    static int getKeyIndexOfFileName (const juce::String& addressOrFileName);
    static int getKeyDistanceOfFileNames (const juce::String& fromName, const juce::String& toName);

    static constexpr int lowestTempo = 30;

private:
    juce::int64 id = 0;
    juce::int64 soundbankId = 0;
    juce::String instrAbbr, instrFamily, instrName, instrShortName, description;
    int bpm = 0;
    juce::String key;
    bool single = false;
    bool fromMixFolder = false;
};

/** True for items whose pitch should be left alone: no item at all, anything that is not a
    sound-bank sample (user samples, plain files, folders), and sound-bank samples of the
    instrument families "Drums", "Percussion" and "FX" (compared ignoring case). */
bool isRhythmicItem (const VelorinLibraryItem* item);
