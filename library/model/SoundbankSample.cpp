/*
 * Decodes audio file names into instrument, tempo, one-shot flag and key, stores the result as
 * database rows, restores samples from rows, and measures how far one musical key lies from
 * another. An import cuts the name from left to right, looks up the abbreviation in table
 * Instrument, and later writes the sample and its ancestor links inside the caller's transaction.
 * Parent and sound bank need their database ids before that write, because the rows store them. A
 * SampleStatementCache passed along spares repeated look-ups and statement preparation.
 */
#include "library/model/SoundbankSample.h"

#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/VelorinSoundbank.h"

namespace
{
/** The character at an index, or 0 outside the text. */
juce::juce_wchar charAt (const juce::String& text, int index)
{
    // Lets parseFileName() test fixed positions without checking the length first: on a name that
    // is too short, the comparison with '_' or '-' simply fails.
    return index >= 0 && index < text.length() ? text[index] : 0;
}

// A name's position is its key index, so the order must stay in step with firstMinorIndex and
// SoundbankSample::noKeyIndex.
const juce::StringArray& keyNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                           "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b",
                                           SoundbankSample::noKey };
    return names;
}

// Compared with case, since "C" and "c" are different keys. The "no key" text is in the list and
// passes too.
bool isKeyName (const juce::String& text)
{
    return keyNames().contains (text);
}

constexpr int firstMinorIndex = 12;
constexpr int semitonesPerOctave = 12;
// A minor key shares its notes with the major key three semitones higher: "a" lies 9 semitones
// above "c", and 9 + 3 = 12 is C again.
constexpr int relativeMajorOffset = 3;

bool isMinorIndex (int index) { return index >= firstMinorIndex && index < SoundbankSample::noKeyIndex; }

void logDebug (const juce::String& text)
{
    DBG (text);
    // DBG expands to nothing in release builds, which would leave the parameter unused.
    juce::ignoreUnused (text);
}
} // namespace

//==============================================================================
SampleStatementCache::SampleStatementCache (SQLiteTransaction& owner)
    : transaction (owner)
{
}

// Defined here because unique_ptr needs the complete SQLiteStatement to delete it, and the header
// only declares that class.
SampleStatementCache::~SampleStatementCache() = default;

SampleStatementCache::Instrument SampleStatementCache::lookupInstrument (const juce::String& abbreviation)
{
    const auto known = instruments.find (abbreviation);

    if (known != instruments.end())
        return known->second;

    if (instrumentQuery == nullptr)
        instrumentQuery = std::make_unique<SQLiteStatement> (transaction, "SELECT family,name,shortName FROM Instrument WHERE abbr=?;");

    // The statement is kept between calls, so the previous run has to be reset before a new value
    // is bound.
    instrumentQuery->reset();
    instrumentQuery->bindText (1, abbreviation);
    auto& row = instrumentQuery->executeQuery();

    Instrument instrument;

    if (row.next())
    {
        instrument.found = true;
        instrument.family = row.getString (0);
        instrument.name = row.getString (1);
        instrument.shortName = row.getString (2);
    }

    // A miss is stored as well, with found still false, so an unknown abbreviation shared by many
    // samples costs one query.
    instruments[abbreviation] = instrument;
    return instrument;
}

// Prepared at first use and then kept; the caller resets it before binding. The SQL must match the
// text in insertIntoDatabase(), because the same ten binds fill either statement.
SQLiteStatement& SampleStatementCache::sampleInsert()
{
    if (sampleInsertStatement == nullptr)
        sampleInsertStatement = std::make_unique<SQLiteStatement> (transaction, "INSERT INTO Sample VALUES (NULL,?,?,?,?,?,?,?,?,?,?,0);");

    return *sampleInsertStatement;
}

SQLiteStatement& SampleStatementCache::ancestorInsert()
{
    if (ancestorInsertStatement == nullptr)
        ancestorInsertStatement = std::make_unique<SQLiteStatement> (transaction, "INSERT INTO SampleAncestor VALUES (null, ?, ?)");

    return *ancestorInsertStatement;
}

//==============================================================================
SoundbankSample::SoundbankSample (const juce::String& fileName, VelorinSoundbank* newSoundbank,
                                  VelorinLibraryItem* newParent, SQLiteTransaction& transaction,
                                  const juce::String& address, SampleStatementCache* cache)
    : VelorinLibraryItem (fileName, newSoundbank, newParent)
{
    // A name that fails to decode still makes a sample; the bank's title is logged after the
    // messages from parseFileName() to show where the name came from.
    if (! parseFileName (fileName, transaction, cache) && soundbank != nullptr)
        logDebug (soundbank->getTitle());

    soundbankId = soundbank != nullptr ? soundbank->getId() : 0;
    cachedPath = address;
    description = {};
}

SoundbankSample::SoundbankSample (const juce::String& newName, VelorinSoundbank* newSoundbank,
                                  VelorinLibraryItem* newParent, SQLiteResult& row)
    : VelorinLibraryItem (newName, newSoundbank, newParent)
{
    // The column numbers follow getSampleColumns(), so a change to that list must be made here
    // too. Folder type 1 and sample type 3 are the values insertIntoDatabase() writes for a mix
    // folder and a one-shot.
    id = (juce::int64) row.getInt (1);
    cachedPath = row.getString (2);
    instrAbbr = row.getString (3);
    instrFamily = row.getString (4);
    instrName = row.getString (5);
    instrShortName = row.getString (6);
    key = row.getString (7);
    bpm = row.getInt (8);
    fromMixFolder = row.getInt (9) == 1;
    single = row.getInt (10) == 3;
    soundbankId = row.getInt64 (11);
}

SoundbankSample::~SoundbankSample() = default;

void SoundbankSample::setName (const juce::String& newName)
{
    name = newName;
    description = {};
}

VelorinLibraryItem::List& SoundbankSample::getChildren()
{
    // One empty list serves all samples, so nothing may be added through the returned reference.
    static List noChildren;
    return noChildren;
}

juce::String SoundbankSample::getSampleColumns()
{
    return "DISTINCT s.name, s.id, s.url, s.instrAbbr, i.family, i.name, i.shortName, s.key, s.bpm, s.folderType, s.sampleType, s.soundbankId";
}

// Each step cuts what it has read from the front of the rest. With "A_01bas095_4-4_e_1.wav" the
// track id is "01", the abbreviation "bas" and the tempo 95; the time signature is dropped and
// "e_1.wav" is left, which gives the key "e" unless the instrument is unpitched.
bool SoundbankSample::parseFileName (const juce::String& fileName, SQLiteTransaction& transaction,
                                     SampleStatementCache* cache)
{
    bool result = true;
    auto rest = fileName;

    // Track id: two characters, after a one-character prefix and "_" where there is one.
    const auto trackId = charAt (rest, 1) == '_' ? rest.substring (2, 4) : rest.substring (0, 2);

    if (trackId.isNotEmpty())
        rest = rest.substring (rest.indexOf (trackId) + trackId.length());

    // Only the return value records the problem; decoding goes on so that the fields are filled.
    if (SoundbankIdentity::readLeadingInt32 (trackId) == 0)
    {
        logDebug (fileName + "TRACK ID == 0");
        result = false;
    }

    constexpr int abbreviationLength = 3;
    instrAbbr = rest.substring (0, abbreviationLength);
    rest = rest.substring (abbreviationLength);

    if (instrAbbr.containsAnyOf ("0123456789"))
    {
        logDebug (fileName + " : InstrumentAbbr constains number : " + instrAbbr);
        result = false;
    }

    SampleStatementCache::Instrument instrument;

    if (cache != nullptr)
    {
        instrument = cache->lookupInstrument (instrAbbr);
    }
    else
    {
        SQLiteStatement query (transaction, "SELECT family,name,shortName FROM Instrument WHERE abbr=?;");
        query.bindText (1, instrAbbr);
        auto& row = query.executeQuery();

        if (row.next())
            instrument = { true, row.getString (0), row.getString (1), row.getString (2) };
    }

    if (instrument.found)
    {
        instrFamily = instrument.family;
        instrName = instrument.name;
        instrShortName = instrument.shortName;
    }
    else
    {
        // An unknown abbreviation stands in as the instrument's name, so the sample can still be
        // stored and listed.
        instrFamily = "OTHER";
        instrName = instrAbbr;
        instrShortName = {};
    }

    constexpr int tempoLength = 3;
    bpm = SoundbankIdentity::readLeadingInt32 (rest.substring (0, tempoLength));
    rest = rest.substring (tempoLength);

    // A time signature such as "_4-4_" follows the tempo in some names.
    constexpr int timeSignatureLength = 5;

    if (charAt (rest, 0) == '_' && charAt (rest, 2) == '-' && charAt (rest, 4) == '_')
        rest = rest.substring (timeSignatureLength);

    // Tested before the extension is cut, because the second form needs it. A one-shot has neither
    // tempo nor key, so the rest of the name is not read.
    if (rest.contains ("_s_") || rest.endsWith ("_s.wav"))
    {
        single = true;
        bpm = 0;
        key = noKey;
        description = {};
        return result;
    }

    single = false;

    const auto extension = rest.lastIndexOfIgnoreCase (".wav");

    if (extension >= 0)
        rest = rest.substring (0, extension);

    // With a part number guaranteed, the last underscore is the one behind the key: "_e" becomes
    // "_e_1" and keyPart "_e". Without it, keyPart would be empty.
    if (! (rest.endsWith ("_1") || rest.endsWith ("_2") || rest.endsWith ("_3") || rest.endsWith ("_4")))
        rest += "_1";

    const auto lastUnderscore = rest.lastIndexOfChar ('_');
    const auto keyPart = lastUnderscore >= 0 ? rest.substring (0, lastUnderscore) : rest;

    key = {};

    if (keyPart.isNotEmpty())
    {
        const auto length = keyPart.length();
        // Index of the key letter, one place further left when a sharp follows: 1 for both "_A"
        // and "_A#". A lone "#" gives -1, which the next test rejects.
        const auto letter = keyPart.getLastCharacter() == '#' ? length - 2 : length - 1;

        if (letter > 0)
        {
            const auto before = keyPart[letter - 1];

            // The letter must follow a separator or a digit from 1 to 9; otherwise the "d" that
            // ends "_pad" would pass as a key.
            if (before == '_' || before == '-' || SoundbankIdentity::readLeadingInt32 (juce::String::charToString (before)) > 0)
                key = keyPart.substring (letter);
        }
    }

    // Second try, for a key with nothing before it: in "e_1" the letter is at index 0, so the
    // first try leaves the key empty, and cutting at "_1" yields "e".
    if (! isKeyName (key))
    {
        const auto lastDash = rest.lastIndexOfChar ('-');
        auto tail = lastDash >= 0 ? rest.substring (lastDash + 1) : rest;
        const auto partMarker = tail.indexOf ("_1");

        if (partMarker >= 0)
            tail = tail.substring (0, partMarker);

        key = tail;
    }

    // Drums and percussion get no key even when the name holds one.
    const auto unpitched = instrFamily.equalsIgnoreCase ("Drums") || instrFamily.equalsIgnoreCase ("Percussion");

    if (! isKeyName (key) || unpitched)
        key = noKey;

    description = {};
    return result;
}

juce::String SoundbankSample::getTempoGroup() const
{
    if (! hasTempo())
        return noKey;

    // Integer division drops the last digit, so a group includes its lower bound but not its
    // upper: 100 BPM falls in "100 - 110".
    const auto low = bpm / 10 * 10;
    return juce::String::formatted ("%03d", low) + " - " + juce::String::formatted ("%03d", low + 10);
}

int SoundbankSample::getSampleType() const
{
    // Tested first, so a one-shot whose abbreviation is "mix" still counts as a one-shot.
    if (single)
        return 3;

    return instrAbbr == "mix" ? 1 : 2;
}

juce::String SoundbankSample::insertIntoDatabase (SQLiteTransaction& transaction, SampleStatementCache* cache)
{
    const auto parentId = parent != nullptr ? parent->getId() : (juce::int64) 0;
    // A sample restored without its bank object falls back on the bank id read from its row.
    const auto bankId = soundbank != nullptr ? soundbank->getId() : soundbankId;

    std::unique_ptr<SQLiteStatement> ownStatement;
    SQLiteStatement* insert = nullptr;

    if (cache != nullptr)
    {
        insert = &cache->sampleInsert();
        insert->reset();
    }
    else
    {
        ownStatement = std::make_unique<SQLiteStatement> (transaction, "INSERT INTO Sample VALUES (NULL,?,?,?,?,?,?,?,?,?,?,0);");
        insert = ownStatement.get();
    }

    insert->bindText (1, getName());
    insert->bindText (2, getPath());
    insert->bindInt64 (3, bankId);
    insert->bindInt64 (4, parentId);
    insert->bindText (5, instrAbbr);
    insert->bindInt (6, bpm);
    insert->bindText (7, getTempoGroup());
    insert->bindText (8, key);
    insert->bindInt (9, getSampleType());
    insert->bindInt (10, fromMixFolder ? 1 : 2);
    // The new id must be set before insertAncestors() runs, since each link row stores it.
    id = insert->executeInsert();

    auto& connection = transaction.getConnection();

    // The error test comes first, so no links are written for a sample whose own row failed.
    // Ending the transaction is left to the caller.
    if (connection.hasErrors() || insertAncestors (transaction, cache) != 0)
        return connection.getErrorText();

    return {};
}

int SoundbankSample::insertAncestors (SQLiteTransaction& transaction, SampleStatementCache* cache)
{
    std::unique_ptr<SQLiteStatement> ownStatement;
    auto* insert = cache != nullptr ? &cache->ancestorInsert() : nullptr;

    if (insert == nullptr)
    {
        ownStatement = std::make_unique<SQLiteStatement> (transaction, "INSERT INTO SampleAncestor VALUES (null, ?, ?)");
        insert = ownStatement.get();
    }

    auto& connection = transaction.getConnection();

    for (auto* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent().get())
    {
        insert->reset();
        insert->bindInt64 (1, id);
        insert->bindInt64 (2, ancestor->getId());
        insert->executeInsert();

        // Stops at the first failure; links already written stay in the transaction until the
        // caller ends it.
        if (connection.hasErrors())
            return -1;
    }

    return 0;
}

juce::String SoundbankSample::getDescription()
{
    if (description.isEmpty())
    {
        juce::String text;

        if (hasTempo())
            text << bpm << " BPM ";

        text << instrShortName;

        // Trimmed because the "no key" text begins with a space.
        if (key.isNotEmpty() && key.trim() != "(N/A)")
            text << " KEY " << key;

        description = text;
    }

    return description;
}

juce::StringArray SoundbankSample::getKeyNames()
{
    return keyNames();
}

int SoundbankSample::getKeyDistance (int a, int b)
{
    if (a == noKeyIndex || b == noKeyIndex)
        return 0;

    auto distance = b - a;

    // Moves the minor side up to its relative major. From C (0) to a (21) the distance becomes 21
    // + 3 = 24, a shift of 0.
    if (isMinorIndex (a) != isMinorIndex (b))
        distance += isMinorIndex (b) ? relativeMajorOffset : -relativeMajorOffset;

    // The distance is never below -26, so adding 36 keeps the left side of % positive. C to G
    // gives 7, which is more than half an octave and becomes -5.
    const auto shift = (distance + 3 * semitonesPerOctave) % semitonesPerOctave;
    return shift <= semitonesPerOctave / 2 ? shift : shift - semitonesPerOctave;
}

int SoundbankSample::getKeyIndexOfFileName (const juce::String& text)
{
    const auto slash = text.lastIndexOfChar ('/');
    const auto fileName = slash >= 0 ? text.substring (slash + 1) : text;
    const auto& names = keyNames();

    // The underscores on both sides keep "_C_" from matching "_C#_" or a letter inside a word.
    for (int k = 0; k < names.size(); ++k)
        if (fileName.contains ("_" + names[k] + "_"))
            return k;

    return noKeyIndex;
}

int SoundbankSample::getKeyDistanceOfFileNames (const juce::String& fromName, const juce::String& toName)
{
    return getKeyDistance (getKeyIndexOfFileName (fromName), getKeyIndexOfFileName (toName));
}

bool isRhythmicItem (const VelorinLibraryItem* item)
{
    // The cast gives null for a null item as well as for another type, so one test covers both.
    const auto* sample = dynamic_cast<const SoundbankSample*> (item);
    if (sample == nullptr)
        return true;

    const auto family = sample->getInstrumentFamily();
    return family.equalsIgnoreCase ("Drums") || family.equalsIgnoreCase ("Percussion") || family.equalsIgnoreCase ("FX");
}
