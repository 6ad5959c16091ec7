#pragma once

#include "params/XmlStateSerializer.h"

#include <string>

namespace kvoxControllableToolbox
{
/**
    Saves and applies the state of registered controllables as one line of command-line options:
    "--" + path + "=" + value, each token followed by one blank. Host programs are stored in this
    form.

    Writing: a parameter whose type uses indirect access writes its whole value list, the first
    entry as "--path=entry" and every further entry as a bare token; any other parameter writes its
    current value, and only when its text differs from its default's (so an all-default state is
    the empty text). Values are written by the base's value-to-text rules; a value holding a blank,
    a backslash or a dollar sign is put in double quotes, with nothing inside escaped.

    Reading: a "--path=value" token sets the parameter the path names (a token without "=" applies
    the empty text: a bool becomes false); an unknown path is skipped and a bare word ignored. A
    value in double quotes right after the "=" runs to the next double quote, blanks included; a
    whole token in double quotes is taken as the text between its quotes. Bare tokens after the
    token of an indirect-access parameter are the further entries of its value list, which the
    token empties first. So everything the writer writes reads back as it was, except texts that
    hold a double quote and list entries that begin with "--".

    Threads: saveToFile, loadFromFile and saveToString hold the base's lock for their whole run;
    loadFromString and clearState take no lock of their own (callers that need exclusion hold
    getLock()). Parameters are read and written on the calling thread. Not for the audio thread.
*/
class CommandLineStateSerializer : public ControllableStateSerializer
{
public:
    CommandLineStateSerializer();
    ~CommandLineStateSerializer() override;

    /** Appends the state text (UTF-8, no terminator) to the file, which is made when missing; 0
        when it was written, 1 when the file could not be opened or written. */
    int saveToFile (const juce::File& file) override;

    /** Applies the file's text (a missing file reads as the empty text); 0. */
    int loadFromFile (const juce::File& file) override;

    /** The live state as one line. */
    juce::String saveToString() override;

    /** Applies the options of the text; 0 (unknown paths and stray words are skipped). */
    int loadFromString (const juce::String& text) override;

    void clearState() override;

    /** Nothing: the line has no record per controllable. */
    void beginControllable (Controllable* controllable, const juce::String& prefix) override;

    /** Appends the parameter's tokens (see the class comment); transient parameters write none. */
    void writeParameter (Parameter* parameter, const juce::String& path) override;

    /** Appends "--path=" (unless valueOnly) and the value text, quoted when it holds a blank, a
        backslash or a dollar sign, then one blank. */
    virtual void appendToken (const juce::String& path, const juce::String& valueText, bool valueOnly);

    /** The text the last write produced (empty after clearState). */
    juce::String getStateText() const;

protected:
    /** The state text as UTF-8, grown token by token (a long value list stays linear to write). */
    std::string stateText;

private:
    JUCE_DECLARE_NON_COPYABLE (CommandLineStateSerializer)
};
} // namespace kvoxControllableToolbox
