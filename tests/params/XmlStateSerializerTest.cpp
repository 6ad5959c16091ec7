#include "ParamsTestSupport.h"

#include "params/Controllables.h"
#include "params/XmlStateSerializer.h"

#include <vector>

using namespace kvoxControllableLib;
using kvoxControllableToolbox::createControllableStateXml;
using kvoxControllableToolbox::restoreControllableStateFromXml;
using kvoxControllableToolbox::XmlStateSerializer;
using velorin::test::ParameterDefPtr;
using velorin::test::RecordingListener;

namespace
{
using SerializerPtr = juce::ReferenceCountedObjectPtr<XmlStateSerializer>;
using ControllablePtr = juce::ReferenceCountedObjectPtr<BasicControllable>;

const juce::String longName = "aVeryLongParameterNameThatPushesTheAttributeListOntoTwoLines";
const juce::String titleText = juce::String::fromUTF8 ("A&B <1> \"\xc3\xa9\"");

/** One loop's worth of settings of every kind, as a loop slot would define them. */
struct LoopSettings
{
    LoopSettings()
    {
        gain->getMinimum()->setFloat (0.0);
        gain->getMaximum()->setFloat (2.0);
        gain->getValue()->setFloat (0.5);
        count->getValue()->setInt (-3);
        mute->getValue()->setBool (true);
        title->getValue()->setString (titleText);
        snapTimes->getValueList()->addFloat (0.25);
        snapTimes->getValueList()->addFloat (1200.0);
        snapTimes->getValue()->setFloat (1.0);
        comment->getValue()->setString ("note");
        comment->getValue()->setNull();
        wide->getValue()->setFloat (2.5);

        for (auto* p : { gain.get(), count.get(), mute.get(), title.get(), snapTimes.get(), comment.get(), wide.get() })
            controllable->addParameter (p, false);

        controllable->addParameter (trigger.get(), true);
    }

    /** Records every notification of every parameter, in order, on the notifying thread. */
    void listen()
    {
        listener.onChange = [this] (ParameterPtr p) { heard.push_back (p->getName()); };

        for (auto* p : controllable->getParameters())
            p->addListener (&listener, true);
    }

    ~LoopSettings()
    {
        for (auto* p : controllable->getParameters())
            p->removeListener (&listener, true);
    }

    ControllablePtr controllable { new BasicControllable() };
    ParameterDefPtr gain { sharedFloatType->createParameter ("gain") };
    ParameterDefPtr count { sharedIntType->createParameter ("count") };
    ParameterDefPtr mute { sharedBoolType->createParameter ("mute") };
    ParameterDefPtr title { sharedStringType->createParameter ("title") };
    ParameterDefPtr snapTimes { sharedFloatType->createParameter ("snapTimes") };
    ParameterDefPtr comment { sharedStringType->createParameter ("comment") };
    ParameterDefPtr wide { sharedFloatType->createParameter (longName) };
    ParameterDefPtr trigger { sharedBoolType->createParameter ("trigger") };

    RecordingListener listener;
    std::vector<juce::String> heard;
};

juce::String crlfLines (std::initializer_list<const char*> lines)
{
    juce::String text;

    for (auto* line : lines)
        text << line << "\r\n";

    return text;
}

// The saved document is a file format (user banks, plug-in state, the library database), so it is
// pinned byte for byte. Regenerate only for a deliberate format change: print saveToString() of
// this fixture and review every difference.
const juce::String goldenState = crlfLines ({
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "",
    "<state>",
    "  <c prefix=\"engine\">",
    "    <p name=\"gain\" value=\"0.5000000000\"/>",
    "    <p name=\"count\" value=\"-3\"/>",
    "    <p name=\"mute\" value=\"true\"/>",
    "    <p name=\"title\" value=\"A&amp;B &lt;1&gt; &quot;&#233;&quot;\"/>",
    "    <p name=\"snapTimes\" value=\"1.0000000000\">",
    "      <v>0.2500000000</v>",
    "      <v>1200.0000000000</v>",
    "    </p>",
    "    <p name=\"comment\"/>",
    "    <p name=\"aVeryLongParameterNameThatPushesTheAttributeListOntoTwoLines\"",
    "       value=\"2.5000000000\"/>",
    "  </c>",
    "  <c>",
    "    <p name=\"tempo\" value=\"120.0000000000\"/>",
    "  </c>",
    "</state>",
});

/** A controllable with one double parameter "tempo" at 120. */
struct TempoSettings
{
    TempoSettings()
    {
        tempo->getValue()->setFloat (120.0);
        controllable->addParameter (tempo.get(), false);
    }

    ControllablePtr controllable { new BasicControllable() };
    ParameterDefPtr tempo { sharedFloatType->createParameter ("tempo") };
};

SerializerPtr makeSerializer (LoopSettings& loop, TempoSettings& master)
{
    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (loop.controllable.get(), "engine");
    serializer->addControllable (master.controllable.get(), {});
    return serializer;
}

juce::String document (std::initializer_list<const char*> parameterElements, const char* prefix = "")
{
    juce::String text ("<state><c");

    if (*prefix != 0)
        text << " prefix=\"" << prefix << "\"";

    text << ">";

    for (auto* element : parameterElements)
        text << element;

    return text + "</c></state>";
}
} // namespace

TEST (XmlStateSerializer, WritesTheDocumentByteForByte)
{
    LoopSettings loop;
    TempoSettings master;
    auto serializer = makeSerializer (loop, master);

    EXPECT_EQ (serializer->saveToString(), goldenState);

    // A second write replaces the children instead of adding to them.
    EXPECT_EQ (serializer->saveToString(), goldenState);
    EXPECT_EQ (serializer->getStateXml().toString(), goldenState);

    // Without controllables: an empty state, and every saved parameter is unknown.
    SerializerPtr empty (new XmlStateSerializer());
    EXPECT_EQ (empty->saveToString(), crlfLines ({ "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "", "<state/>" }));
    EXPECT_EQ (empty->loadFromString (goldenState), XmlStateSerializer::restoreIncomplete);
    EXPECT_EQ (empty->getLastRestoreReport().unknownNames, 8);
}

TEST (XmlStateSerializer, RoundTripRestoresEverythingAndInformsEachChangedParameterOnceInReverseOrder)
{
    LoopSettings saved;
    TempoSettings savedMaster;
    const auto text = makeSerializer (saved, savedMaster)->saveToString();

    LoopSettings loop;
    TempoSettings master;
    loop.gain->getValue()->setFloat (1.5);
    loop.count->getValue()->setInt (7);
    loop.title->getValue()->setString ("other");
    loop.snapTimes->getValueList()->removeIndex (1);
    loop.comment->getValue()->setString ("kept");
    master.tempo->getValue()->setFloat (90.0);
    loop.listen();

    auto serializer = makeSerializer (loop, master);
    EXPECT_EQ (serializer->loadFromString (text), XmlStateSerializer::restoreOk);

    EXPECT_EQ (loop.gain->getValue()->getFloat(), 0.5);
    EXPECT_EQ (loop.count->getValue()->getInt(), -3);
    EXPECT_EQ (loop.title->getValue()->getString(), titleText);
    ASSERT_EQ (loop.snapTimes->getValueList()->size(), 2);
    EXPECT_EQ (loop.snapTimes->getValueList()->getValue (1)->getFloat(), 1200.0);
    EXPECT_EQ (loop.comment->getValue()->getString(), "kept"); // saved as null: no value attribute
    EXPECT_EQ (master.tempo->getValue()->getFloat(), 120.0);
    EXPECT_EQ (serializer->saveToString(), makeSerializer (saved, savedMaster)->saveToString().replace ("<p name=\"comment\"/>", "<p name=\"comment\" value=\"kept\"/>"));

    // Nobody heard anything before the restore was over; then each changed parameter once, in the
    // reverse order of registration.
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "snapTimes", "title", "count", "gain" }));

    // Restoring what is already live writes nothing and informs nobody.
    loop.heard.clear();
    EXPECT_EQ (serializer->loadFromString (text), XmlStateSerializer::restoreOk);
    EXPECT_TRUE (loop.heard.empty());
}

TEST (XmlStateSerializer, ValueTextsFollowTheKindRules)
{
    struct Case
    {
        const char* kind;
        const char* written;
        const char* expectedReadBack; // valueToString after reading the written text
    };

    const Case cases[] = {
        { "double", "0.00000000001", "0.0000000000" },
        { "double", "2.5", "2.5000000000" },
        { "double", "-6", "-6.0000000000" },
        { "double", "12.5 bpm", "12.5000000000" },
        { "double", "fast", "0.0000000000" },
        { "bool", "true", "true" },
        { "bool", "True", "false" },
        { "bool", "1", "false" },
        { "int", "  -12abc", "-12" },
        { "int", "+7", "7" },
        { "int", "x1", "0" },
        { "int", "99999999999", "2147483647" }, // clamped to the int range, not undefined
        { "string", "", "" },
        { "string", " spaced ", " spaced " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.written);
        const juce::String kind (c.kind);
        auto* type = kind == "double" ? sharedFloatType.get()
                   : kind == "bool"   ? sharedBoolType.get()
                   : kind == "int"    ? sharedIntType.get()
                                      : sharedStringType.get();
        ControllablePtr controllable (new BasicControllable());
        ParameterDefPtr p (type->createParameter ("x"));
        controllable->addParameter (p.get(), false);

        SerializerPtr serializer (new XmlStateSerializer());
        serializer->addControllable (controllable.get(), {});
        serializer->setValueFromString (p->getValue(), c.written);
        EXPECT_EQ (serializer->valueToString (p->getValue()), c.expectedReadBack);
    }

    // Fixed point whatever the size, and a null value of any kind is the empty text.
    LoopSettings loop;
    SerializerPtr serializer (new XmlStateSerializer());
    loop.gain->getMaximum()->setNull();
    loop.gain->getValue()->setFloat (1.0e15);
    EXPECT_EQ (serializer->valueToString (loop.gain->getValue()), "1000000000000000.0000000000");
    loop.gain->getValue()->setNull();
    EXPECT_EQ (serializer->valueToString (loop.gain->getValue()), "");
}

TEST (XmlStateSerializer, ValueAttributesRestoreOnlyWhatDiffers)
{
    LoopSettings loop;
    loop.listen();
    auto restore = [&loop] (const juce::String& text) {
        loop.heard.clear();
        return restoreControllableStateFromXml (loop.controllable.get(), *juce::parseXML (text));
    };

    // Equal text: nothing written. The not-found marker counts as a missing attribute.
    EXPECT_EQ (restore (document ({ "<p name=\"gain\" value=\"0.5000000000\"/>",
                                    "<p name=\"mute\" value=\"~ATTRIBUTE_NOT_FOUND~\"/>" })), 0);
    EXPECT_TRUE (loop.heard.empty());
    EXPECT_TRUE (loop.mute->getValue()->getBool());

    // A text that only reads as the same value still writes, but the value does not change.
    EXPECT_EQ (restore (document ({ "<p name=\"gain\" value=\"0.5\"/>" })), 0);
    EXPECT_TRUE (loop.heard.empty());

    // Out of range: clamped by the parameter.
    EXPECT_EQ (restore (document ({ "<p name=\"gain\" value=\"9\"/>" })), 0);
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 2.0);

    // A null value is restored by any value attribute, even an empty one.
    EXPECT_EQ (restore (document ({ "<p name=\"comment\" value=\"\"/>" })), 0);
    EXPECT_FALSE (loop.comment->getValue()->isNull());
    EXPECT_EQ (loop.comment->getValue()->getString(), "");
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "comment" }));

    // A transient parameter is not written, but it is restored when a document names it.
    EXPECT_FALSE (createControllableStateXml (loop.controllable.get()).toString().contains ("trigger"));
    EXPECT_EQ (restore (document ({ "<p name=\"trigger\" value=\"true\"/>" })), 0);
    EXPECT_TRUE (loop.trigger->getValue()->getBool());
}

TEST (XmlStateSerializer, ValueListsAreReplacedOnlyWhenTheyDiffer)
{
    LoopSettings loop;
    loop.listen();
    auto restore = [&loop] (const juce::String& text) {
        loop.heard.clear();
        return restoreControllableStateFromXml (loop.controllable.get(), *juce::parseXML (text));
    };
    auto* list = loop.snapTimes->getValueList();

    // Equal texts: untouched, nobody informed.
    EXPECT_EQ (restore (document ({ "<p name=\"snapTimes\"><v>0.2500000000</v><v>1200.0000000000</v></p>" })), 0);
    EXPECT_TRUE (loop.heard.empty());

    // A list replaced by entries that equal the entries' default, and then emptied by an element
    // without entries: both change the list, and both are heard once.
    EXPECT_EQ (restore (document ({ "<p name=\"snapTimes\"><v>0</v></p>" })), 0);
    ASSERT_EQ (list->size(), 1);
    EXPECT_EQ (list->getValue (0)->getFloat(), 0.0);
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "snapTimes" }));

    EXPECT_EQ (restore (document ({ "<p name=\"snapTimes\" value=\"1.0000000000\"/>" })), 0);
    EXPECT_EQ (list->size(), 0);
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "snapTimes" }));

    // An empty live list stays empty whatever the document holds.
    EXPECT_EQ (restore (document ({ "<p name=\"snapTimes\"><v>3</v></p>" })), 0);
    EXPECT_EQ (list->size(), 0);
    EXPECT_TRUE (loop.heard.empty());

    // Text entries survive a round trip through the text form.
    ControllablePtr tags (new BasicControllable());
    ParameterDefPtr names (sharedStringType->createParameter ("names"));
    tags->addParameter (names.get(), false);
    for (auto* text : { "a b", " x ", "", "<&>" })
        names->getValueList()->addString (text);

    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (tags.get(), {});
    const auto saved = serializer->saveToString();
    names->getValueList()->removeIndex (0);
    EXPECT_EQ (serializer->loadFromString (saved), XmlStateSerializer::restoreOk);
    ASSERT_EQ (names->getValueList()->size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (names->getValueList()->getValue (i)->getString(), (juce::StringArray { "a b", " x ", "", "<&>" })[i]);
}

TEST (XmlStateSerializer, PathsFindTheirParameterByPrefix)
{
    ControllablePtr engine (new BasicControllable());
    ControllablePtr global (new BasicControllable());
    ParameterDefPtr x (sharedIntType->createParameter ("x"));
    ParameterDefPtr globalX (sharedIntType->createParameter ("engine.x"));
    ParameterDefPtr y (sharedIntType->createParameter ("y"));
    ParameterDefPtr named (sharedIntType->createParameter ("myengine.y"));
    engine->addParameter (x.get(), false);
    engine->addParameter (named.get(), false);
    global->addParameter (globalX.get(), false);
    global->addParameter (y.get(), false);

    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (engine.get(), "engine");
    serializer->addControllable (global.get(), {});

    EXPECT_EQ (serializer->findParameter ("engine.x"), x.get());
    EXPECT_EQ (serializer->findParameter ("engine/x"), x.get()); // any separator character
    EXPECT_EQ (serializer->findParameter ("engine.myengine.y"), named.get());
    EXPECT_EQ (serializer->findParameter ("y"), y.get());
    EXPECT_EQ (serializer->findParameter ("engine.y"), nullptr);
    EXPECT_EQ (serializer->findParameter ("Engine.x"), nullptr);

    // engine.x is found in the first controllable; when the first lacks it, in the second. Of two
    // parameters of one name the restore takes the first, as the lookup by name does.
    ParameterDefPtr laterX (sharedIntType->createParameter ("x"));
    engine->addParameter (laterX.get(), false);
    EXPECT_EQ (serializer->loadFromString (document ({ "<p name=\"x\" value=\"4\"/>" }, "engine")), 0);
    EXPECT_EQ (x->getValue()->getInt(), 4);
    EXPECT_EQ (laterX->getValue()->getInt(), 0);
    EXPECT_EQ (globalX->getValue()->getInt(), 0);

    ControllablePtr engineWithoutX (new BasicControllable());
    SerializerPtr second (new XmlStateSerializer());
    second->addControllable (engineWithoutX.get(), "engine");
    second->addControllable (global.get(), {});
    EXPECT_EQ (second->loadFromString (document ({ "<p name=\"x\" value=\"5\"/>" }, "engine")), 0);
    EXPECT_EQ (globalX->getValue()->getInt(), 5);
}

TEST (XmlStateSerializer, ControllableStateCopiesBetweenControllablesOfOneKind)
{
    LoopSettings source;
    LoopSettings target;
    target.gain->getValue()->setFloat (1.0);
    target.snapTimes->getValueList()->clear();
    target.snapTimes->getValueList()->addFloat (7.0);

    const auto state = createControllableStateXml (source.controllable.get());
    EXPECT_TRUE (state.hasTagName ("state"));
    ASSERT_EQ (state.getNumChildElements(), 1);
    EXPECT_FALSE (state.getChildElement (0)->hasAttribute ("prefix"));

    EXPECT_EQ (restoreControllableStateFromXml (target.controllable.get(), state), 0);
    EXPECT_EQ (createControllableStateXml (target.controllable.get()).toString(), state.toString());

    // A restored root with another tag and attributes keeps them in later writes.
    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (target.controllable.get(), {});
    juce::XmlElement bank ("userbank");
    bank.setAttribute ("version", 3);
    EXPECT_EQ (serializer->restoreFromXml (bank), 0);
    EXPECT_TRUE (serializer->saveToString().contains ("<userbank version=\"3\">\r\n  <c>"));
}

TEST (XmlStateSerializer, RefusesDocumentsItCannotTakeAndStaysUsable)
{
    const juce::String refused[] = {
        "",
        "not xml at all",
        "<state><c><p name=\"gain\" value=\"1\"></c>",
        // Entities can expand into each other without bound; state documents never declare any.
        "<!DOCTYPE state [<!ENTITY a \"&a;&a;\">]><state><c prefix=\"engine\"><p name=\"title\" value=\"&a;\"/></c></state>",
        // Reading (and even deleting) a tree this deep would exhaust the stack.
        juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000),
        // The framework's parser loops for ever on an instruction followed by text, and reads
        // past the end of a text ending inside a character reference.
        "<state><state><?xml version=\"1.0\"?>tate><c></c></state>",
        "<state><c prefix=\"engine\"><p name=\"title\" value=\"&#x4",
    };

    LoopSettings loop;
    TempoSettings master;
    auto serializer = makeSerializer (loop, master);
    loop.listen();

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text.substring (0, 60));
        EXPECT_EQ (serializer->loadFromString (text), XmlStateSerializer::restoreNoDocument);
        EXPECT_TRUE (loop.heard.empty());
        EXPECT_EQ (loop.title->getValue()->getString(), titleText);
        EXPECT_EQ (serializer->saveToString(), goldenState);
    }

    juce::XmlDocument notXml ("<<<");
    EXPECT_EQ (serializer->restoreFromDocument (notXml), XmlStateSerializer::restoreNoDocument);
    EXPECT_EQ (serializer->getStateXml().toString(), goldenState);
}

TEST (XmlStateSerializer, SkipsUnknownNamesAndOversizedListsAndSaysSo)
{
    LoopSettings loop;
    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (loop.controllable.get(), {});

    const auto entries = juce::String::repeatedString ("<v>1</v>", XmlStateSerializer::maxValueListEntries + 1);

    const auto text = document ({ "<p name=\"retired\" value=\"1\"/>", "<p name=\"count\" value=\"4\"/>" })
                          .replace ("</c>", "<p name=\"snapTimes\" value=\"3\">" + entries + "</p></c>");

    EXPECT_EQ (serializer->loadFromString (text), XmlStateSerializer::restoreIncomplete);
    EXPECT_EQ (loop.count->getValue()->getInt(), 4);
    EXPECT_EQ (loop.snapTimes->getValueList()->size(), 2); // the oversized list was not taken...
    EXPECT_EQ (loop.snapTimes->getValue()->getFloat(), 3.0); // ...but its value was

    const auto report = serializer->getLastRestoreReport();
    EXPECT_EQ (report.parametersFound, 2);
    EXPECT_EQ (report.unknownNames, 1);
    EXPECT_EQ (report.oversizedLists, 1);
    EXPECT_EQ (report.skippedPaths, (juce::StringArray { "retired", "snapTimes" }));

    // A list of exactly the bound is taken.
    const auto fitting = text.replaceFirstOccurrenceOf ("<v>1</v>", "");
    EXPECT_EQ (serializer->loadFromString (fitting.replace ("<p name=\"retired\" value=\"1\"/>", "")),
               XmlStateSerializer::restoreOk);
    EXPECT_EQ (loop.snapTimes->getValueList()->size(), XmlStateSerializer::maxValueListEntries);
    EXPECT_TRUE (serializer->getLastRestoreReport().isComplete());
}

TEST (XmlStateSerializer, AControllableRegisteredTwiceKeepsInformingAfterARestore)
{
    LoopSettings loop;
    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (loop.controllable.get(), "loop0");
    serializer->addControllable (loop.controllable.get(), "editLoop");
    loop.listen();

    EXPECT_EQ (serializer->loadFromString (document ({ "<p name=\"count\" value=\"9\"/>" }, "editLoop")), 0);
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "count" }));

    loop.count->getValue()->setInt (10);
    EXPECT_EQ (loop.heard, (std::vector<juce::String> { "count", "count" }));

    const auto text = serializer->saveToString();
    EXPECT_TRUE (text.contains ("<c prefix=\"loop0\">"));
    EXPECT_TRUE (text.contains ("<c prefix=\"editLoop\">"));
}

TEST (XmlStateSerializer, FilesAreWrittenWholeOrNotAtAll)
{
    LoopSettings loop;
    TempoSettings master;
    auto serializer = makeSerializer (loop, master);
    const auto folder = velorin::test::testHomeFolder().getChildFile ("stateFiles");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("engine.xml");

    ASSERT_EQ (serializer->saveToFile (file), 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), goldenState);

    loop.gain->getValue()->setFloat (1.0);
    EXPECT_EQ (serializer->loadFromFile (file), XmlStateSerializer::restoreOk);
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 0.5);

    EXPECT_EQ (serializer->loadFromFile (folder.getChildFile ("missing.xml")), XmlStateSerializer::restoreNoDocument);

    // A document must not make the reader open other files (here a DTD beside it that would
    // put text of its choosing into a saved value).
    const auto beside = folder.getChildFile ("beside.dtd");
    const auto planted = folder.getChildFile ("planted.xml");
    ASSERT_TRUE (beside.replaceWithText ("<!ENTITY f \"from beside\">"));
    ASSERT_TRUE (planted.replaceWithText ("<!DOCTYPE state SYSTEM \"beside.dtd\">"
                                          "<state><c prefix=\"engine\"><p name=\"title\" value=\"&f;\"/></c></state>"));
    EXPECT_EQ (serializer->loadFromFile (planted), XmlStateSerializer::restoreNoDocument);
    EXPECT_EQ (loop.title->getValue()->getString(), titleText);
    beside.deleteFile();
    planted.deleteFile();

    EXPECT_EQ (serializer->saveToFile (folder.getChildFile ("no/such/folder/engine.xml")), 1);
    EXPECT_EQ (serializer->saveToFile (folder), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    folder.deleteRecursively();
}
