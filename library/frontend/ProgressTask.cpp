#include "library/frontend/ProgressTask.h"

VelorinProgressTask::VelorinProgressTask (const juce::String& windowTitle, bool withProgressBar, bool withCancelButton)
    : juce::Thread (windowTitle), title (windowTitle), progressBar (withProgressBar), cancelButton (withCancelButton)
{
}

VelorinProgressTask::~VelorinProgressTask()
{
    stopThread (-1);
}

void VelorinProgressTask::reportProgress (double newProgress)
{
    // The window's progress bar reads its value on the message thread, so the window copies it
    // from here on that thread (TaskWindow below); writing it from the task's thread would race.
    lastProgress = newProgress;
}

bool VelorinProgressTask::isCancelled()
{
    if (threadShouldExit())
        return true;

    const std::lock_guard<std::mutex> guard (windowLock);
    return window != nullptr && window->threadShouldExit();
}

void VelorinProgressTask::setWindow (juce::ThreadWithProgressWindow* newWindow)
{
    const std::lock_guard<std::mutex> guard (windowLock);
    window = newWindow;
}

namespace
{
/** The framework's progress window running a task's body on its own thread. */
class TaskWindow : public juce::ThreadWithProgressWindow
{
public:
    explicit TaskWindow (VelorinProgressTask& taskToRun)
        : juce::ThreadWithProgressWindow (taskToRun.getTitle(), taskToRun.hasProgressBar(), taskToRun.hasCancelButton()),
          task (taskToRun)
    {
        task.setWindow (this);

        if (task.getMessage().isNotEmpty())
            if (auto* alert = getAlertWindow())
                alert->addTextBlock (task.getMessage());
    }

    ~TaskWindow() override { task.setWindow (nullptr); }

    void run() override { task.run(); }

private:
    /** Copies the task's last progress into the window on the message thread, where the
        window's progress bar reads it. */
    class ProgressCopier : public juce::Timer
    {
    public:
        explicit ProgressCopier (TaskWindow& owner) : window (owner) { startTimerHz (refreshHz); }
        ~ProgressCopier() override { stopTimer(); }

        void timerCallback() override { window.setProgress (window.task.getLastProgress()); }

    private:
        static constexpr int refreshHz = 30;
        TaskWindow& window;
    };

    VelorinProgressTask& task;
    ProgressCopier progressCopier { *this };
};
} // namespace

//==============================================================================
std::atomic<ProgressTaskRunner*> ProgressTaskRunner::current { nullptr };

ProgressTaskRunner& ProgressTaskRunner::getCurrent()
{
    static ModalTaskRunner modal;
    auto* runner = current.load();
    return runner != nullptr ? *runner : modal;
}

void ModalTaskRunner::run (VelorinProgressTask& task)
{
    TaskWindow window (task);
    window.runThread();
}

void HeadlessTaskRunner::run (VelorinProgressTask& task)
{
    task.startThread();

    constexpr int dispatchSliceMs = 5;
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const auto onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    while (task.isThreadRunning())
    {
        if (onMessageThread)
            messageManager->runDispatchLoopUntil (dispatchSliceMs);
        else
            task.waitForThreadToExit (dispatchSliceMs);
    }

    const std::lock_guard<std::mutex> guard (lock);
    records.push_back ({ task.getTitle(), task.getLastProgress(), task.getMessage() });
}

void WaitingTaskRunner::run (VelorinProgressTask& task)
{
    task.startThread();
    task.waitForThreadToExit (-1);
}

std::vector<HeadlessTaskRunner::Record> HeadlessTaskRunner::getRecords() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return records;
}

juce::StringArray HeadlessTaskRunner::getTitles() const
{
    juce::StringArray titles;

    for (const auto& record : getRecords())
        titles.add (record.title);

    return titles;
}

ScopedTaskRunner::ScopedTaskRunner (ProgressTaskRunner& runner)
    : previous (ProgressTaskRunner::current.exchange (&runner))
{
}

ScopedTaskRunner::~ScopedTaskRunner()
{
    ProgressTaskRunner::current = previous;
}
