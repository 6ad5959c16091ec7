#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** A message that deletes its object when the message loop releases it: posted without a
    recipient, so delivering it does nothing and dropping the queue's reference deletes the
    object on the message thread. Without a running loop (no message manager, or quit
    already posted) posting deletes the object at once, on the posting thread. */
template <typename T>
class AsyncDeleter : public juce::Message
{
public:
    explicit AsyncDeleter (std::unique_ptr<T> objectToDelete) : object (std::move (objectToDelete)) {}
    ~AsyncDeleter() override { object.reset(); }

private:
    std::unique_ptr<T> object;
};

/** Deletes the object later, on the message thread, through a posted AsyncDeleter. */
template <typename T>
void deleteAsync (T* object)
{
    (new AsyncDeleter<T> (std::unique_ptr<T> (object)))->post();
}

/** Ties an object to a component: the object is deleted when the component is deleted,
    normally after the component's destructor (through an AsyncDeleter), or inside it.
    Lives on the heap and deletes itself; message thread only. */
template <typename T>
class ComponentOwnedObjectDeleteHelper : public juce::ComponentListener
{
public:
    /** Told before the object is handed on for deletion. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void objectWillBeDeleted (juce::Component&, T*) {}
    };

    /** Hands the object (and the listener) to the component; cannot be undone. */
    static void attach (juce::Component& component, std::unique_ptr<T> object, bool deleteAsynchronously,
                        std::unique_ptr<Listener> listener = {})
    {
        component.addComponentListener (
            new ComponentOwnedObjectDeleteHelper (deleteAsynchronously, std::move (object), std::move (listener)));
    }

    ~ComponentOwnedObjectDeleteHelper() override
    {
        listener.reset();
        object.reset();
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        if (listener != nullptr)
            listener->objectWillBeDeleted (component, object.get());

        if (deleteAsynchronously && object != nullptr)
            (new AsyncDeleter<T> (std::move (object)))->post();

        // The component's listener list ends with the component; it never calls us again.
        delete this;
    }

private:
    ComponentOwnedObjectDeleteHelper (bool async, std::unique_ptr<T> o, std::unique_ptr<Listener> l)
        : deleteAsynchronously (async), object (std::move (o)), listener (std::move (l)) {}

    bool deleteAsynchronously;
    std::unique_ptr<T> object;
    std::unique_ptr<Listener> listener;
};

/** Clears a component's look-and-feel before the owned one is handed on for deletion. */
class ComponentOwnedLookAndFeelDeleteHelper : public ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::Listener
{
public:
    void objectWillBeDeleted (juce::Component&, juce::LookAndFeel*) override;
};

/** Makes the look-and-feel the component's and gives it to the component: it is deleted
    (later) when the component is deleted. An empty pointer clears a current one. */
void setOwnedLookAndFeel (juce::Component& component, std::unique_ptr<juce::LookAndFeel> lookAndFeel);

/** Whether the component has a look-and-feel of its own (not inherited from its parents). */
bool hasOwnLookAndFeel (const juce::Component& component);

/** Posts the deletion of a component: it is deleted on the message thread later, only if
    it still exists then (held by a weak reference). */
void deleteComponentAsync (juce::Component* component);
} // namespace quelmar
