#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioProcessor;
}

/**
    The interfaces of the parameter framework. Implementations live in kvoxControllableLib.

    Every interface here derives virtually from juce::ReferenceCountedObject (except the listener
    and the automation normaliser, which are plain). An object returned by a create operation
    carries no reference yet: the caller takes the first. Getters of a parameter's values, lists,
    converter and modifier return plain pointers while the parameter keeps the reference.

    Status results of value operations: 0 success, 1 out of range or not found, -1 not supported;
    a non-zero status from a converter or modifier is passed on unchanged.
*/
namespace kvoxControllableAPI
{
class Parameter;
class ParameterDef;
class ParameterType;
class ParameterValue;
class ParameterValueList;
class ValueConverter;
class ValueModifier;
class ChangeListenerStrategy;
class AutomationHandle;
class AutomationNormalizer;
class Controllable;

using ParameterPtr = juce::ReferenceCountedObjectPtr<Parameter>;
using ParameterDefPtr = juce::ReferenceCountedObjectPtr<ParameterDef>;
using ValuePtr = juce::ReferenceCountedObjectPtr<ParameterValue>;
using ParameterArray = juce::ReferenceCountedArray<Parameter>;
using ValueArray = juce::ReferenceCountedArray<ParameterValue>;

/** The role a value plays in its owner parameter, fixed when the value is made. */
enum ValueRole
{
    noRole = 0,
    currentValueRole = 1,
    valueListRole = 2,
    defaultValueRole = 3,
    minimumRole = 4,
    maximumRole = 5,
    choiceRole = 6
};

/** Status results of value and list operations. */
enum ValueStatus
{
    statusOk = 0,
    statusOutOfRange = 1,
    statusNotSupported = -1
};

//==============================================================================
/**
    One item of one of four kinds (bool, int, double, juce::String) that can be read and written as
    any of the four. Conversions between kinds go through the owner's converter; the owner's
    modifier maps between the stored and the shown unit. No operation takes a lock.
*/
class ParameterValue : public virtual juce::ReferenceCountedObject
{
public:
    /** True while the value holds nothing. */
    virtual bool isNull() = 0;
    virtual juce::String getString() = 0;
    virtual double getFloat() = 0;
    virtual int getInt() = 0;
    virtual bool getBool() = 0;

    /** Index of the equal choice of the owner, -1 when none. */
    virtual int getChoiceIndex() = 0;

    /** Matches the value against the owner's choices again. */
    virtual void updateChoiceIndex() = 0;

    /** The nearest choice of the owner; null unless the kind can measure distances. */
    virtual ParameterValue* findNearestChoice() { return nullptr; }

    virtual int setNull() = 0;
    virtual int setString (const juce::String& newValue) = 0;
    virtual int setFloat (const double& newValue) = 0;
    virtual int setInt (const int& newValue) = 0;
    virtual int setBool (const bool& newValue) = 0;

    /** Copies the source's choice index (when the owner has choices), null state or datum. */
    virtual int setFromValue (ParameterValue* source) = 0;

    /** Asks the owner to put the replacement in this value's place; this object is not changed. */
    virtual int replaceWith (ParameterValue* replacement) = 0;

    /** The owner parameter (non-owning). */
    virtual Parameter* getParameter() = 0;
    virtual int getRole() = 0;
    virtual ValueConverter* getValueConverter() = 0;
};

//==============================================================================
/** An ordered list of values of one role (2 value list, 6 choices) owned by one parameter. */
class ParameterValueList : public virtual juce::ReferenceCountedObject
{
public:
    virtual Parameter* getParameter() = 0;
    virtual int getRole() = 0;
    virtual int size() = 0;

    /** The entry with a new reference; null for an index outside 0..size-1. */
    virtual ValuePtr getValue (int index) = 0;

    /** The entry's setFromValue; 1 for an index outside 0..size-1. */
    virtual int setValue (int index, ParameterValue* value) = 0;

    /** Appends a new entry that took the given value; returns it (the list keeps the reference). */
    virtual ParameterValue* addValue (ParameterValue* value) = 0;
    virtual ParameterValue* addDefaultValue() = 0;
    virtual int addFloat (double value) = 0;
    virtual int addString (juce::String value) = 0;
    virtual int addInt (int value) = 0;
    virtual int addBool (bool value) = 0;

    /** Removal reports nothing to the owner; follow it with notifyChanged (the list itself). */
    virtual int removeValue (ParameterValue* entry) = 0;
    virtual int removeIndex (int index) = 0;
    virtual void clear() = 0;

    virtual const ValueArray& getValues() = 0;

    /** Asks the owner to replace this list by the replacement (itself: re-announce only). */
    virtual int notifyChanged (ParameterValueList* replacement) = 0;

    /** Replaces the entries by copies of other's, reporting at most one change. */
    virtual int assign (ParameterValueList* other) = 0;
};

//==============================================================================
/**
    Maps a value between its stored (internal) and its shown (external) unit. Conversions must be
    free of locks and allocation: the audio thread calls them through shortcut values.
*/
class ValueModifier : public virtual juce::ReferenceCountedObject
{
public:
    virtual int toExternalBool (ParameterValue* value, const bool& in, bool& out) = 0;
    virtual int toExternalInt (ParameterValue* value, const int& in, int& out) = 0;
    virtual int toExternalString (ParameterValue* value, const juce::String& in, juce::String& out) = 0;
    virtual int toExternalDouble (ParameterValue* value, const double& in, double& out) = 0;
    virtual int toInternalBool (ParameterValue* value, const bool& in, bool& out) = 0;
    virtual int toInternalInt (ParameterValue* value, const int& in, int& out) = 0;
    virtual int toInternalString (ParameterValue* value, const juce::String& in, juce::String& out) = 0;
    virtual int toInternalDouble (ParameterValue* value, const double& in, double& out) = 0;

    /** Whether the modifier transforms this value. */
    virtual bool appliesTo (ParameterValue* value) = 0;
    virtual bool appliesToBounds() = 0;
};

//==============================================================================
/**
    Converts between the four value kinds and gives the text of a null value. Each conversion
    returns a status; a non-zero status makes the setter that asked for it fail with it.
*/
class ValueConverter : public virtual juce::ReferenceCountedObject
{
public:
    virtual int boolToBool (const bool& in, bool& out) { out = in; return 0; }
    virtual int intToBool (const int& in, bool& out) = 0;
    virtual int doubleToBool (const double& in, bool& out) = 0;
    virtual int stringToBool (const juce::String& in, bool& out) = 0;
    virtual int boolToInt (const bool& in, int& out) = 0;
    virtual int intToInt (const int& in, int& out) { out = in; return 0; }
    virtual int doubleToInt (const double& in, int& out) = 0;
    virtual int stringToInt (const juce::String& in, int& out) = 0;
    virtual int boolToDouble (const bool& in, double& out) = 0;
    virtual int intToDouble (const int& in, double& out) = 0;
    virtual int doubleToDouble (const double& in, double& out) { out = in; return 0; }
    virtual int stringToDouble (const juce::String& in, double& out) = 0;
    virtual int boolToString (const bool& in, juce::String& out) = 0;
    virtual int intToString (const int& in, juce::String& out) = 0;
    virtual int doubleToString (const double& in, juce::String& out) = 0;
    virtual int stringToString (const juce::String& in, juce::String& out) { out = in; return 0; }

    /** The text shown for a null value. */
    virtual juce::String getNullText() = 0;
};

//==============================================================================
/**
    Receives parameter changes. Lists hold plain pointers: a listener removes itself before it is
    destroyed. Synchronous listeners run on the writing thread (maybe the audio thread) and must
    not block; the others run on the message thread.
*/
class ParameterChangeListener
{
public:
    virtual ~ParameterChangeListener() = default;
    virtual void parameterChanged (ParameterPtr parameter) = 0;
};

//==============================================================================
/** Called by a parameter's values after every change; decides how the listeners hear of it. */
class ChangeListenerStrategy : public virtual juce::ReferenceCountedObject
{
public:
    virtual void valueChanged() = 0;
};

//==============================================================================
/**
    The kind of a parameter; makes its parameters, values and value lists and carries the queue
    and timer that bring changes made on other threads to the message thread.
*/
class ParameterType : public virtual juce::ReferenceCountedObject
{
public:
    virtual bool isString() = 0;
    virtual bool isFloat() = 0;
    virtual bool isInt() = 0;
    virtual bool isBool() = 0;
    virtual bool usesIndirectAccess() = 0;

    virtual ParameterDef* createParameter (juce::String name) = 0;
    virtual ParameterValue* createValue (Parameter* owner, int role) = 0;
    virtual ParameterValueList* createValueList (Parameter* owner, int role) = 0;

    /** A new value of this kind holding its zero (not null). */
    virtual ParameterValue* createInitialValue (Parameter* owner, int role) = 0;

    virtual ValueConverter* getValueConverter() = 0;
    virtual ValueModifier* getValueModifier() = 0;

    /** Queues a change made off the message thread; false (and a line on stderr) when full. */
    virtual bool enqueueChangedParameter (Parameter* parameter) = 0;

    /** Makes every waiting entry of the parameter skipped; once this returns, no drain reaches it. */
    virtual void removeQueuedParameter (Parameter* parameter) = 0;
    virtual void clearQueue() = 0;

    /** Counted: the first start makes the 20 ms drain timer, the last stop deletes it. */
    virtual void startAsyncUpdates() = 0;
    virtual void stopAsyncUpdates() = 0;
};

//==============================================================================
/** The read side of a named, typed, reference-counted setting. */
class Parameter : public virtual juce::ReferenceCountedObject
{
public:
    Parameter() = default;
    Parameter (const Parameter&) = delete;
    Parameter& operator= (const Parameter&) = delete;

    virtual const juce::String& getName() = 0;
    virtual const juce::String& getDescription() = 0;
    virtual const juce::String& getHelpText() = 0;
    virtual ParameterType* getType() = 0;

    /** A transient parameter is not written into saved state. */
    virtual bool isTransient() = 0;
    virtual ValueConverter* getValueConverter() = 0;
    virtual ValueModifier* getValueModifier() = 0;

    virtual ParameterValue* getValue() = 0;
    virtual ParameterValueList* getValueList() = 0;
    virtual ParameterValue* getDefaultValue() = 0;

    /** A null minimum or maximum value means no bound. */
    virtual ParameterValue* getMinimum() = 0;
    virtual ParameterValue* getMaximum() = 0;
    virtual ParameterValueList* getChoices() = 0;

    virtual void replaceValue (ParameterValue* oldValue, ParameterValue* replacement) = 0;
    virtual void replaceValueList (ParameterValueList* oldList, ParameterValueList* replacement) = 0;

    /** Adds to the synchronous list when the flag is set, else to the message-thread list. */
    virtual void addListener (ParameterChangeListener* listener, bool synchronous) = 0;
    virtual void removeListener (ParameterChangeListener* listener, bool synchronous) = 0;

    /** Tells the listeners of a change (the int has no effect; callers pass 0 or 1). */
    virtual void informListeners (int unused, bool skipSynchronous) = 0;
    virtual bool hasListeners() = 0;

    virtual ChangeListenerStrategy* getChangeStrategy() = 0;
    virtual void setChangeStrategy (ChangeListenerStrategy* strategy) = 0;

    virtual AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int position,
                                                      juce::String parameterID,
                                                      AutomationNormalizer* normaliser) = 0;
    virtual void removeAutomationHandle() = 0;
    virtual AutomationHandle* getAutomationHandle() = 0;

    /** A new parameter whose current value, minimum, maximum and default forward to this one's. */
    virtual Parameter* createForwardingParameter (const juce::String& name, ParameterType* type) = 0;

    /** A new parameter of this one's type holding copies of all its values. */
    virtual Parameter* createCopy (const juce::String& name, ParameterType* type) = 0;
};

/** A parameter with its defining setters. */
class ParameterDef : public Parameter
{
public:
    virtual void setDescription (juce::String description) = 0;
    virtual void setHelpText (juce::String helpText) = 0;
    virtual void setValueConverter (ValueConverter* converter) = 0;

    /** Null removes the modifier. No stored value is converted. */
    virtual void setValueModifier (ValueModifier* modifier) = 0;
    virtual void setTransient (bool transient) = 0;
};

//==============================================================================
/**
    Links one parameter to one host-visible parameter of an audio processor. Held by reference by
    its parameter and by its host-side bridge.
*/
class AutomationHandle : public virtual juce::ReferenceCountedObject
{
public:
    AutomationHandle() = default;
    AutomationHandle (const AutomationHandle&) = delete;
    AutomationHandle& operator= (const AutomationHandle&) = delete;

    virtual void beginChangeGesture() = 0;
    virtual void endChangeGesture() = 0;
    virtual void sendBool (bool value) = 0;
    virtual void sendInt (int& value) = 0;
    virtual void sendFloat (double& value) = 0;
    virtual float getNormalisedValue() = 0;
    virtual float getNormalisedDefaultValue() = 0;
    virtual void setFromHost (float& normalised) = 0;
    virtual Parameter* getParameter() = 0;
    virtual juce::String getName() = 0;
};

/** Maps parameter values to 0..1 for a host and back; owned by whoever holds it. */
class AutomationNormalizer
{
public:
    virtual ~AutomationNormalizer() = default;
    virtual float normalise (double& value, double& minimum, double maximum) = 0;
    virtual double denormalise (float& normalised, double& minimum, double maximum) = 0;
};

//==============================================================================
/**
    An object that exposes a set of named parameters. Lookup is exact and case-sensitive; a name
    with dots in it is one whole name.
*/
class Controllable : public virtual juce::ReferenceCountedObject
{
public:
    Controllable() = default;
    Controllable (const Controllable&) = delete;
    Controllable& operator= (const Controllable&) = delete;

    /** The parameters in the order they were added or built. */
    virtual const ParameterArray& getParameters() = 0;

    /** The first parameter of that exact name, or null; not an added reference. */
    virtual Parameter* getParameter (const juce::String& name) = 0;

    /** "controllable defines N parameters:\n" then one "name=value\n" line per parameter. */
    virtual juce::String describeParameters() = 0;
};
} // namespace kvoxControllableAPI
