#pragma once

#include "library/frontend/ProgressTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class VelorinEngine;

/**
    Bounces the engine's edit loop to a WAV file in the export folder (the engine keeps it as the
    file a drag out of the program carries). Run through the progress-task runner: the window
    "bouncing current loop..." (no bar, no cancel) stays up until the bounce ends.

    Threads: made and run from the message thread; run itself on the task's thread.
*/
class ExportTask : public VelorinProgressTask
{
public:
    /** The engine is not owned and must outlive the task. */
    explicit ExportTask (VelorinEngine& engine);
    ~ExportTask() override;

    /** Bounces the edit loop; the bounced flag is set only when a file was written. */
    void run() override;

    /** The edit loop holds a sample of some length. Message thread. */
    bool canBounce() const;
    bool isBounced() const noexcept { return bounced.load(); }
    void resetBounced() noexcept { bounced = false; }

    /** The file the last bounce wrote ("" when it wrote none). Read after the task has ended. */
    const juce::String& getBouncedFile() const noexcept { return bouncedFile; }

    static constexpr const char* title = "bouncing current loop...";

private:
    VelorinEngine& engine;
    std::atomic<bool> bounced { false };
    juce::String bouncedFile;
};

/**
    A button-like area: a click bounces the edit loop ("click to bounce"), then the result can be
    dragged out ("drag to export", description "Export loop"); the click after a drag bounces
    anew. Message thread only.
*/
class ExportDragSource : public juce::Component
{
public:
    ExportDragSource();
    ~ExportDragSource() override;

    /** Makes the bounce task for the engine, unless there is one. */
    void setEngine (VelorinEngine& engine);

    /** The task (null before setEngine). */
    ExportTask* getTask() const noexcept { return task.get(); }

    /** The text the area shows now. */
    juce::String getText() const;

    static constexpr const char* dragDescription = "Export loop";
    static constexpr juce::uint32 colour = 0xffff5c00;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    std::unique_ptr<ExportTask> task;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportDragSource)
};
