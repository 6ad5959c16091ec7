#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>
#include <vector>

/**
    A job run on a thread of its own while a progress window with this title is shown. The
    window (the framework's ThreadWithProgressWindow, which needs a display) is made by the
    modal runner only, so the same task also runs headless in tests and command-line tools.
*/
class VelorinProgressTask : public juce::Thread
{
public:
    VelorinProgressTask (const juce::String& title, bool hasProgressBar, bool hasCancelButton);
    ~VelorinProgressTask() override;

    const juce::String& getTitle() const noexcept { return title; }
    bool hasProgressBar() const noexcept { return progressBar; }
    bool hasCancelButton() const noexcept { return cancelButton; }

    /** A text block the window shows below its title; set before the task runs. */
    void setMessage (const juce::String& newMessage) { message = newMessage; }
    const juce::String& getMessage() const noexcept { return message; }

    /** Sets the progress (0 to 1) shown by the window, if one is shown. Any thread. */
    void reportProgress (double newProgress);
    double getLastProgress() const noexcept { return lastProgress.load(); }

    /** Whether the task was asked to stop: its own thread, or the window's thread running its body,
        was told to exit (the cancel button). Check it from run. */
    bool isCancelled();

    /** The window showing this task while it runs (set by the modal runner), or null. */
    void setWindow (juce::ThreadWithProgressWindow* newWindow);

private:
    juce::String title, message;
    bool progressBar, cancelButton;
    std::atomic<double> lastProgress { 0.0 };
    std::mutex windowLock;
    juce::ThreadWithProgressWindow* window = nullptr;
};

/**
    Runs progress tasks to their end. The player shows them as modal windows; tests and
    command-line tools run them without a window, on the thread, while the calling thread
    keeps dispatching messages.
*/
class ProgressTaskRunner
{
public:
    virtual ~ProgressTaskRunner() = default;

    /** Starts the task's thread and returns when it has finished. Message thread. */
    virtual void run (VelorinProgressTask& task) = 0;

    /** The runner in use: the modal one unless a ScopedTaskRunner replaced it. */
    static ProgressTaskRunner& getCurrent();

    /** Runs the task with the current runner. */
    static void runTask (VelorinProgressTask& task) { getCurrent().run (task); }

private:
    friend class ScopedTaskRunner;
    static std::atomic<ProgressTaskRunner*> current;
};

/** Shows the task in the framework's progress window and waits in its modal loop
    (`runThread`); the task's body runs on the window's thread. */
class ModalTaskRunner : public ProgressTaskRunner
{
public:
    void run (VelorinProgressTask& task) override;
};

/** Runs the task's thread without a window, dispatching messages until it ends, and records
    each task's title and last progress. */
class HeadlessTaskRunner : public ProgressTaskRunner
{
public:
    struct Record
    {
        juce::String title;
        double lastProgress = 0;
        juce::String message;
    };

    void run (VelorinProgressTask& task) override;

    /** The tasks run so far, oldest first. */
    std::vector<Record> getRecords() const;
    juce::StringArray getTitles() const;

private:
    mutable std::mutex lock;
    std::vector<Record> records;
};

/** Runs the task's thread without a window and waits on the calling thread for its end,
    dispatching nothing: for a plug-in, which may neither open a window nor run a message loop
    outside its editor. Only for tasks whose body never waits for the message thread. Any thread. */
class WaitingTaskRunner : public ProgressTaskRunner
{
public:
    void run (VelorinProgressTask& task) override;
};

/** Makes a runner the current one for its lifetime. */
class ScopedTaskRunner
{
public:
    explicit ScopedTaskRunner (ProgressTaskRunner& runner);
    ~ScopedTaskRunner();

private:
    ProgressTaskRunner* previous;
};
