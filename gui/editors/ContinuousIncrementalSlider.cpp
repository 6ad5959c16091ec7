#include "gui/editors/ContinuousIncrementalSlider.h"

#include "ui/assets/VelorinIcons.h"

#include <cmath>
#include <limits>

namespace
{
/** Handle radius as a share of the height, and the centre mark's half length as a share of the
    radius. */
constexpr float heightPerRadius = 2.2f, centreMarkShare = 0.68f;
/** Line thickness as a share of half the height. */
constexpr float lineShare = 0.1f;
/** Proportion changes below this are echoes and rounding, not moves. */
constexpr double proportionTolerance = 1e-5;

float floatOf (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr ? (float) value->getFloat() : 0.0f;
}
} // namespace

//==============================================================================
ContinuousIncrementalSlider::LinearModifier::LinearModifier (float newMinimum, float newMaximum, float newCentre,
                                                             float newProportionMinimum, float newProportionMaximum,
                                                             float newProportionCentre)
    : minimum (newMinimum), maximum (newMaximum), centre (newCentre), proportionMinimum (newProportionMinimum),
      proportionMaximum (newProportionMaximum), proportionCentre (newProportionCentre), centred (true)
{
}

float ContinuousIncrementalSlider::LinearModifier::valueToProportion (float value)
{
    if (! centred)
    {
        const float range = maximum - minimum;
        return range != 0.0f ? proportionMinimum + (value - minimum) / range * (proportionMaximum - proportionMinimum)
                             : proportionMinimum;
    }

    if (value < centre)
    {
        // A default at the minimum leaves the lower half no range: it all stands for the minimum.
        const float lowerRange = std::abs (centre - minimum);
        return lowerRange != 0.0f ? (value - minimum) / lowerRange * proportionCentre : 0.0f;
    }

    const float upperRange = maximum - centre;
    return upperRange != 0.0f ? (value - centre) / upperRange * proportionCentre + proportionCentre : proportionCentre;
}

float ContinuousIncrementalSlider::LinearModifier::proportionToValue (float p)
{
    if (! centred)
    {
        const float span = proportionMaximum - proportionMinimum;
        return span != 0.0f ? minimum + (p - proportionMinimum) / span * (maximum - minimum) : minimum;
    }

    if (proportionCentre <= 0.0f)
        return centre;

    if (p < proportionCentre)
        return std::abs (centre - minimum) * (p / proportionCentre) + minimum;

    return (p - proportionCentre) / proportionCentre * (maximum - centre) + centre;
}

//==============================================================================
bool ContinuousIncrementalSlider::RasteredModifier::hasChoices() const
{
    return choices != nullptr && choices->size() > 0;
}

int ContinuousIncrementalSlider::RasteredModifier::getNumSteps() const
{
    const int n = choices != nullptr ? choices->size() : 0;
    return n % 2 == 0 ? n : n - 1;
}

float ContinuousIncrementalSlider::RasteredModifier::valueToProportion (float value)
{
    if (! hasChoices())
        return 0.0f;

    float best = std::numeric_limits<float>::max();
    int index = -1;

    for (int i = 0; i < choices->size(); ++i)
    {
        if (const auto choice = choices->getValue (i))
        {
            const float distance = std::abs ((float) choice->getFloat() - value);

            if (distance < best)
            {
                best = distance;
                index = choice->getChoiceIndex();
            }
        }
    }

    const int steps = getNumSteps();
    return steps > 0 ? (float) index / (float) steps : 0.0f;
}

float ContinuousIncrementalSlider::RasteredModifier::proportionToValue (float p)
{
    if (! hasChoices())
        return -1.0f;

    // The default rounding mode sends halves to the even step.
    const float product = (float) getNumSteps() * p;
    const int step = juce::jlimit (0, choices->size() - 1, (int) std::nearbyint (product));
    return getValueForChoiceIndex (step);
}

float ContinuousIncrementalSlider::RasteredModifier::getValueForChoiceIndex (int index)
{
    if (choices == nullptr)
        return -1.0f;

    for (int i = 0; i < choices->size(); ++i)
        if (const auto choice = choices->getValue (i))
            if (choice->getChoiceIndex() == index)
                return (float) choice->getFloat();

    return -1.0f;
}

//==============================================================================
ContinuousIncrementalSlider::ContinuousIncrementalSlider (bool isCentred) : centred (isCentred)
{
    linearModifier.setCentred (centred);
}

ContinuousIncrementalSlider::~ContinuousIncrementalSlider()
{
    if (parameter != nullptr)
        parameter->removeListener (this, false);
}

void ContinuousIncrementalSlider::setParameter (kvoxControllableAPI::Parameter* newParameter)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    if (parameter != nullptr)
        parameter->removeListener (this, false);

    parameter = newParameter;

    if (parameter == nullptr)
        return;

    linearModifier = LinearModifier (floatOf (parameter->getMinimum()), floatOf (parameter->getMaximum()),
                                     floatOf (parameter->getDefaultValue()), 0.0f, 1.0f, 0.5f);
    linearModifier.setCentred (centred);
    rasteredModifier.setChoices (parameter->getChoices());
    parameter->addListener (this, false);
}

void ContinuousIncrementalSlider::setRastered (bool shouldBeRastered)
{
    rastered = shouldBeRastered;

    if (acceptsInput())
        setProportion (getActiveModifier().valueToProportion (floatOf (parameter->getValue())), true);

    repaint();
}

void ContinuousIncrementalSlider::addListener (SliderListener* listener)
{
    if (listener == nullptr)
        return;

    for (auto& entry : listeners)
        if (entry.get() == listener)
            return;

    listeners.add (listener);
}

float ContinuousIncrementalSlider::getValue()
{
    return getActiveModifier().proportionToValue (proportion);
}

float ContinuousIncrementalSlider::getHandleRadius() const
{
    return (float) getHeight() / heightPerRadius;
}

float ContinuousIncrementalSlider::getProportionForX (int x) const
{
    const float r = getHandleRadius(), w = (float) getWidth();
    const float clamped = (float) x < r ? r : juce::jmin (w - r, (float) x);
    const float track = w - 2.0f * r;
    return track > 0.0f ? (clamped - r) / track : 0.0f;
}

void ContinuousIncrementalSlider::setProportion (float newProportion, bool sendToParameter)
{
    if (std::abs ((double) proportion - (double) newProportion) < proportionTolerance)
        return;

    proportion = newProportion;

    if (parameter != nullptr && sendToParameter)
    {
        parameter->getValue()->setFloat ((double) getActiveModifier().proportionToValue (newProportion));
        parameter->informListeners (0, false);
    }

    if (sendToParameter)
        sendChangeMessage();

    repaint();
}

ContinuousIncrementalSlider::Modifier& ContinuousIncrementalSlider::getActiveModifier() noexcept
{
    if (rastered)
        return rasteredModifier;

    return linearModifier;
}

bool ContinuousIncrementalSlider::acceptsInput() const
{
    return parameter != nullptr && (! rastered || rasteredModifier.hasChoices());
}

//==============================================================================
void ContinuousIncrementalSlider::mouseDown (const juce::MouseEvent& event)
{
    if (! acceptsInput())
        return;

    setProportion (getProportionForX (event.x), true);

    if (auto* handle = parameter->getAutomationHandle())
        handle->beginChangeGesture();
}

void ContinuousIncrementalSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (acceptsInput())
        setProportion (getProportionForX (event.x), true);
}

void ContinuousIncrementalSlider::mouseUp (const juce::MouseEvent&)
{
    if (! acceptsInput())
        return;

    if (auto* handle = parameter->getAutomationHandle())
        handle->endChangeGesture();

    // A listener may add listeners or go away: the count is read again on every step.
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners.getReference (i).get())
            listener->sliderDragEnded (this);
}

void ContinuousIncrementalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (acceptsInput())
        setProportion (getActiveModifier().valueToProportion (floatOf (parameter->getDefaultValue())), true);
}

void ContinuousIncrementalSlider::paint (juce::Graphics& g)
{
    const float h = (float) getHeight(), w = (float) getWidth();
    const float r = getHandleRadius(), cy = h * 0.5f, thickness = cy * lineShare;

    g.setColour (juce::Colour (trackColour));

    if (centred)
        g.drawLine (w * 0.5f, cy - centreMarkShare * r, w * 0.5f, cy + centreMarkShare * r, thickness);

    g.drawLine (r, cy, w - r, cy, thickness);
    fillRingHandle (g, { (w - 2.0f * r) * proportion + r, cy }, r, juce::Colour (handleColour), false, true);
}

void ContinuousIncrementalSlider::parameterChanged (kvoxControllableAPI::ParameterPtr changed)
{
    if (changed == nullptr || (rastered && ! rasteredModifier.hasChoices()))
        return;

    setProportion (getActiveModifier().valueToProportion (floatOf (changed->getValue())), false);
}
