/*
 * Checks how parameter values turn into command line text such as "--loop3.slices=12 " and back
 * again. Most tests build a loop with one parameter of each kind, change values or load a text,
 * and compare the saved text or the resulting values. Saving writes just the values that differ
 * from their defaults, in the order in which the parameters were added. Loading applies tokens
 * from left to right to the registered names, and passes over names it does not know. The round
 * trip tests combine both directions with random values and with ill-formed bytes.
 */
#include "ParamsTestSupport.h"

#include "params/CommandLineStateSerializer.h"
#include "params/Controllables.h"
#include "params/TextDecoding.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace kvoxControllableLib;
using kvoxControllableToolbox::CommandLineStateSerializer;
using velorin::test::makeParameter;
using velorin::test::ParameterDefPtr;

namespace
{
using SerializerPtr = juce::ReferenceCountedObjectPtr<CommandLineStateSerializer>;
using ControllablePtr = juce::ReferenceCountedObjectPtr<BasicControllable>;

/** A loop's settings of every kind, registered under "loop3" (or another prefix). */
struct LoopLine
{
    // Builds a loop whose values all equal their defaults, so that a fresh one saves as the empty
    // text and each test sees just its own changes.
    explicit LoopLine (const juce::String& prefix = "loop3")
    {
        gain->getMinimum()->setFloat (0.0);
        gain->getMaximum()->setFloat (4.0);
        // Default and value are set to the same number. A value that differed from its default
        // would show up in every saved text.
        gain->getDefaultValue()->setFloat (1.0);
        gain->getValue()->setFloat (1.0);
        title->getDefaultValue()->setString ("Loop");
        title->getValue()->setString ("Loop");

        // This order is the order of the tokens in the saved text: reverse comes before title,
        // whichever was changed first.
        for (auto* p : { reverse.get(), slices.get(), gain.get(), title.get(), snapTimes.get(), tags.get() })
            controllable->addParameter (p, false);

        // The flag marks the parameter as transient, which keeps it out of the saved text even
        // when its value changes.
        controllable->addParameter (trigger.get(), true);
        serializer->addControllable (controllable.get(), prefix);
    }

    // Renders each list entry with the serializer's own text form, so lists of numbers and of
    // texts compare the same way. Numbers come out with ten decimals: 0.5 reads "0.5000000000".
    juce::StringArray listOf (kvoxControllableAPI::Parameter& p)
    {
        juce::StringArray texts;

        for (auto* entry : p.getValueList()->getValues())
            texts.add (serializer->valueToString (entry));

        return texts;
    }

    // The member initializers run before the constructor's body, so the parameters and the
    // serializer exist by the time they are registered.
    ControllablePtr controllable { new BasicControllable() };
    ParameterDefPtr reverse { makeParameter (sharedBoolType, "reverse") };
    ParameterDefPtr slices { makeParameter (sharedIntType, "slices") };
    ParameterDefPtr gain { makeParameter (sharedFloatType, "gain") };
    ParameterDefPtr title { makeParameter (sharedStringType, "title") };
    ParameterDefPtr snapTimes { makeParameter (sharedIndirectFloatType, "snapTimes") };
    ParameterDefPtr tags { makeParameter (sharedIndirectStringType, "tags") };
    ParameterDefPtr trigger { makeParameter (sharedBoolType, "trigger") };
    SerializerPtr serializer { new CommandLineStateSerializer() };
};

TEST (CommandLineStateSerializer, AllDefaultsSaveAsTheEmptyText)
{
    LoopLine line;
    EXPECT_EQ (line.serializer->saveToString(), "");

    line.trigger->getValue()->setBool (true); // transient: never written
    EXPECT_EQ (line.serializer->saveToString(), "");
}

TEST (CommandLineStateSerializer, WritesOneTokenPerChangedValueEachFollowedByOneBlank)
{
    // One change to a fresh loop and the complete text it must save as.
    struct Case
    {
        const char* what;
        std::function<void (LoopLine&)> change;
        const char* expected;
    };

    // The blank after a token belongs to it, including the last one, so texts can be joined
    // without a separator. A blank, a backslash or a dollar sign brings quotes around the text,
    // while "=" does not. The backslash is written once, not doubled. List entries are each
    // followed by a blank too, so the empty third tag shows only as a second blank after "c".
    const std::vector<Case> cases {
        { "bool", [] (LoopLine& l) { l.reverse->getValue()->setBool (true); }, "--loop3.reverse=true " },
        { "int", [] (LoopLine& l) { l.slices->getValue()->setInt (-16); }, "--loop3.slices=-16 " },
        { "double, ten decimals", [] (LoopLine& l) { l.gain->getValue()->setFloat (0.125); }, "--loop3.gain=0.1250000000 " },
        { "text", [] (LoopLine& l) { l.title->getValue()->setString ("Kick=1"); }, "--loop3.title=Kick=1 " },
        { "empty text", [] (LoopLine& l) { l.title->getValue()->setString (""); }, "--loop3.title= " },
        { "text with a blank", [] (LoopLine& l) { l.title->getValue()->setString ("x y"); }, "--loop3.title=\"x y\" " },
        { "text with a backslash", [] (LoopLine& l) { l.title->getValue()->setString ("C:\\a"); }, "--loop3.title=\"C:\\a\" " },
        { "text with a dollar", [] (LoopLine& l) { l.title->getValue()->setString ("$5"); }, "--loop3.title=\"$5\" " },
        { "value list", [] (LoopLine& l) {
              l.snapTimes->getValueList()->addFloat (0.25);
              l.snapTimes->getValueList()->addFloat (2.0);
          },
          "--loop3.snapTimes=0.2500000000 2.0000000000 " },
        { "text list with blanks", [] (LoopLine& l) {
              l.tags->getValueList()->addString ("a b");
              l.tags->getValueList()->addString ("c");
              l.tags->getValueList()->addString ("");
          },
          "--loop3.tags=\"a b\" c  " },
        { "in order of the parameters", [] (LoopLine& l) {
              l.title->getValue()->setString ("T");
              l.reverse->getValue()->setBool (true);
          },
          "--loop3.reverse=true --loop3.title=T " },
    };

    for (const auto& c : cases)
    {
        // A new loop for each case keeps the changes from adding up.
        LoopLine line;
        c.change (line);
        EXPECT_EQ (line.serializer->saveToString(), c.expected) << c.what;
        // The serializer keeps the text it saved last, and getStateText() hands out that same
        // text.
        EXPECT_EQ (line.serializer->getStateText(), c.expected) << c.what;
    }
}

TEST (CommandLineStateSerializer, AnEmptyPrefixWritesTheBareName)
{
    LoopLine line ("");
    line.slices->getValue()->setInt (4);
    EXPECT_EQ (line.serializer->saveToString(), "--slices=4 ");

    // Clearing drops the kept text, which still held "--slices=4 " from the save above.
    line.serializer->clearState();
    EXPECT_EQ (line.serializer->getStateText(), "");
}

TEST (CommandLineStateSerializer, ReadsKnownNamesSkipsUnknownOnesAndIgnoresWords)
{
    LoopLine line;
    // Unknown names and stray words do not count as errors, so the result is still 0. A token is
    // split at its first "=", which leaves "a=b" as the title.
    EXPECT_EQ (line.serializer->loadFromString ("--loop3.slices=12 --loop3.nothing=5 word --loop9.gain=2 "
                                                "--loop3.gain=2.5 --loop3.title=a=b"),
               0);

    EXPECT_EQ (line.slices->getValue()->getInt(), 12);
    EXPECT_DOUBLE_EQ (line.gain->getValue()->getFloat(), 2.5);
    EXPECT_EQ (line.title->getValue()->getString(), "a=b");
}

TEST (CommandLineStateSerializer, ATokenWithoutEqualsAppliesTheEmptyText)
{
    LoopLine line;
    // Both values start away from false and 0, so the assertions fail if the tokens are merely
    // skipped.
    line.reverse->getValue()->setBool (true);
    line.slices->getValue()->setInt (9);

    // The empty text goes through the usual conversion for each type: it reads as false, as an
    // empty title and as 0.
    line.serializer->loadFromString ("--loop3.reverse --loop3.title --loop3.slices");

    EXPECT_FALSE (line.reverse->getValue()->getBool());
    EXPECT_EQ (line.title->getValue()->getString(), "");
    EXPECT_EQ (line.slices->getValue()->getInt(), 0);
}

TEST (CommandLineStateSerializer, QuotedValuesAndQuotedTokensKeepTheirBlanks)
{
    LoopLine line;
    line.serializer->loadFromString ("--loop3.title=\"x  y\" --loop3.slices=3");
    EXPECT_EQ (line.title->getValue()->getString(), "x  y");
    EXPECT_EQ (line.slices->getValue()->getInt(), 3);

    // A whole token in quotes, and an unterminated quote that runs to the end.
    line.serializer->loadFromString ("\"--loop3.title=p q\" --loop3.slices=5 --loop3.gain=\"3");
    // The quotes may enclose the name as well as the value, and they are removed in both forms.
    EXPECT_EQ (line.title->getValue()->getString(), "p q");
    EXPECT_EQ (line.slices->getValue()->getInt(), 5);
    EXPECT_DOUBLE_EQ (line.gain->getValue()->getFloat(), 3.0);
}

TEST (CommandLineStateSerializer, BytesThatAreNotUtf8ReadAsWellFormedTextThatSavesBackUnchanged)
{
    // An overlong form once read back shorter each time it was saved and loaded again.
    for (const char* bytes : { "--loop3.title=\"\xc1\xa9 x\"", "--loop3.title=\"k\xc1\xa9 $1\" --loop3.slices=2",
                               "--loop3.title=\xe0\x80\xaf", "--loop3.title=\"\xed\xa0\x80 \xf4\x90\x80\x80\"" })
    {
        LoopLine line;
        line.serializer->loadFromString (juce::String::createStringFromData (bytes, (int) std::strlen (bytes)));
        const auto title = line.title->getValue()->getString();
        // Decoding the title's own bytes must give the title again, which shows that loading has
        // already replaced whatever was ill-formed.
        EXPECT_EQ (velorin::decodeUtf8 (title.toRawUTF8(), title.getNumBytesAsUTF8()), title) << bytes;

        const auto saved = line.serializer->saveToString();
        // Puts the title back to its default, so that a second load which changed nothing would be
        // noticed.
        line.title->getValue()->setString ("Loop");
        line.serializer->loadFromString (saved);
        EXPECT_EQ (line.title->getValue()->getString(), title) << bytes;
        // Saving once more must give the same text: from the first load on, the value no longer
        // drifts.
        EXPECT_EQ (line.serializer->saveToString(), saved) << bytes;
    }
}

TEST (CommandLineStateSerializer, AListIsEmptiedFirstThenFilledFromTheBareTokensThatFollow)
{
    LoopLine line;
    // These entries must be gone after loading. If the load merely appended, 9 and 8 would come
    // before 0.5.
    line.snapTimes->getValueList()->addFloat (9.0);
    line.snapTimes->getValueList()->addFloat (8.0);
    line.tags->getValueList()->addString ("old");

    // The listener is checked without pumping the message loop, so it has to be called while the
    // text is being loaded.
    velorin::test::RecordingListener listener;
    velorin::test::Registration registration (line.snapTimes.get(), &listener, true);

    line.serializer->loadFromString ("--loop3.snapTimes=0.5 1.5 4 stray --loop3.slices=2 ignored --loop3.tags=\"n w\"");

    // Each bare word after a list token becomes an entry, up to the next token with a name.
    // "stray" is no number and therefore reads as 0, which makes four entries.
    EXPECT_EQ (line.listOf (*line.snapTimes), juce::StringArray ({ "0.5000000000", "1.5000000000", "4.0000000000", "0.0000000000" }));
    // Just a lower bound, as emptying and filling may each inform the listener.
    EXPECT_GE (listener.calls.load(), 1);
    // "ignored" follows a parameter that is not a list, so it is dropped and the 2 stays.
    EXPECT_EQ (line.slices->getValue()->getInt(), 2);
    EXPECT_EQ (line.listOf (*line.tags), juce::StringArray ({ "n w" }));
}

TEST (CommandLineStateSerializer, SaveThenLoadRestoresEveryValue)
{
    // The fixed seed repeats the same sequence in each run, so a failing round can be reproduced.
    juce::Random random (81);
    // Blanks, backslashes and dollar signs (the quoted forms), "=" and a character beyond ASCII.
    const auto alphabet = juce::String::fromUTF8 ("ab z\\$.=9_\xc3\xa9");
    // Gives texts of zero to seven characters, so the empty text is covered as well.
    const auto randomText = [&] {
        juce::String text;

        for (int n = random.nextInt (8); --n >= 0;)
            text += juce::String::charToString (alphabet[random.nextInt (alphabet.length())]);

        return text;
    };

    for (int round = 0; round < 50; ++round)
    {
        LoopLine source;
        source.reverse->getValue()->setBool (random.nextBool());
        source.slices->getValue()->setInt (random.nextInt ({ -1000, 1000 }));
        // Rounding to a millionth keeps the number within the ten decimals of the saved text.
        // 1.234567 is written as 1.2345670000 and reads back as the same double.
        source.gain->getValue()->setFloat (std::round (random.nextDouble() * 4.0e6) / 1.0e6);
        source.title->getValue()->setString (randomText());

        // Each list gets one to four entries. An empty list equals its default and writes no
        // token, so the "stale" entry of the target would stay and the lists would differ.
        for (int n = 1 + random.nextInt (4); --n >= 0;)
        {
            source.tags->getValueList()->addString (randomText());
            // Multiples of an eighth, such as 7.875, are exact both in binary and in ten decimals.
            source.snapTimes->getValueList()->addFloat (random.nextInt (64) / 8.0);
        }

        const auto text = source.serializer->saveToString();

        LoopLine target;
        // Loading must remove this entry before it adds the saved ones.
        target.tags->getValueList()->addString ("stale");
        ASSERT_EQ (target.serializer->loadFromString (text), 0);

        EXPECT_EQ (target.reverse->getValue()->getBool(), source.reverse->getValue()->getBool()) << text;
        EXPECT_EQ (target.slices->getValue()->getInt(), source.slices->getValue()->getInt()) << text;
        EXPECT_DOUBLE_EQ (target.gain->getValue()->getFloat(), source.gain->getValue()->getFloat()) << text;
        EXPECT_EQ (target.title->getValue()->getString(), source.title->getValue()->getString()) << text;
        EXPECT_EQ (target.listOf (*target.tags), source.listOf (*source.tags)) << text;
        EXPECT_EQ (target.listOf (*target.snapTimes), source.listOf (*source.snapTimes)) << text;
        // Comparing the texts as well covers the complete saved state, including the order of its
        // tokens.
        EXPECT_EQ (target.serializer->saveToString(), text);
    }
}

TEST (CommandLineStateSerializer, SavingToAFileAppendsAndAMissingFileLoadsAsEmpty)
{
    // Deletes its file when it goes out of scope.
    const juce::TemporaryFile temporary;
    const auto& file = temporary.getFile();

    LoopLine line;
    line.slices->getValue()->setInt (7);
    EXPECT_EQ (line.serializer->saveToFile (file), 0);
    line.title->getValue()->setString ("a b");
    EXPECT_EQ (line.serializer->saveToFile (file), 0);
    // The second save appends the whole state again, not just the title, so slices appears twice.
    // The blank at the end of the first save separates the two.
    EXPECT_EQ (file.loadFileAsString(), "--loop3.slices=7 --loop3.slices=7 --loop3.title=\"a b\" ");

    LoopLine reader;
    // The repeated token is applied twice, and with equal values the result is the same as for
    // one.
    EXPECT_EQ (reader.serializer->loadFromFile (file), 0);
    EXPECT_EQ (reader.slices->getValue()->getInt(), 7);
    EXPECT_EQ (reader.title->getValue()->getString(), "a b");

    LoopLine untouched;
    // A missing file is no error: the result is 0 and the values stay at their defaults.
    EXPECT_EQ (untouched.serializer->loadFromFile (file.getSiblingFile ("missing")), 0);
    EXPECT_EQ (untouched.serializer->saveToString(), "");

    // A file that cannot be written is not reported as saved.
    EXPECT_EQ (line.serializer->saveToFile (file.getChildFile ("below-a-file")), 1);
}
} // namespace
