// Fuzz entry point for the program-line reader. The input is read as text and applied to a small
// tree of every value kind. Whatever the input, the reader answers 0, and the tree it leaves
// behind saves to a line that applies back to the same tree, unless a text it holds has a double
// quote or a list entry begins with "--" (the two forms the line cannot carry). Broken promises
// abort, so the fuzzer reports them like crashes.

#include "tests/params/fuzz/CommandLineFuzzTree.h"

#include "tests/common/fuzz/FuzzTarget.h"

namespace
{
using velorin::test::fuzz::check;

/** Whether every text of the tree can be written and read back. */
bool holdsOnlyLineTexts (velorin::test::fuzz::CommandLineFuzzTree& tree)
{
    if (tree.title->getValue()->getString().containsChar ('"'))
        return false;

    for (auto* entry : tree.tags->getValueList()->getValues())
        if (const auto text = entry->getString(); text.containsChar ('"') || text.startsWith ("--"))
            return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static velorin::test::fuzz::CommandLineFuzzTree tree;

    const auto text = juce::String::createStringFromData (data, (int) size);
    check (tree.serializer->loadFromString (text) == 0, "a program line applies with result 0");

    if (holdsOnlyLineTexts (tree))
    {
        // The first save may hold numbers the reader normalises (clamped, rounded to ten decimals);
        // the second is the tree's own form and must survive a load unchanged.
        tree.serializer->loadFromString (tree.serializer->saveToString());
        const auto saved = tree.serializer->saveToString();
        tree.toDefaults();
        tree.serializer->loadFromString (saved);
        check (tree.serializer->saveToString() == saved, "a saved line applies back unchanged");
    }

    tree.reset();
    return 0;
}
