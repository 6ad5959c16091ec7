#pragma once

#include "params/ControllableAPI.h"

#include <memory>

namespace kvoxControllableToolbox
{
using kvoxControllableAPI::Controllable;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterValue;

/**
    Saves the current values of whole groups of parameters and writes them back. Controllables are
    registered with a name prefix; a save walks every non-transient parameter of every registered
    controllable, a restore finds each saved parameter again by prefix and name.

    This base owns the registry, the walk and the value-to-text rules; a derived class gives them a
    document form. Register every controllable before the serializer is used; the registry is not
    locked. The serializer's re-entrant lock guards its own document only, never the parameters,
    which are read and written on the calling thread through their own getters and setters.
*/
class ControllableStateSerializer : public virtual juce::ReferenceCountedObject
{
public:
    ~ControllableStateSerializer() override;

    /** Writes the live state to the file; 0 when it was written, 1 when not. */
    virtual int saveToFile (const juce::File& file) = 0;

    /** Reads a state from the file and applies it; the result of applying it. */
    virtual int loadFromFile (const juce::File& file) = 0;

    /** The live state as one document text. */
    virtual juce::String saveToString() = 0;

    /** Reads a state from the text and applies it; the result of applying it. */
    virtual int loadFromString (const juce::String& text) = 0;

    /** Empties the document before a write. */
    virtual void clearState() = 0;

    /** Starts the record of one registered controllable during a write. */
    virtual void beginControllable (Controllable* controllable, const juce::String& prefix) = 0;

    /** Records one parameter of the controllable begun last; path is prefix + "." + name (or the
        name alone under an empty prefix). */
    virtual void writeParameter (Parameter* parameter, const juce::String& path) = 0;

    /** The saved text of a value, by the kind of its parameter: "true"/"false", plain decimals,
        fixed point with ten decimals (whatever the locale), or the text itself; empty for null. */
    virtual juce::String valueToString (ParameterValue* value);

    /** Writes a saved text into a value through its setters: bool is true only for "true" (case
        counts); int reads like atoi (clamped to the int range); double reads the leading decimal
        number (0 when none); text is taken as it is. The setters' status is ignored. */
    virtual void setValueFromString (ParameterValue* value, const juce::String& text);

    /** Registers a controllable (keeping a reference) under a prefix, which may be empty. The same
        controllable may be registered again under another prefix. */
    void addControllable (Controllable* controllable, const juce::String& prefix);

    /** Rebuilds the document from the live parameters; returns 0. Takes no lock: hold getLock(). */
    int writeState();

    /** The parameter a path names, or null: the first registered controllable whose prefix starts
        the path (the prefix and the one separator character after it are removed), or whose prefix
        is empty (the whole path is the name), and that has a parameter of that name. */
    Parameter* findParameter (const juce::String& path);

    /** The re-entrant lock held by the document operations. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    int getNumControllables() const noexcept { return controllables.size(); }

protected:
    ControllableStateSerializer() = default;

    juce::ReferenceCountedArray<Controllable> controllables;
    juce::StringArray prefixes;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE (ControllableStateSerializer)
};

//==============================================================================
/**
    The XML state document: a "state" root, one "c" element per registration (with a "prefix"
    attribute unless the prefix is empty), one "p" per saved parameter with "name" and (for a value
    that is not null) "value", and one "v" text element per value-list entry. Written in JUCE's
    default text format (declaration, CR LF line ends, two-space indents). User banks, loop copies,
    program and plug-in state are stored in it, so the bytes written must stay as they are.

    A restore compares every saved text with the live one and writes only what differs; change
    notifications are held back until the whole restore is over, then each changed parameter
    informs its listeners once (synchronous listeners on the restoring thread).

    Bad documents: text that is not XML, that declares a DTD (it could name files for the reader
    to open, and entities that expand into each other) or that nests elements absurdly deep is
    refused before anything is applied; the serializer then holds an empty "state" element and stays usable. Parameter
    elements with unknown names and value lists longer than maxValueListEntries are skipped and
    reported (restoreIncomplete, getLastRestoreReport and one warning line).
*/
class XmlStateSerializer : public ControllableStateSerializer
{
public:
    /** Results of the restoring operations. */
    enum RestoreResult
    {
        restoreOk = 0,          ///< every parameter element was applied
        restoreNoDocument = 1,  ///< no usable document: nothing was applied
        restoreIncomplete = 2   ///< applied, but some parameter elements were skipped
    };

    /** The longest value list taken from a document; a longer one leaves the live list as it is. */
    static constexpr int maxValueListEntries = 65536;

    /** The deepest element nesting a document may have (a state document has four levels). */
    static constexpr int maxNestingDepth = 64;

    /** How many skipped paths a report keeps. */
    static constexpr int maxReportedPaths = 32;

    /** What the last restore did with the parameter elements of its document. */
    struct RestoreReport
    {
        int parametersFound = 0;        ///< elements whose parameter was found and compared
        int unknownNames = 0;           ///< elements no registered controllable knows
        int oversizedLists = 0;         ///< value lists too long to take (their values were applied)
        juce::StringArray skippedPaths; ///< paths of the skipped elements and lists, the first few

        bool isComplete() const noexcept { return unknownNames == 0 && oversizedLists == 0; }
    };

    XmlStateSerializer();
    ~XmlStateSerializer() override;

    /** Writes through a temporary file beside the target, so a failed save keeps the old file. */
    int saveToFile (const juce::File& file) override;

    /** restoreNoDocument when the file is missing, unreadable or not a state document. */
    int loadFromFile (const juce::File& file) override;
    juce::String saveToString() override;
    int loadFromString (const juce::String& text) override;
    void clearState() override;
    void beginControllable (Controllable* controllable, const juce::String& prefix) override;
    void writeParameter (Parameter* parameter, const juce::String& path) override;

    /** A copy of the freshly written state element. */
    virtual juce::XmlElement getStateXml();

    /** Applies a copy of the element (any tag) as the state; the caller keeps its element. */
    virtual int restoreFromXml (const juce::XmlElement& element);

    /** Makes the document's root the state and applies it; restoreNoDocument when it has none.
        The document is parsed as given: read outside text through loadFromString or loadFromFile,
        which refuse documents with a DTD or absurd nesting first. */
    virtual int restoreFromDocument (juce::XmlDocument& document);

    /** Writes the state element into the registered parameters (see the class comment). */
    virtual int applyState();

    /** True when the parameter holds text (neither a flag nor a number): text is written on the
        message thread only. */
    static bool holdsText (Parameter& parameter);

    /** Applies a copy of the element like restoreFromXml, except its text parameters: their
        elements go into texts instead (a "state" element of its own, same controllable elements),
        to be applied later with restoreFromXml on the message thread. The result as
        restoreFromXml's. */
    int restoreAllButTexts (const juce::XmlElement& element, juce::XmlElement& texts);

    /** The live state as getStateXml gives it, with each parameter element of the pending state
        in place of the live element of the same prefix and name: what a save holds while those
        values wait to be applied. */
    juce::XmlElement getStateXmlWith (const juce::XmlElement& pending);

    /** Appends a "v" element holding the value's text. */
    virtual void writeValueElement (juce::XmlElement& parent, ParameterValue* value);

    /** The report of the last restore (empty before the first). */
    RestoreReport getLastRestoreReport();

private:
    int restoreFromText (const juce::String& text);
    int applyState (juce::XmlElement* textsToHoldBack);
    void replaceState (std::unique_ptr<juce::XmlElement> newState);
    bool restoreValueList (Parameter& parameter, const juce::XmlElement& parameterElement);
    void restoreValue (Parameter& parameter, const juce::XmlElement& parameterElement);

    std::unique_ptr<juce::XmlElement> stateElement;
    juce::XmlElement* currentControllableElement = nullptr;
    RestoreReport lastReport;
};

/** The root element of a state document's text, or null when the text is not XML, declares a DTD,
    nests deeper than XmlStateSerializer::maxNestingDepth or would trip the framework's parser
    (each refusal logged as a warning). The one reader of outside state text. */
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);

/** The state element of one controllable, registered with the empty prefix: a "state" element
    with one "c" element without a prefix, so it can be restored into another controllable of the
    same kind. */
juce::XmlElement createControllableStateXml (Controllable* controllable);

/** Applies such an element to a controllable; the result of XmlStateSerializer::restoreFromXml. */
int restoreControllableStateFromXml (Controllable* controllable, const juce::XmlElement& element);
} // namespace kvoxControllableToolbox
