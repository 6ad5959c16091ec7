#pragma once

#include "params/ChangeListenerList.h"

#include <atomic>

namespace kvoxControllableLib
{
using kvoxControllableAPI::AutomationHandle;
using kvoxControllableAPI::AutomationNormalizer;
using kvoxControllableAPI::ChangeListenerStrategy;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterChangeListener;
using kvoxControllableAPI::ParameterDef;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableAPI::ParameterType;
using kvoxControllableAPI::ParameterValue;
using kvoxControllableAPI::ParameterValueList;
using kvoxControllableAPI::ValueConverter;
using kvoxControllableAPI::ValueModifier;

/**
    The common part of every parameter: name and texts, the transient flag, the two listener lists,
    the change strategy, the automation handle, forwarding and copying.

    Threads: any thread may write a value and so inform the listeners. Synchronous listeners run on
    the writing thread before the write returns; message-thread listeners hear of a change through
    one coalesced message per parameter, and a change made off the message thread first passes
    through the change queue of the parameter's type. A parameter without listeners informs
    nobody, queues nothing and posts nothing, without any lock.

    Texts, flags, converter, modifier, strategy and automation handle are plain fields: set them
    while defining the parameter, before other threads use it. A parameter that still has
    message-thread listeners must be released on the message thread or under the message
    manager's lock (controllables do so).
*/
class AbstractParameter : public ParameterDef
{
public:
    ~AbstractParameter() override;

    const juce::String& getName() override { return name; }
    const juce::String& getDescription() override { return description; }
    const juce::String& getHelpText() override { return helpText; }
    bool isTransient() override { return transient; }

    void addListener (ParameterChangeListener* listener, bool synchronous) override;
    void removeListener (ParameterChangeListener* listener, bool synchronous) override;
    void informListeners (int unused, bool skipSynchronous) override;
    bool hasListeners() override;

    ChangeListenerStrategy* getChangeStrategy() override { return changeStrategy.get(); }
    void setChangeStrategy (ChangeListenerStrategy* strategy) override;

    AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int position,
                                              juce::String parameterID,
                                              AutomationNormalizer* normaliser) override;
    void removeAutomationHandle() override;
    AutomationHandle* getAutomationHandle() override { return automationHandle.get(); }

    Parameter* createForwardingParameter (const juce::String& name, ParameterType* type) override;

    /** The copy always has this parameter's own type; the type argument is not used. */
    Parameter* createCopy (const juce::String& name, ParameterType* type) override;

    void setDescription (juce::String newDescription) override { description = newDescription; }
    void setHelpText (juce::String newHelpText) override { helpText = newHelpText; }
    void setTransient (bool shouldBeTransient) override { transient = shouldBeTransient; }

    /** The message-thread listener list (for delivering a pending change at once). */
    kvoxControllableAPI::ParameterChangeListenerList& getMessageThreadListeners() noexcept
    {
        return messageThreadListeners;
    }

    /** Marks the parameter for the polling thread (AsyncInformThread) to inform. */
    void setAsyncInformPending() noexcept { asyncInformPending.store (true); }

    /** The number of parameters alive in the process. */
    static int getLiveInstanceCount() noexcept;

    /** A list of names that whoever wants the instance report fills; parameters do not. */
    static juce::StringArray& getInstanceNames();

    /** Logs "currently used parameter instances:" and one "name<tab>count" line per distinct
        name of getInstanceNames, in order of first appearance. */
    static void logInstanceNames();

    /** True when the calling thread counts as the message thread for change delivery: the message
        thread itself, or a thread holding the message manager's lock. */
    static bool isMessageThread();

    //==============================================================================
    /**
        A polling alternative to the change queues: one process-wide thread that informs the
        registered parameters whose async-inform flag is set, every 5 ms, with its lock held (so
        their synchronous listeners run on this thread under that lock).
    */
    class AsyncInformThread : public juce::Thread, public juce::DeletedAtShutdown
    {
    public:
        ~AsyncInformThread() override;

        /** The thread, made and started on first request; null while it is being made. */
        static AsyncInformThread* getInstance();
        static AsyncInformThread* getInstanceWithoutCreating() noexcept;

        void registerParameter (AbstractParameter* parameter);
        void unregisterParameter (AbstractParameter* parameter);

        /** One polling pass; true when it informed a parameter. */
        bool informPendingParameters();

        bool isThisThread() const noexcept;

        void run() override;

    private:
        AsyncInformThread();

        juce::CriticalSection lock;
        juce::Array<AbstractParameter*> parameters;
    };

protected:
    explicit AbstractParameter (const juce::String& name);

    const juce::String name;
    juce::String description;
    juce::String helpText;
    bool transient = false;
    kvoxControllableAPI::ParameterChangeListenerList messageThreadListeners { *this };
    kvoxControllableAPI::ParameterChangeListenerList synchronousListeners { *this };
    juce::ReferenceCountedObjectPtr<ChangeListenerStrategy> changeStrategy;
    juce::ReferenceCountedObjectPtr<AutomationHandle> automationHandle;
    std::atomic<bool> asyncInformPending { false };

private:
    JUCE_DECLARE_NON_COPYABLE (AbstractParameter)
};

//==============================================================================
/**
    The ordinary parameter: it holds its own six value objects, made by its type. A new parameter
    has current value and default holding the type's zero, null minimum and maximum (no limits)
    and empty value list and choices.
*/
class ValueHoldingParameter : public AbstractParameter
{
public:
    ValueHoldingParameter (const juce::String& name, ParameterType* type);

    /** Takes the parameter out of its type's change queue before anything else goes. */
    ~ValueHoldingParameter() override;

    ParameterType* getType() override { return type.get(); }
    ValueConverter* getValueConverter() override { return converter.get(); }
    ValueModifier* getValueModifier() override { return modifier.get(); }

    ParameterValue* getValue() override { return current.get(); }
    ParameterValueList* getValueList() override { return valueList.get(); }
    ParameterValue* getDefaultValue() override { return defaultValue.get(); }
    ParameterValue* getMinimum() override { return minimum.get(); }
    ParameterValue* getMaximum() override { return maximum.get(); }
    ParameterValueList* getChoices() override { return choices.get(); }

    /** Puts the replacement in the first of current, minimum, maximum, default that is oldValue,
        then informs the listeners in every case. */
    void replaceValue (ParameterValue* oldValue, ParameterValue* replacement) override;

    /** Replaces the value list or the choice list (re-matching every choice index for the
        latter), then informs the listeners in every case. */
    void replaceValueList (ParameterValueList* oldList, ParameterValueList* replacement) override;

    /** The same object again changes nothing; no stored value is converted, no one informed. */
    void setValueConverter (ValueConverter* newConverter) override;
    void setValueModifier (ValueModifier* newModifier) override;

protected:
    /** Takes the parameter out of its type's change queue, waiting for a delivery to it that is
        running on the message thread. A subclass with a destructor of its own calls this first
        there: its part of the object (and the object's dynamic type) must not go while the
        drain is still inside a call on it. Idempotent; any thread. */
    void leaveChangeQueue();

private:
    juce::ReferenceCountedObjectPtr<ParameterType> type;
    juce::ReferenceCountedObjectPtr<ValueConverter> converter;
    juce::ReferenceCountedObjectPtr<ValueModifier> modifier;
    kvoxControllableAPI::ValuePtr current;
    juce::ReferenceCountedObjectPtr<ParameterValueList> valueList;
    kvoxControllableAPI::ValuePtr defaultValue;
    kvoxControllableAPI::ValuePtr minimum;
    kvoxControllableAPI::ValuePtr maximum;
    juce::ReferenceCountedObjectPtr<ParameterValueList> choices;
};
} // namespace kvoxControllableLib
