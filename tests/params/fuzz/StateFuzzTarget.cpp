// Fuzz entry point for the saved-state reader. The input is read as text the way a saved state
// file is (byte-order marks honoured) and restored into a small tree of every value kind. Whatever
// the input, the restore answers one of its three results, and the tree it leaves behind saves to
// a document that restores completely and then saves again unchanged. Broken promises abort, so
// the fuzzer reports them like crashes.

#include "tests/params/fuzz/StateFuzzTree.h"

#include "params/XmlStateSerializer.h"

#include "tests/common/fuzz/FuzzTarget.h"

namespace
{
using kvoxControllableToolbox::XmlStateSerializer;

/** Keeps the restore's warnings out of the fuzzer's output. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

using velorin::test::fuzz::check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SilentLogger logger;
    static velorin::test::fuzz::StateFuzzTree tree;
    juce::Logger::setCurrentLogger (&logger);

    const auto text = juce::String::createStringFromData (data, (int) size);
    const auto result = tree.serializer->loadFromString (text);
    check (result == XmlStateSerializer::restoreOk || result == XmlStateSerializer::restoreNoDocument
               || result == XmlStateSerializer::restoreIncomplete,
           "a restore answers one of its results");
    check ((result == XmlStateSerializer::restoreIncomplete) != tree.serializer->getLastRestoreReport().isComplete()
               || result == XmlStateSerializer::restoreNoDocument,
           "an incomplete restore says what it skipped");

    // A first save may hold texts a restore normalises (whitespace-only entries, line ends); the
    // second save is the tree's own form and must survive a restore unchanged.
    tree.serializer->loadFromString (tree.serializer->saveToString());
    const auto saved = tree.serializer->saveToString();
    check (tree.serializer->loadFromString (saved) == XmlStateSerializer::restoreOk, "a saved state restores completely");
    check (tree.serializer->saveToString() == saved, "a restored state saves unchanged");

    tree.reset();
    return 0;
}
