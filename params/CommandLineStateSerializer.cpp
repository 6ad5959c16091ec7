#include "params/CommandLineStateSerializer.h"

#include "params/TextDecoding.h"

#include <string_view>

namespace kvoxControllableToolbox
{
using kvoxControllableAPI::ParameterPtr;

namespace
{
    constexpr char blank = ' ';
    constexpr char quote = '"';
    constexpr std::string_view optionStart = "--";

    bool needsQuotes (std::string_view text)
    {
        return text.find_first_of (" \\$") != std::string_view::npos;
    }

    /** Bytes that are not well-formed UTF-8 (an overlong form, a cut-short sequence) become
        U+FFFD: the framework's reader takes them apart differently each time they pass, so a
        saved line would not read back as it was written. */
    juce::String fromUtf8 (std::string_view text)
    {
        return velorin::decodeUtf8 (text.data(), text.size());
    }

    bool usesIndirectAccess (Parameter& parameter)
    {
        auto* type = parameter.getType();
        return type != nullptr && type->usesIndirectAccess();
    }

    /**
        Splits a state text into its tokens. Works on the UTF-8 bytes: every character that splits
        a token is ASCII, so no multi-byte character is ever cut.
    */
    class TokenReader
    {
    public:
        explicit TokenReader (std::string_view stateText) : text (stateText) {}

        struct Token
        {
            bool isOption = false;    ///< began with "--": name and value are set
            std::string_view name;    ///< option: the text between "--" and the first "="
            std::string_view value;   ///< option: what follows the first "="; otherwise the word
        };

        /** The next token, or false at the end of the text. */
        bool next (Token& token)
        {
            if (position >= text.size())
                return false;

            token = {};
            std::string_view word;

            if (text[position] == quote)
            {
                // A whole token in quotes: the text up to the next quote, blanks included.
                word = takeUpTo (position + 1, quote);
            }
            else
            {
                const auto end = std::min (text.find (blank, position), text.size());
                word = text.substr (position, end - position);
                const auto equals = word.find ('=');

                if (startsWithOption (word) && equals != std::string_view::npos && equals + 1 < word.size()
                    && word[equals + 1] == quote)
                {
                    // "--path="value with blanks"": the value runs to the next quote.
                    token.isOption = true;
                    token.name = word.substr (optionStart.size(), equals - optionStart.size());
                    token.value = takeUpTo (position + equals + 2, quote);
                    return true;
                }

                position = end + 1;
            }

            if (startsWithOption (word))
            {
                token.isOption = true;
                const auto equals = word.find ('=');
                token.name = word.substr (optionStart.size(), equals == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : equals - optionStart.size());
                token.value = equals == std::string_view::npos ? std::string_view() : word.substr (equals + 1);
            }
            else
            {
                token.value = word;
            }

            return true;
        }

    private:
        static bool startsWithOption (std::string_view word)
        {
            return word.substr (0, optionStart.size()) == optionStart;
        }

        /** The text from start to the next occurrence of the terminator (or to the end); moves past
            the terminator and the blank after it. */
        std::string_view takeUpTo (size_t start, char terminator)
        {
            start = std::min (start, text.size());
            const auto end = std::min (text.find (terminator, start), text.size());
            position = end + 1;

            if (position < text.size() && text[position] == blank)
                ++position;

            return text.substr (start, end - start);
        }

        std::string_view text;
        size_t position = 0;
    };
} // namespace

//==============================================================================
CommandLineStateSerializer::CommandLineStateSerializer() = default;
CommandLineStateSerializer::~CommandLineStateSerializer() = default;

int CommandLineStateSerializer::saveToFile (const juce::File& file)
{
    constexpr size_t bufferBytes = 16384;
    const juce::ScopedLock sl (lock);
    writeState();

    // The stream opens at the end of an existing file: the state is appended.
    juce::FileOutputStream stream (file, bufferBytes);

    if (! stream.openedOk())
        return 1;

    const bool written = stream.write (stateText.data(), stateText.size());
    stream.flush();
    return written && stream.getStatus().wasOk() ? 0 : 1;
}

int CommandLineStateSerializer::loadFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    juce::String text;

    if (file.existsAsFile())
    {
        juce::FileInputStream stream (file);

        if (stream.openedOk())
            text = stream.readEntireStreamAsString();
    }

    return loadFromString (text);
}

juce::String CommandLineStateSerializer::saveToString()
{
    const juce::ScopedLock sl (lock);
    writeState();
    return getStateText();
}

juce::String CommandLineStateSerializer::getStateText() const
{
    return fromUtf8 (stateText);
}

int CommandLineStateSerializer::loadFromString (const juce::String& text)
{
    const std::string_view utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    TokenReader reader (utf8);
    TokenReader::Token token;

    // The indirect-access parameter whose value list the bare tokens that follow extend; its
    // listeners hear of the new list once it is complete.
    ParameterPtr listOwner;

    const auto closeList = [&listOwner] {
        if (listOwner != nullptr)
            if (auto* list = listOwner->getValueList())
                list->notifyChanged (list);

        listOwner = nullptr;
    };

    while (reader.next (token))
    {
        if (! token.isOption)
        {
            if (listOwner != nullptr)
                if (auto* list = listOwner->getValueList())
                    setValueFromString (list->addDefaultValue(), fromUtf8 (token.value));

            continue;
        }

        closeList();
        auto* parameter = findParameter (fromUtf8 (token.name));

        if (parameter == nullptr)
            continue;

        const auto valueText = fromUtf8 (token.value);

        if (usesIndirectAccess (*parameter))
        {
            if (auto* list = parameter->getValueList())
            {
                list->clear();
                setValueFromString (list->addDefaultValue(), valueText);
                listOwner = parameter;
            }
        }

        setValueFromString (parameter->getValue(), valueText);
    }

    closeList();
    return 0;
}

void CommandLineStateSerializer::clearState()
{
    stateText.clear();
}

void CommandLineStateSerializer::beginControllable (Controllable*, const juce::String&)
{
}

void CommandLineStateSerializer::writeParameter (Parameter* parameter, const juce::String& path)
{
    if (parameter == nullptr || parameter->isTransient())
        return;

    if (usesIndirectAccess (*parameter))
    {
        if (auto* list = parameter->getValueList())
        {
            const auto& entries = list->getValues();

            for (int i = 0; i < entries.size(); ++i)
                appendToken (path, valueToString (entries.getUnchecked (i).get()), i > 0);
        }

        return;
    }

    auto* value = parameter->getValue();

    if (value == nullptr || value->isNull())
        return;

    const auto text = valueToString (value);

    if (text != valueToString (parameter->getDefaultValue()))
        appendToken (path, text, false);
}

void CommandLineStateSerializer::appendToken (const juce::String& path, const juce::String& valueText, bool valueOnly)
{
    const std::string_view value (valueText.toRawUTF8(), valueText.getNumBytesAsUTF8());

    if (! valueOnly)
    {
        stateText.append (optionStart);
        stateText.append (path.toRawUTF8(), path.getNumBytesAsUTF8());
        stateText.push_back ('=');
    }

    const bool quoted = needsQuotes (value);

    if (quoted)
        stateText.push_back (quote);

    stateText.append (value);

    if (quoted)
        stateText.push_back (quote);

    stateText.push_back (blank);
}
} // namespace kvoxControllableToolbox
