#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps one look-and-feel installed as the framework's default for as long as anyone holds a
    reference to it: the first getInstance builds it and makes it the default, the release of the
    last reference puts back the default that was there before (the framework's own when that one
    is gone). At most one exists per look-and-feel type and process, shared by every player
    instance, so plug-in instances opened one after another keep the same look.

    Message thread only; the process-wide pointer takes no lock.
*/
template <typename LookAndFeelType>
class ScopedDefaultLookAndFeel : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScopedDefaultLookAndFeel>;

    /** A new reference to the process-wide object, built and installed when none exists. */
    static Ptr getInstance()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (instance == nullptr)
            return Ptr (new ScopedDefaultLookAndFeel());

        return Ptr (instance);
    }

    /** The process-wide object when one exists, without taking a reference. */
    static ScopedDefaultLookAndFeel* getInstanceWithoutCreating() noexcept { return instance; }

    ~ScopedDefaultLookAndFeel() override
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault.get());
        instance = nullptr;
    }

    LookAndFeelType& getLookAndFeel() noexcept { return lookAndFeel; }

private:
    ScopedDefaultLookAndFeel() : previousDefault (&juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        instance = this;
    }

    LookAndFeelType lookAndFeel;
    juce::WeakReference<juce::LookAndFeel> previousDefault;

    static inline ScopedDefaultLookAndFeel* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};
