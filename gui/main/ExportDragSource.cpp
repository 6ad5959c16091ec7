/*
 * Turns one area into a two-step export: a press bounces the edit loop, and a later drag carries
 * the result out. The task's bounced flag is the state that steers both steps: the worker thread
 * sets it, while the area reads it for its text and mouse handling. Releasing the mouse during a
 * drag clears it, so the next press bounces again.
 */
#include "gui/main/ExportDragSource.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"

ExportTask::ExportTask (VelorinEngine& engineToUse) : VelorinProgressTask (title, false, false), engine (engineToUse) {}

ExportTask::~ExportTask()
{
    // A negative timeout waits without limit, so the thread cannot still be using the engine
    // reference or the file name once the members are destroyed.
    stopThread (-1);
}

void ExportTask::run()
{
    // Emptied first, so that a run without an edit loop cannot report the previous file as its
    // own.
    bouncedFile.clear();

    if (auto* loop = engine.getEditLoop())
        bouncedFile = engine.renderLoopToFile (*loop);

    // Without a file there is nothing to drag out: the area keeps asking for a bounce.
    bounced = bouncedFile.isNotEmpty();
}

bool ExportTask::canBounce() const
{
    if (auto* index = engine.getEditLoopIndexParameter())
        return engine.loopHasContent (index->getValue()->getInt());

    return false;
}

//==============================================================================
ExportDragSource::ExportDragSource() = default;

ExportDragSource::~ExportDragSource() = default;

void ExportDragSource::setEngine (VelorinEngine& engine)
{
    // The first engine stays bound; later calls change nothing.
    if (task == nullptr)
        task = std::make_unique<ExportTask> (engine);
}

juce::String ExportDragSource::getText() const
{
    return task != nullptr && task->isBounced() ? "drag to export" : "click to bounce";
}

void ExportDragSource::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (colour));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 0.25f * h, 1.0f);

    // With h = 42 the font height is 20 and the text starts at y = 8. The 0.1 minimum keeps the
    // height positive when the area has collapsed.
    const auto font = getMediumFont2 (juce::jmax (0.1f, (h - 2.0f) / 2.0f));
    g.setFont (font);
    drawTextLine (g, getText(), juce::Rectangle<float> (0.0f, (float) (int) (0.2f * h), (float) (int) (w - 2.0f), font.getHeight()),
                  juce::Justification::centredTop, false);
}

void ExportDragSource::mouseDown (const juce::MouseEvent&)
{
    if (task != nullptr && ! task->isBounced() && task->canBounce())
    {
        ProgressTaskRunner::runTask (*task);
        repaint();
    }
}

void ExportDragSource::mouseDrag (const juce::MouseEvent&)
{
    if (task == nullptr || ! task->isBounced())
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        // Drag events repeat as the mouse moves, so only the first one starts a drag.
        if (! container->isDragAndDropActive())
        {
            // A transparent pixel: the framework would otherwise drag a picture of the area.
            juce::Image empty (juce::Image::ARGB, 1, 1, true);
            container->startDragging (dragDescription, this, juce::ScaledImage (empty, 1.0), true);
        }
    }
}

void ExportDragSource::mouseUp (const juce::MouseEvent&)
{
    if (task == nullptr)
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        // A release without a drag keeps the bounce available.
        if (container->isDragAndDropActive())
        {
            task->resetBounced();
            repaint();
        }
    }
}
