/*
 * Saves the parameters of registered controllables as an XML tree and restores them from one.
 * Saving empties the tree and refills it through writeState, which drives clearState,
 * beginControllable and writeParameter in that order. Loading checks and parses the text, swaps
 * the new tree in and lets applyState match its entries to live parameters by path. The tree, the
 * pointer to the element being filled and the last report are shared between calls and used under
 * one lock, which public methods take and applyState takes again, relying on its being re-entrant.
 * Controllables are registered without that lock.
 */
#include "params/XmlStateSerializer.h"

#include "params/NumberText.h"
#include "params/XmlTextChecks.h"

#include "params/CategoryLogger.h"
#include "params/ChangeStrategies.h"
#include "params/DefaultValueConverter.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kvoxControllableToolbox
{
namespace
{
    // The saved layout: a root holds one "c" element per controllable, with an optional prefix,
    // each "c" holds one "p" per parameter with its name and value, and each "p" holds one "v" per
    // list entry. Restoring goes by nesting and attributes and does not look at the tags, while
    // getStateXmlWith selects by tag.
    const char* const nameAttribute = "name";
    const char* const prefixAttribute = "prefix";
    const char* const valueAttribute = "value";
    const char* const stateTag = "state";
    const char* const controllableTag = "c";
    const char* const parameterTag = "p";
    const char* const valueTag = "v";

    // Read in place of a missing "value" attribute; a value holding exactly this counts as missing.
    const char* const attributeNotFound = "~ATTRIBUTE_NOT_FOUND~";

    const CategoryLogger& logger()
    {
        // Built on first use; C++ guarantees that this initialisation runs once even when threads
        // race for it.
        static const CategoryLogger instance ("XmlStateSerializer");
        return instance;
    }

    enum class Kind
    {
        boolKind,
        intKind,
        doubleKind,
        stringKind
    };

    // A value without a parameter or a type counts as text. Reading and writing both switch on
    // this answer, so a value is parsed as the same kind it was written as.
    Kind kindOf (ParameterValue& value)
    {
        auto* parameter = value.getParameter();
        auto* type = parameter != nullptr ? parameter->getType() : nullptr;

        if (type == nullptr)
            return Kind::stringKind;

        if (type->isBool())
            return Kind::boolKind;

        if (type->isInt())
            return Kind::intKind;

        if (type->isFloat())
            return Kind::doubleKind;

        return Kind::stringKind;
    }

    juce::String formatFixedTenDecimals (double value)
    {
        constexpr int decimals = 10;

        // The largest finite double has 309 integer digits; with sign, point and decimals this fits.
        char buffer[400];
        // std::to_chars ignores the locale, so the decimal separator is a point everywhere. Ten
        // decimals are a fixed limit: 0.5 becomes "0.5000000000", and 1e-16 becomes
        // "0.0000000000".
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);

        if (result.ec != std::errc())
            return {};

        // std::to_chars writes no terminating zero, so the length has to be passed along.
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    std::unique_ptr<juce::XmlElement> makeEmptyState()
    {
        return std::make_unique<juce::XmlElement> (stateTag);
    }

    /** The parameter a state path names: the first controllable whose prefix the path starts with
        (any, for an empty prefix) and that has a parameter of the rest's name, found by lookUp
        (controllable index, name). */
    template <typename LookUp>
    Parameter* findByPath (const juce::StringArray& prefixes, int numControllables, const juce::String& path, LookUp&& lookUp)
    {
        // Registration order decides between several matches. A prefix that fits without a
        // parameter behind it does not end the search: path "osc1.gain" also starts with prefix
        // "osc", which leaves the name ".gain", and if that is unknown the next controllable is
        // tried.
        for (int i = 0; i < numControllables; ++i)
        {
            const auto& prefix = prefixes[i];
            juce::String name;

            if (prefix.isEmpty())
                name = path;
            else if (path.startsWith (prefix))
                name = path.substring (prefix.length() + 1); // the separator goes as well, whatever it is
            else
                continue;

            if (auto* parameter = lookUp (i, name))
                return parameter;
        }

        return nullptr;
    }
} // namespace

// Gives null both for a refused text and for one that does not parse, so callers handle the two
// alike. The checks read the raw text and must come before the parser is started.
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text)
{
    // The view points into the string's own buffer, and its length is in bytes, not characters.
    const std::string_view raw (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // A DTD can name files for the reader to open and entities that expand into each other;
    // state documents never carry one.
    if (raw.find ("<!DOCTYPE") != std::string_view::npos)
    {
        logger().warn ("refused a state document that declares a DTD");
        return {};
    }

    // Depth is measured before parsing because JUCE's parser and the destructors of its elements
    // recurse once per level.
    if (nestsDeeperThan (raw, XmlStateSerializer::maxNestingDepth))
    {
        logger().warn ("refused a state document nested deeper than "
                       + juce::String (XmlStateSerializer::maxNestingDepth) + " elements");
        return {};
    }

    // The helper returns a description of what it found, which goes into the log, or an empty
    // string.
    if (const auto hazard = findXmlParserHazard (text); hazard.isNotEmpty())
    {
        logger().warn ("refused a state document with " + hazard);
        return {};
    }

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

//==============================================================================
ControllableStateSerializer::~ControllableStateSerializer() = default;

// This text is both what gets saved and what restoring compares with, so a change of format makes
// unchanged values look changed. A null value and an empty text give the same result here; callers
// that need the difference ask isNull.
juce::String ControllableStateSerializer::valueToString (ParameterValue* value)
{
    if (value == nullptr || value->isNull())
        return {};

    switch (kindOf (*value))
    {
        case Kind::boolKind:   return value->getBool() ? "true" : "false";
        case Kind::intKind:    return juce::String (value->getInt());
        case Kind::doubleKind: return formatFixedTenDecimals (value->getFloat());
        case Kind::stringKind: break;
    }

    return value->getString();
}

void ControllableStateSerializer::setValueFromString (ParameterValue* value, const juce::String& text)
{
    if (value == nullptr)
        return;

    switch (kindOf (*value))
    {
        // Exactly "true" reads as true; "1", "True" and an empty text read as false.
        case Kind::boolKind:   value->setBool (text == "true"); return;
        case Kind::intKind:    value->setInt (kvoxControllableLib::DefaultValueConverter::parseInt (text)); return;
        case Kind::doubleKind: value->setFloat (velorin::parseNumberText (text)); return;
        case Kind::stringKind: value->setString (text); return;
    }
}

void ControllableStateSerializer::addControllable (Controllable* controllable, const juce::String& prefix)
{
    jassert (controllable != nullptr);

    if (controllable == nullptr)
        return;

    controllables.add (controllable);
    // Prefixes are matched to controllables by index, so the two arrays must grow together.
    // StringArray::set appends when the index equals the current size.
    prefixes.set (controllables.size() - 1, prefix);
}

int ControllableStateSerializer::writeState()
{
    clearState();

    for (int i = 0; i < controllables.size(); ++i)
    {
        auto* controllable = controllables.getObjectPointerUnchecked (i);
        const auto& prefix = prefixes[i];
        // Must precede the parameters: it opens the element that writeParameter fills. A
        // controllable without parameters to save still gets one.
        beginControllable (controllable, prefix);

        for (auto* parameter : controllable->getParameters())
        {
            if (parameter == nullptr || parameter->isTransient())
                continue;

            const auto& name = parameter->getName();
            // With prefix "osc" and name "gain" the path is "osc.gain". findByPath skips exactly
            // one character after the prefix, which is this point.
            writeParameter (parameter, prefix.isEmpty() ? name : prefix + "." + name);
        }
    }

    return 0;
}

Parameter* ControllableStateSerializer::findParameter (const juce::String& path)
{
    // Asks the controllable itself for each name; applyState runs the same search over an index it
    // builds once.
    return findByPath (prefixes, controllables.size(), path, [this] (int i, const juce::String& name) {
        return controllables.getObjectPointerUnchecked (i)->getParameter (name);
    });
}

//==============================================================================
XmlStateSerializer::XmlStateSerializer()
    : stateElement (makeEmptyState())
{
}

XmlStateSerializer::~XmlStateSerializer() = default;

int XmlStateSerializer::saveToFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    writeState();
    // Returns 0 when the file was written and 1 when it was not. The lock is held while writing,
    // so no other call can rebuild the tree meanwhile.
    return stateElement->writeTo (file) ? 0 : 1;
}

int XmlStateSerializer::loadFromFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (! file.existsAsFile())
    {
        // A missing file empties the kept tree but does not touch the live parameters.
        replaceState (makeEmptyState());
        return restoreNoDocument;
    }

    // Read as plain text (byte-order marks honoured) rather than through a file-backed document:
    // the text is checked before it is parsed, and the reader never opens files the document names.
    return restoreFromText (file.loadFileAsString());
}

juce::String XmlStateSerializer::saveToString()
{
    const juce::ScopedLock sl (lock);
    writeState();
    return stateElement->toString();
}

int XmlStateSerializer::loadFromString (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    return restoreFromText (text);
}

// Expects the caller to hold the lock. When there is no usable document, applyState is not reached
// and the parameters keep their values.
int XmlStateSerializer::restoreFromText (const juce::String& text)
{
    auto root = parseStateText (text);

    if (root == nullptr)
    {
        replaceState (makeEmptyState());
        return restoreNoDocument;
    }

    replaceState (std::move (root));
    return applyState();
}

void XmlStateSerializer::replaceState (std::unique_ptr<juce::XmlElement> newState)
{
    // This pointer leads into the old tree, which the next statement destroys.
    currentControllableElement = nullptr;
    stateElement = std::move (newState);
}

void XmlStateSerializer::clearState()
{
    if (stateElement == nullptr)
        stateElement = makeEmptyState();

    // Only the children go. After a restore the root is the loaded document's own, so its tag and
    // attributes remain for the next save.
    stateElement->deleteAllChildElements();
    currentControllableElement = nullptr;
}

void XmlStateSerializer::beginControllable (Controllable*, const juce::String& prefix)
{
    currentControllableElement = stateElement->createNewChildElement (controllableTag);

    // An empty prefix is left out; reading a missing attribute gives an empty string again.
    if (prefix.isNotEmpty())
        currentControllableElement->setAttribute (prefixAttribute, prefix);
}

// The path argument is not needed: the prefix stands on the enclosing element and only the bare
// name is written here.
void XmlStateSerializer::writeParameter (Parameter* parameter, const juce::String&)
{
    jassert (currentControllableElement != nullptr);

    if (parameter == nullptr || currentControllableElement == nullptr)
        return;

    auto* element = currentControllableElement->createNewChildElement (parameterTag);
    element->setAttribute (nameAttribute, parameter->getName());

    // Appending walks the whole child list, so a long value list is written back to front:
    // each entry goes into an empty scratch element and is moved to the front from there.
    if (auto* list = parameter->getValueList())
    {
        const auto& entries = list->getValues();
        juce::XmlElement scratch (parameterTag);

        // Entries A and B are handled as B, then A, each placed at the front, which leaves A, B.
        for (auto i = entries.size(); --i >= 0;)
        {
            writeValueElement (scratch, entries.getUnchecked (i).get());

            // Children are taken from the scratch element last first, so an entry that adds
            // several elements keeps their order. Removing with false hands over ownership without
            // deleting, and the prepend takes it.
            for (int n; (n = scratch.getNumChildElements()) > 0;)
            {
                auto* child = scratch.getChildElement (n - 1);
                scratch.removeChildElement (child, false);
                element->prependChildElement (child);
            }
        }
    }

    auto* value = parameter->getValue();

    // A null value writes no attribute, so restoring leaves the parameter as it is. An empty text
    // does write one and is restored as empty.
    if (value != nullptr && ! value->isNull())
        element->setAttribute (valueAttribute, valueToString (value));
}

void XmlStateSerializer::writeValueElement (juce::XmlElement& parent, ParameterValue* value)
{
    // A null entry still gets an element, with empty text, so the number of entries is kept.
    parent.createNewChildElement (valueTag)->addTextElement (valueToString (value));
}

juce::XmlElement XmlStateSerializer::getStateXml()
{
    const juce::ScopedLock sl (lock);
    writeState();
    // Returns a deep copy, which the caller can use without the lock.
    return *stateElement;
}

int XmlStateSerializer::restoreFromXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    // Works on a copy, since the serializer keeps the tree after the call and the caller keeps its
    // own.
    replaceState (std::make_unique<juce::XmlElement> (element));
    return applyState();
}

int XmlStateSerializer::restoreFromDocument (juce::XmlDocument& document)
{
    const juce::ScopedLock sl (lock);
    auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        replaceState (makeEmptyState());
        return restoreNoDocument;
    }

    replaceState (std::move (root));
    return applyState();
}

// Has to agree with kindOf, including that a missing type means text; otherwise a value could be
// held back as text yet be read as a number.
bool XmlStateSerializer::holdsText (Parameter& parameter)
{
    auto* type = parameter.getType();
    return type == nullptr || ! (type->isBool() || type->isInt() || type->isFloat());
}

int XmlStateSerializer::restoreAllButTexts (const juce::XmlElement& element, juce::XmlElement& texts)
{
    const juce::ScopedLock sl (lock);
    replaceState (std::make_unique<juce::XmlElement> (element));
    // Cleared only after the element was copied, so both arguments may be the same object.
    // Afterwards it holds copies of the entries that were found but not applied, in the form
    // getStateXmlWith accepts.
    texts = juce::XmlElement (stateTag);
    return applyState (&texts);
}

juce::XmlElement XmlStateSerializer::getStateXmlWith (const juce::XmlElement& pending)
{
    // From here on the work is on a private copy, so the lock is no longer needed.
    auto state = getStateXml();

    for (auto* pendingControllable : pending.getChildWithTagNameIterator (controllableTag))
    {
        const auto prefix = pendingControllable->getStringAttribute (prefixAttribute);
        juce::XmlElement* live = nullptr;

        // Matching goes by prefix, and the first element with an equal prefix is taken; a missing
        // prefix equals an empty one.
        for (auto* candidate : state.getChildWithTagNameIterator (controllableTag))
            if (candidate->getStringAttribute (prefixAttribute) == prefix)
            {
                live = candidate;
                break;
            }

        // Pending entries of a controllable that has no element in the current state are left out.
        if (live == nullptr)
            continue;

        // Holds pointers into the copied state, and emplace keeps the first of equal names.
        // Pending entries whose name is not found here are not added.
        std::unordered_map<juce::String, juce::XmlElement*> byName;

        for (auto* parameterElement : live->getChildWithTagNameIterator (parameterTag))
            byName.emplace (parameterElement->getStringAttribute (nameAttribute), parameterElement);

        for (auto* parameterElement : pendingControllable->getChildWithTagNameIterator (parameterTag))
            if (const auto found = byName.find (parameterElement->getStringAttribute (nameAttribute)); found != byName.end())
                live->replaceChildElement (found->second, new juce::XmlElement (*parameterElement));
    }

    return state;
}

int XmlStateSerializer::applyState()
{
    return applyState (nullptr);
}

int XmlStateSerializer::applyState (juce::XmlElement* textsToHoldBack)
{
    const juce::ScopedLock sl (lock);
    RestoreReport report;

    // The counters run on while the path list stops at maxReportedPaths, which bounds the report
    // and the log line for a document full of unknown names.
    const auto noteSkipped = [&report] (const juce::String& path) {
        if (report.skippedPaths.size() < maxReportedPaths)
            report.skippedPaths.add (path);
    };

    {
        // The inner block exists for this object: its end sends the postponed notifications, after
        // all values are in place and before the report is stored.
        kvoxControllableLib::PostponedUpdateScope scope;

        // A controllable registered twice, or a parameter two controllables share, must enter the
        // scope once, or it would keep a postponing strategy after the scope.
        std::unordered_set<Parameter*> added;

        // Each controllable's parameters by name, the first of a name as getParameter finds it:
        // the engine has tens of thousands, and a walk over all of them for every restored one
        // made a whole state's restore take a good part of a second.
        std::vector<std::unordered_map<juce::String, Parameter*>> byName ((size_t) controllables.size());

        for (int i = 0; i < controllables.size(); ++i)
            for (auto* parameter : controllables.getObjectPointerUnchecked (i)->getParameters())
                if (parameter != nullptr)
                {
                    byName[(size_t) i].emplace (parameter->getName(), parameter);

                    if (added.insert (parameter).second)
                        scope.addParameter (parameter);
                }

        const auto lookUp = [&byName] (int i, const juce::String& name) -> Parameter* {
            const auto& index = byName[(size_t) i];
            const auto found = index.find (name);
            return found != index.end() ? found->second : nullptr;
        };

        for (auto* controllableElement : stateElement->getChildIterator())
        {
            // Text between elements, such as stray characters, carries no state.
            if (controllableElement->isTextElement())
                continue;

            auto prefix = controllableElement->getStringAttribute (prefixAttribute);
            juce::XmlElement* heldBack = nullptr;

            if (textsToHoldBack != nullptr)
            {
                // Created for each element, even if no text is held back, and given the prefix
                // before the point is appended below, so that it equals the prefix in a saved
                // state.
                heldBack = textsToHoldBack->createNewChildElement (controllableTag);

                if (prefix.isNotEmpty())
                    heldBack->setAttribute (prefixAttribute, prefix);
            }

            if (prefix.isNotEmpty())
                prefix << ".";

            for (auto* parameterElement : controllableElement->getChildIterator())
            {
                if (parameterElement->isTextElement())
                    continue;

                // An entry is found by its path, not by its position, so a document listing its
                // controllables in another order restores the same way.
                const auto path = prefix + parameterElement->getStringAttribute (nameAttribute);
                auto* parameter = findByPath (prefixes, controllables.size(), path, lookUp);

                if (parameter == nullptr)
                {
                    ++report.unknownNames;
                    noteSkipped (path);
                    continue;
                }

                ++report.parametersFound;

                // A held-back parameter counts as found. Its value list waits along with its
                // value, because the whole element is copied.
                if (heldBack != nullptr && holdsText (*parameter))
                {
                    heldBack->addChildElement (new juce::XmlElement (*parameterElement));
                    continue;
                }

                // An oversized list is reported and left alone, but the parameter's value is still
                // restored afterwards.
                if (! restoreValueList (*parameter, *parameterElement))
                {
                    ++report.oversizedLists;
                    noteSkipped (path);
                }

                restoreValue (*parameter, *parameterElement);
            }
        }
    } // closing the scope informs each changed parameter once

    if (! report.isComplete())
        logger().warn ("restore skipped " + juce::String (report.unknownNames) + " unknown parameter(s) and "
                       + juce::String (report.oversizedLists) + " oversized value list(s): "
                       + report.skippedPaths.joinIntoString (", "));

    // Stored after the scope has closed, so code called during those notifications still gets the
    // report of the restore before.
    lastReport = report;
    return report.isComplete() ? restoreOk : restoreIncomplete;
}

// Returns false only for too many entries, and does so before the live list is touched. The saved
// texts are gathered first so that they can be compared as a whole.
bool XmlStateSerializer::restoreValueList (Parameter& parameter, const juce::XmlElement& parameterElement)
{
    auto* list = parameter.getValueList();

    // An empty live list stays empty whatever the document holds.
    if (list == nullptr || list->size() == 0)
        return true;

    juce::StringArray saved;

    for (auto* entry : parameterElement.getChildIterator())
    {
        if (entry->isTextElement())
            continue;

        // Tested before adding, so a list of exactly maxValueListEntries is accepted.
        if (saved.size() >= maxValueListEntries)
            return false;

        saved.add (entry->getAllSubText());
    }

    // An element without entries gives an empty list, which differs from the non-empty live one
    // and therefore clears it.
    bool equal = saved.size() == list->size();

    for (int i = 0; equal && i < saved.size(); ++i)
        equal = saved[i] == valueToString (list->getValue (i).get());

    // Equal lists are left in place, which avoids a change notification for a parameter that did
    // not change.
    if (equal)
        return true;

    list->clear();

    for (const auto& text : saved)
        list->addString (text);

    // Removing entries reports nothing by itself, and new entries equal to the default report
    // nothing either: the list changed, so the parameter counts as changed.
    if (auto* strategy = parameter.getChangeStrategy())
        strategy->valueChanged();

    return true;
}

void XmlStateSerializer::restoreValue (Parameter& parameter, const juce::XmlElement& parameterElement)
{
    const auto text = parameterElement.getStringAttribute (valueAttribute, attributeNotFound);

    if (text == attributeNotFound)
        return;

    auto* value = parameter.getValue();

    // Comparing as text keeps digits the document lacks: a live 1/3 matches "0.3333333333" and is
    // not overwritten by the shorter number. The null test is needed because a null value also
    // gives an empty text, and a saved empty text would otherwise seem to be there already.
    if (value != nullptr && (value->isNull() || valueToString (value) != text))
        setValueFromString (value, text);
}

XmlStateSerializer::RestoreReport XmlStateSerializer::getLastRestoreReport()
{
    const juce::ScopedLock sl (lock);
    // Copied while the lock is held, so a restore on another thread cannot change it halfway.
    return lastReport;
}

//==============================================================================
juce::XmlElement createControllableStateXml (Controllable* controllable)
{
    juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer (new XmlStateSerializer());
    // The empty prefix makes the bare parameter names the paths. The result is a copy, so it
    // outlives this temporary serializer.
    serializer->addControllable (controllable, {});
    return serializer->getStateXml();
}

int restoreControllableStateFromXml (Controllable* controllable, const juce::XmlElement& element)
{
    juce::ReferenceCountedObjectPtr<XmlStateSerializer> serializer (new XmlStateSerializer());
    // With an empty prefix the whole path is looked up as a name, so an entry under a "c" element
    // with prefix "osc" is searched for as "osc.gain", not as "gain".
    serializer->addControllable (controllable, {});
    return serializer->restoreFromXml (element);
}
} // namespace kvoxControllableToolbox
