#pragma once

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace velorin::test
{
using kvoxControllableAPI::ParameterDefPtr;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableAPI::ValuePtr;

/** Counts the changes it hears of and remembers the thread of the last one. */
struct RecordingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (ParameterPtr parameter) override
    {
        lastThread.store (juce::Thread::getCurrentThreadId());
        lastParameter.store (parameter.get());
        ++calls;

        if (onChange)
            onChange (parameter);
    }

    bool lastCallWasOnThisThread() const { return lastThread.load() == juce::Thread::getCurrentThreadId(); }

    std::atomic<int> calls { 0 };
    std::atomic<juce::Thread::ThreadID> lastThread { nullptr };
    std::atomic<kvoxControllableAPI::Parameter*> lastParameter { nullptr };
    std::function<void (ParameterPtr)> onChange;
};

/** A listener registered with a parameter for the life of a test body. */
struct Registration
{
    Registration (kvoxControllableAPI::Parameter* p, kvoxControllableAPI::ParameterChangeListener* l,
                  bool synchronous)
        : parameter (p), listener (l), sync (synchronous)
    {
        parameter->addListener (listener, sync);
    }

    ~Registration() { parameter->removeListener (listener, sync); }

    ParameterPtr parameter;
    kvoxControllableAPI::ParameterChangeListener* listener;
    bool sync;
};

/** Shows the stored value times a factor; can be told to refuse writes with a status. */
struct ScalingModifier : kvoxControllableAPI::ValueModifier
{
    explicit ScalingModifier (double scale, int refuseStatus = 0, bool boundsToo = true)
        : factor (scale), writeStatus (refuseStatus), modifiesBounds (boundsToo)
    {
    }

    using Value = kvoxControllableAPI::ParameterValue;

    int toExternalBool (Value*, const bool& in, bool& out) override { out = in; return 0; }
    int toExternalInt (Value*, const int& in, int& out) override { out = (int) (in * factor); return 0; }
    int toExternalString (Value*, const juce::String& in, juce::String& out) override { out = in; return 0; }
    int toExternalDouble (Value*, const double& in, double& out) override { out = in * factor; return 0; }
    int toInternalBool (Value*, const bool& in, bool& out) override { out = in; return writeStatus; }
    int toInternalInt (Value*, const int& in, int& out) override { out = (int) (in / factor); return writeStatus; }
    int toInternalString (Value*, const juce::String& in, juce::String& out) override { out = in; return writeStatus; }
    int toInternalDouble (Value*, const double& in, double& out) override { out = in / factor; return writeStatus; }
    bool appliesTo (Value*) override { return true; }
    bool appliesToBounds() override { return modifiesBounds; }

    double factor;
    int writeStatus;
    bool modifiesBounds;
};

/** Runs the function on a new thread and waits for it to end (it must not need the message loop). */
inline void runOnOtherThread (const std::function<void()>& function)
{
    std::thread thread (function);
    thread.join();
}

/** Starts and stops the drain timers of the shared types for one test, and leaves their queues
    empty. */
struct ScopedAsyncUpdates
{
    ScopedAsyncUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
    }

    ~ScopedAsyncUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        {
            kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
            kvoxControllableLib::SharedParameterType (i)->clearQueue();
        }
    }
};

inline ParameterDefPtr makeParameter (kvoxControllableLib::SharedParameterType type, const juce::String& name)
{
    return ParameterDefPtr (type->createParameter (name));
}

inline ParameterDefPtr makeFloatParameter (const juce::String& name = "gain")
{
    return makeParameter (kvoxControllableLib::sharedFloatType, name);
}
} // namespace velorin::test
