/*
 * Paints the preparation thread's progress as two rectangles side by side. connectToEngine
 * subscribes to the progress parameter, a change only asks for a repaint, and paint reads the
 * current numbers and decides which fraction to show. The hold against moving backwards lives in
 * shownFraction and lastChange, which paint alone changes after construction.
 */
#include "gui/main/JobQueueProgressBar.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerInstanceBase.h"

JobQueueProgressBar::JobQueueProgressBar() : lastChange (juce::Time::getMillisecondCounter()) {}

JobQueueProgressBar::~JobQueueProgressBar()
{
    if (progress != nullptr)
        progress->removeListener (this, false);
}

void JobQueueProgressBar::connectToEngine (VelorinPlayerInstanceBase& player)
{
    if (progress != nullptr)
        return;

    // If a link of this chain is missing, progress stays null, nothing is drawn and a later call
    // can try again.
    if (auto* manager = player.getEngine().getSampleManager())
    {
        if (auto* thread = manager->getPreparationThread())
        {
            if ((progress = thread->getJobQueueProgressParameter()) != nullptr)
            {
                progress->addListener (this, false);
                progress->informListeners (0, true);
            }
        }
    }
}

juce::uint32 JobQueueProgressBar::getMillisecondCounter() const
{
    return juce::Time::getMillisecondCounter();
}

void JobQueueProgressBar::paint (juce::Graphics& g)
{
    if (progress == nullptr)
        return;

    auto* maximumValue = progress->getMaximum();
    const int value = progress->getValue()->getInt();
    const int maximum = maximumValue != nullptr ? maximumValue->getInt() : 0;

    // Idle; also a maximum of 0, which leaves no fraction to show.
    if (value == maximum || maximum <= 0)
        return;

    const auto now = getMillisecondCounter();
    // Value and maximum are two reads: a value caught above a new maximum still fills the bar only.
    const float fraction = juce::jlimit (0.0f, 1.0f, (float) value / (float) maximum);

    // With 6 of 10 jobs done and 10 more arriving, 0.6 stays until more than 1000 ms have passed
    // since lastChange, then 0.3 shows. The unsigned difference stays right when the counter
    // wraps.
    if (shownFraction < fraction || now - lastChange > holdMilliseconds)
    {
        shownFraction = fraction;
        lastChange = now;
    }
    else if (value == 0)
    {
        shownFraction = 0.0f;
    }

    const int w = getWidth();
    const int h = getHeight();
    const int x = juce::jlimit (0, w, (int) ((float) w * shownFraction));

    g.setColour (juce::Colour (doneColour));
    g.fillRect (0, 0, x, h);
    g.setColour (juce::Colour (remainingColour));
    g.fillRect (x, 0, w - x, h);
}

void JobQueueProgressBar::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}
