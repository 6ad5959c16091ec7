#include "gui/editors/CorvelPitchMatrix.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "settings/LegibleText.h"

namespace
{
constexpr int numPitchClasses = 12;
/** One row and one column of labels around the 12 × 12 cells. */
constexpr int gridTracks = numPitchClasses + 1;
/** The lit circle's inset from the cell's edges, and the smallest cell that gets one. */
constexpr float cellInset = 2.0f;
constexpr int smallestLitCell = 5;
/** The label's text inset (where the legible font leaves room for it), and the smallest label
    that gets text. */
constexpr int labelInset = 3, smallestLabel = 7;
/** Half the arm length of a corner mark. */
constexpr float cornerMarkArm = 5.0f;

juce::String cellName (int column, int row)
{
    return juce::String (column) + "|" + juce::String (row);
}

juce::String labelName (bool target, int index)
{
    return juce::String (target ? 1 : 0) + "|" + juce::String (index);
}

int wrap (int value, int size)
{
    return size > 0 ? ((value % size) + size) % size : 0;
}

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** The grid item index of grid row r, column c. */
constexpr int itemAt (int gridRow, int gridColumn)
{
    return gridRow * gridTracks + gridColumn;
}
} // namespace

//==============================================================================
CorvelPitchMatrix::CellComponent::CellComponent (CorvelPitchMatrix& owner, int columnIndex, int rowIndex)
    : matrix (&owner), column (columnIndex), row (rowIndex)
{
}

bool CorvelPitchMatrix::CellComponent::isLit() const
{
    auto& map = matrix->getMapping();
    if (! juce::isPositiveAndBelow (column, map.getNumEntries()))
        return false;

    const auto entry = map.getEntry (column);
    return entry.enabled && entry.target == row;
}

juce::Colour CorvelPitchMatrix::CellComponent::getFillColour() const
{
    return juce::Colour (dimCellColour).interpolatedWith (juce::Colour (glowingCellColour), level);
}

void CorvelPitchMatrix::CellComponent::paint (juce::Graphics& g)
{
    if (! isLit())
        return;

    const int side = juce::jmin (getWidth(), getHeight());
    const float diameter = side >= smallestLitCell ? (float) side - 2.0f * cellInset : 0.0f;
    g.setColour (getFillColour());
    g.fillEllipse (cellInset + offsetX, cellInset + offsetY, diameter, diameter);
}

void CorvelPitchMatrix::CellComponent::mouseDown (const juce::MouseEvent&)
{
    matrix->selectCell (column, row);
}

void CorvelPitchMatrix::CellComponent::mouseUp (const juce::MouseEvent&)
{
    matrix->getMapping().notifyEditEnded (column);
}

//==============================================================================
CorvelPitchMatrix::KeyboardCellComponent::KeyboardCellComponent (CorvelPitchMatrix& owner, int pitchClass, int targetLabel,
                                                                 SharedValueFont font)
    : matrix (&owner), index (pitchClass), isTargetLabel (targetLabel), valueFont (std::move (font))
{
}

juce::String CorvelPitchMatrix::KeyboardCellComponent::getText() const
{
    const int offset = isTargetLabel != 0 ? matrix->getPitchOffset() : matrix->getRootPitch();
    return noteNames[(size_t) wrap (offset + index, matrix->pitchClassCount)];
}

juce::Colour CorvelPitchMatrix::KeyboardCellComponent::getTextColour() const
{
    const bool used = isTargetLabel != 0 && matrix->getMapping().findEntryForTarget (index).pitchClass >= 0;
    return juce::Colour (used ? usedTargetColour : labelColour);
}

void CorvelPitchMatrix::KeyboardCellComponent::paint (juce::Graphics& g)
{
    if (getWidth() < smallestLabel || getHeight() < smallestLabel)
        return;

    // The font is as high as the label's side across its strip (its height above the grid, its
    // width beside it) less the inset, but never below the legible height: where the side is
    // too short for that, the inset gives way first.
    auto font = valueFont != nullptr ? *valueFont : juce::Font();
    const int side = isTargetLabel != 0 ? getWidth() : getHeight();
    const float legible = legibleHeightOfFont (font);
    const int inset = juce::jlimit (0, labelInset, (int) ((float) side - legible) / 2);
    const auto area = getLocalBounds().reduced (inset);
    font.setHeight (juce::jmax (legible, (float) (side - 2 * inset)));
    g.setFont (font);
    g.setColour (getTextColour());
    drawTextLine (g, getText(), area, isTargetLabel != 0 ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void CorvelPitchMatrix::KeyboardCellComponent::mouseUp (const juce::MouseEvent&)
{
    if (isTargetLabel != 0)
        return;

    auto& map = matrix->getMapping();
    if (! juce::isPositiveAndBelow (index, map.getNumEntries()))
        return;

    matrix->selectCell (index, map.getEntry (index).target);
    map.notifyEditEnded (index);
}

//==============================================================================
CorvelPitchMatrix::CorvelPitchMatrix (CorvelMapping& mappingToShow, SharedValueFont font)
    : mapping (&mappingToShow), pitchClassCount (mappingToShow.getNumEntries()), valueFont (std::move (font))
{
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;

    for (int c = 0; c < pitchClassCount; ++c)
    {
        labels[labelName (false, c)] = std::make_unique<KeyboardCellComponent> (*this, c, 0, valueFont);
        const int target = pitchClassCount - 1 - c;
        labels[labelName (true, target)] = std::make_unique<KeyboardCellComponent> (*this, target, 1, valueFont);

        for (int r = pitchClassCount - 1; r >= 0; --r)
            cells[cellName (c, r)] = std::make_unique<CellComponent> (*this, c, r);
    }

    for (auto& [name, label] : labels)
        addAndMakeVisible (*label);

    for (auto& [name, cell] : cells)
        addAndMakeVisible (*cell);

    for (int i = 0; i < gridTracks; ++i)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));

    grid.templateRows = grid.templateColumns;
    grid.items.resize (gridTracks * gridTracks);

    mapping->addListener (this);
}

CorvelPitchMatrix::~CorvelPitchMatrix()
{
    mapping->removeListener (this);
    releaseParameters();
    stopTimer();
}

void CorvelPitchMatrix::releaseParameters()
{
    for (auto* parameter : { isEnabledParameter.get(), playingParameter.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);

    chromaParameter = nullptr;
    playingParameter = nullptr;
    isEnabledParameter = nullptr;
}

void CorvelPitchMatrix::connectParameters (VelorinPlayerInstanceBase& player)
{
    jassert (onMessageThread());
    releaseParameters();

    auto* controllable = player.getEngine().getControllable();
    chromaParameter = controllable->getParameter ("editLoop.corvel.chroma");

    isEnabledParameter = controllable->getParameter ("editLoop.corvel.isEnabled");
    if (isEnabledParameter != nullptr)
        isEnabledParameter->addListener (this, false);

    playingParameter = controllable->getParameter ("editLoop.playing");
    if (playingParameter != nullptr)
        playingParameter->addListener (this, false);

    updateTimer();
}

void CorvelPitchMatrix::setRootPitch (int root)
{
    if (! juce::isPositiveAndBelow (root, pitchClassCount))
        return;

    rootPitch = root;
    repaintComponent (self);
}

void CorvelPitchMatrix::setPitchOffset (int offset)
{
    pitchOffset = offset;

    for (int i = 0; i < pitchClassCount; ++i)
        repaintLabel (true, i);
}

void CorvelPitchMatrix::selectCell (int column, int row)
{
    if (! juce::isPositiveAndBelow (column, pitchClassCount))
        return;

    const auto old = mapping->getEntry (column);
    repaintCell (column, row);
    repaintCell (column, old.target);
    mapping->notifyEditBegan (column);
    mapping->setEntry (column, row, true, CorvelMapping::userChange, false);
}

void CorvelPitchMatrix::mappingEntryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int)
{
    const int source = newEntry.pitchClass;
    repaintCell (source, oldEntry.target);
    repaintCell (source, newEntry.target);
    repaintLabel (false, source);
    repaintLabel (true, oldEntry.target);
    repaintLabel (true, newEntry.target);
}

void CorvelPitchMatrix::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter != nullptr && (parameter == playingParameter || parameter == isEnabledParameter))
        updateTimer();
}

void CorvelPitchMatrix::updateTimer()
{
    const auto isOn = [] (const kvoxControllableAPI::ParameterPtr& p) { return p != nullptr && p->getValue()->getBool(); };

    if (isOn (playingParameter) && isOn (isEnabledParameter) && chromaParameter != nullptr)
    {
        startTimer (glowIntervalMs);
        return;
    }

    for (auto& [name, cell] : cells)
    {
        cell->level = 0.0f;
        cell->repaint();
    }

    stopTimer();
}

void CorvelPitchMatrix::timerCallback()
{
    if (chromaParameter == nullptr)
        return;

    auto* values = chromaParameter->getValueList();
    const int n = values != nullptr ? values->size() : 0;

    for (int i = 0; i < mapping->getNumEntries(); ++i)
    {
        const auto entry = mapping->getEntry (i);
        if (! entry.enabled)
            continue;

        auto* cell = getCell (entry.pitchClass, entry.target);
        if (cell == nullptr)
            continue;

        const int p = wrap (i + rootPitch, numPitchClasses);
        float glow = 0.0f;
        if (p < n)
            if (const auto value = values->getValue (p))
                glow = (float) value->getFloat();

        cell->level = juce::jlimit (0.0f, 1.0f, glow);
        cell->repaint();
    }
}

void CorvelPitchMatrix::resized()
{
    for (int c = 0; c < pitchClassCount && c < numPitchClasses; ++c)
    {
        for (int r = numPitchClasses - 1; r >= 0; --r)
            grid.items.getReference (itemAt (numPitchClasses - r, c)) = juce::GridItem (getCell (c, r));

        grid.items.getReference (itemAt (0, c)) = juce::GridItem (getInputLabel (c));
        grid.items.getReference (itemAt (numPitchClasses - c, numPitchClasses)) = juce::GridItem (getTargetLabel (c));
    }

    grid.performLayout (getLocalBounds());

    for (int c = 0; c < pitchClassCount && c < numPitchClasses; ++c)
    {
        for (int r = 0; r < numPitchClasses; ++r)
        {
            auto* cell = getCell (c, r);
            const auto exact = grid.items[itemAt (numPitchClasses - r, c)].currentBounds;
            cell->offsetX = exact.getX() - (float) cell->getX();
            cell->offsetY = exact.getY() - (float) cell->getY();
            cell->repaint();
        }
    }
}

void CorvelPitchMatrix::paint (juce::Graphics& g)
{
    const juce::Colour colour (outlineColour);
    g.setColour (colour);

    juce::Path outline;
    outline.addRectangle (getLocalBounds().toFloat());
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const auto topLeft = grid.items[itemAt (1, 0)].currentBounds;
    const auto bottomRight = grid.items[itemAt (numPitchClasses, numPitchClasses - 1)].currentBounds;
    const auto cellArea = bottomRight.isEmpty() ? topLeft : topLeft.getUnion (bottomRight);

    // The crossings of the grid lines: the left and top edges of every cell track, and the right
    // and bottom edges of the last ones.
    juce::Array<float> xs, ys;
    for (int i = 0; i < numPitchClasses; ++i)
    {
        xs.add (grid.items[itemAt (1, i)].currentBounds.getX());
        ys.add (grid.items[itemAt (1 + i, 0)].currentBounds.getY());
    }
    xs.add (grid.items[itemAt (1, numPitchClasses - 1)].currentBounds.getRight());
    ys.add (grid.items[itemAt (numPitchClasses, 0)].currentBounds.getBottom());

    for (auto y : ys)
    {
        for (auto x : xs)
        {
            const auto box = juce::Rectangle<float> (x - cornerMarkArm, y - cornerMarkArm, 2.0f * cornerMarkArm, 2.0f * cornerMarkArm)
                                 .getIntersection (cellArea);

            if (box.isEmpty() || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
                continue;

            juce::Path mark;
            mark.addLineSegment ({ x, box.getY(), x, box.getBottom() }, 1.0f);
            mark.addLineSegment ({ box.getX(), y, box.getRight(), y }, 1.0f);
            g.strokePath (mark, juce::PathStrokeType (1.0f));
        }
    }
}

CorvelPitchMatrix::CellComponent* CorvelPitchMatrix::getCell (int column, int row) const
{
    const auto found = cells.find (cellName (column, row));
    return found != cells.end() ? found->second.get() : nullptr;
}

CorvelPitchMatrix::KeyboardCellComponent* CorvelPitchMatrix::getInputLabel (int index) const
{
    const auto found = labels.find (labelName (false, index));
    return found != labels.end() ? found->second.get() : nullptr;
}

CorvelPitchMatrix::KeyboardCellComponent* CorvelPitchMatrix::getTargetLabel (int index) const
{
    const auto found = labels.find (labelName (true, index));
    return found != labels.end() ? found->second.get() : nullptr;
}

void CorvelPitchMatrix::repaintComponent (const juce::Component::SafePointer<juce::Component>& component)
{
    if (onMessageThread())
    {
        if (auto* c = component.getComponent())
            c->repaint();
        return;
    }

    juce::MessageManager::callAsync ([component] {
        if (auto* c = component.getComponent())
            c->repaint();
    });
}

void CorvelPitchMatrix::repaintCell (int column, int row)
{
    if (auto* cell = getCell (column, row))
        repaintComponent (cell->self);
}

void CorvelPitchMatrix::repaintLabel (bool target, int index)
{
    if (auto* label = target ? getTargetLabel (index) : getInputLabel (index))
        repaintComponent (label->self);
}
