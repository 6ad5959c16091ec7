#include "gui/main/LoopsViewComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"

namespace
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

/** The first result of the key menu's colour entries. */
constexpr int firstColourResult = 10100;

bool isBlackKey (int index)
{
    switch (index % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}
} // namespace

LoopsViewComponent::LoopsViewComponent()
    : mappingMode (std::make_unique<kvoxControllableHandle::StringParamDefHandle> (
          kvoxControllableLib::sharedStringType->createParameter ("mappingMode")))
{
    for (auto* choice : { "Standard", "Chromatic", "Slices", "Retro Sampler" })
        mappingMode->choices.add (choice);

    mappingMode->defaultValue.set ("Standard");
    mappingMode->value.set ("Standard");
    setWantsKeyboardFocus (true);

    setNumLoopsPerRow (0, 36);
    setNumRows (0, 2);
    setNumLoopsPerRow (1, 6);
    setNumRows (1, 1);
}

LoopsViewComponent::~LoopsViewComponent()
{
    if (editLoopIndex != nullptr)
        editLoopIndex->removeListener (this, false);

    if (triggerPlayMode != nullptr)
        triggerPlayMode->removeListener (this, false);

    // The command manager may outlive the view; it must not reach it as its first target.
    if (player != nullptr && player->getCommandManager().getFirstCommandTarget (0) == this)
        player->getCommandManager().setFirstCommandTarget (nullptr);

    for (auto* slot : keys)
        delete slot;

    for (auto* slot : pads)
        delete slot;

    for (auto* control : soloMutes)
        delete control;
}

void LoopsViewComponent::connectToEngine (VelorinPlayerInstanceBase& playerToUse)
{
    if (player != nullptr)
        return;

    player = &playerToUse;
    player->getCommandManager().registerAllCommandsForTarget (this);

    auto& engine = player->getEngine();

    if ((editLoopIndex = engine.getEditLoopIndexParameter()) != nullptr)
    {
        editLoop.attachTo (editLoopIndex->getValue());
        editLoopIndex->addListener (this, false);
    }

    if (auto* tree = engine.getControllable())
        if ((triggerPlayMode = tree->getParameter ("master.triggerPlayMode")) != nullptr)
            triggerPlayMode->addListener (this, false);

    createKeyComponents();
}

void LoopsViewComponent::createKeyComponents()
{
    // The connector calls this again after connecting, which already made the slots.
    if (player == nullptr || ! keys.isEmpty())
        return;

    const int numLoops = getNumLoops();

    for (int i = 0; i < numLoops; ++i)
    {
        const bool white = ! isBlackKey (i);

        auto* key = new KeyComponent (i, white, *player, *this);
        addAndMakeVisible (key);

        auto* control = new SoloMuteComponent (i, *player);
        addChildComponent (control);
        soloMutes.add (control);

        if (white)
            key->toBack();

        keys.add (key);
        key->setWhiteKey (white);
        viewMode = 0;

        auto* pad = new PadComponent (i, *player, *this);
        addChildComponent (pad);
        pads.add (pad);
    }

    resized();
}

void LoopsViewComponent::setViewMode (int mode)
{
    if (mode == viewMode)
        return;

    for (auto* slot : getCurrentSlots())
        slot->setVisible (false);

    viewMode = mode;

    for (auto* slot : getCurrentSlots())
        slot->setVisible (true);

    updateInfoOverlay();
    resized();
}

juce::ValueTree LoopsViewComponent::getViewSettings (int view) const
{
    return view == 0 ? keyViewSettings : padViewSettings;
}

int LoopsViewComponent::getOffset (int view) const
{
    return getViewSettings (view).getProperty ("offset", 0);
}

int LoopsViewComponent::getNumRows (int view) const
{
    return getViewSettings (view).getProperty ("numRows", 0);
}

int LoopsViewComponent::getNumLoopsPerRow (int view) const
{
    return getViewSettings (view).getProperty ("NumLoopsPerRow", 0);
}

void LoopsViewComponent::setOffset (int view, int value)
{
    getViewSettings (view).setProperty ("offset", value, nullptr);
    updateInfoOverlay();
    resized();
}

void LoopsViewComponent::setNumRows (int view, int value)
{
    getViewSettings (view).setProperty ("numRows", value, nullptr);
    resized();
}

void LoopsViewComponent::setNumLoopsPerRow (int view, int value)
{
    getViewSettings (view).setProperty ("NumLoopsPerRow", value, nullptr);
    resized();
}

//==============================================================================
int LoopsViewComponent::getNumLoops() const
{
    return player != nullptr ? player->getEngine().getLoops().size() : 0;
}

void LoopsViewComponent::selectLoop (int loop)
{
    const auto previous = selection;
    selection.clearQuick();

    if (juce::isPositiveAndBelow (loop, getNumLoops()))
    {
        selection.add (loop);
        editLoop.set (loop);
    }

    sendChangeMessage();
    repaintLoops (previous);
    repaintLoops (selection);
}

void LoopsViewComponent::addToSelection (int loop, bool notify, bool setEditLoop, bool repaintSelection)
{
    if (juce::isPositiveAndBelow (loop, getNumLoops()) && ! selection.contains (loop))
    {
        selection.add (loop);

        if (setEditLoop)
            editLoop.set (loop);
    }

    if (notify)
        sendChangeMessage();

    if (repaintSelection)
        repaintLoops (selection);
}

void LoopsViewComponent::deselectLoop (int loop)
{
    selection.removeFirstMatchingValue (loop);
    sendChangeMessage();
    repaintLoops ({ loop });
}

bool LoopsViewComponent::handleLoopClick (int loop, const juce::MouseEvent& event)
{
    if (player == nullptr || ! player->getEngine().loopHasContent (loop))
        return false;

    const auto& mods = event.mods;

    if (mods.isRightButtonDown())
    {
        if (! isLoopSelected (loop))
            selectLoop (loop);

        auto& commands = player->getCommandManager();
        const auto menu = createKeyContextMenu (commands);
        commands.setFirstCommandTarget (this);
        setColourOfSelectedLoops (UserInteraction::getCurrent().showMenu (menu));
        return true;
    }

    if (mods.isAltDown() && ! event.mouseWasDraggedSinceMouseDown())
    {
        editLoop.set (loop);

        if (! isLoopSelected (loop))
            selectLoop (loop);

        if (auto* mainComponent = findParentMainComponent (this))
            mainComponent->setScreenMode (0, true);

        return true;
    }

    if (! mods.isCtrlDown())
    {
        if (mods.isShiftDown() && ! selection.isEmpty())
        {
            const int last = selection.getLast();
            const int step = loop >= last ? 1 : -1;

            for (int j = last; j != loop;)
            {
                j += step;

                if (! isLoopSelected (j) && player->getEngine().loopHasContent (j))
                    addToSelection (j, false, j == loop, false);
            }

            editLoop.set (loop);
            repaintLoops (selection);
            sendChangeMessage();
        }

        return false;
    }

    if (isLoopSelected (loop) && selection.size() > 1)
    {
        deselectLoop (loop);
        editLoop.set (selection.getFirst());
    }
    else
    {
        addToSelection (loop, true, true, true);
        editLoop.set (loop);
    }

    return true;
}

//==============================================================================
VelorinLoop* LoopsViewComponent::findFirstEmptyLoop() const
{
    if (player == nullptr)
        return nullptr;

    for (auto* loop : player->getEngine().getLoops())
        if (auto* length = loop->getControllable()->getParameter ("totalLength"))
            if (length->getValue()->getInt() == 0)
                return loop;

    return nullptr;
}

Parameter* LoopsViewComponent::getEditLoopIndexParameter() const
{
    return player != nullptr ? player->getEngine().getEditLoopIndexParameter() : nullptr;
}

Parameter* LoopsViewComponent::getMappingModeParameter() const
{
    return mappingMode->def;
}

void LoopsViewComponent::setColourOfSelectedLoops (int menuResult)
{
    const auto& palette = BaseLoopComponent::getLoopColourPalette();
    const int entry = menuResult - firstColourResult;

    if (player == nullptr || ! juce::isPositiveAndBelow (entry, palette.size()))
        return;

    // The neutral entry stands for "no colour of its own".
    const auto colour = entry == palette.size() - 1 ? juce::Colour (0xff000000) : palette[entry];
    const auto code = juce::String::toHexString ((int) colour.getARGB());
    const auto& loops = player->getEngine().getLoops();

    for (const int index : selection)
        if (auto* loop = loops[index].get())
            if (auto* parameter = loop->getControllable()->getParameter ("colourCode"))
                parameter->getValue()->setString (code);
}

juce::Array<BaseLoopComponent*> LoopsViewComponent::getCurrentSlots() const
{
    juce::Array<BaseLoopComponent*> slots;

    if (viewMode == 0)
        slots.addArray (keys);
    else
        slots.addArray (pads);

    return slots;
}

BaseLoopComponent* LoopsViewComponent::getSlot (int index) const
{
    if (viewMode == 0)
        return keys[index];

    return pads[index];
}

void LoopsViewComponent::repaintSlot (BaseLoopComponent& slot)
{
    auto area = slot.getBounds().expanded (1);
    repaint (area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())));
    updateInfoOverlay();
}

void LoopsViewComponent::repaintLoops (const juce::Array<int>& loops)
{
    for (const int index : loops)
        if (auto* slot = getSlot (index))
            repaintSlot (*slot);
}

void LoopsViewComponent::updateInfoOverlay()
{
    // The overlay and its place belong to the view's layout; until it is laid out there is
    // nothing to show.
}

//==============================================================================
void LoopsViewComponent::parameterChanged (ParameterPtr parameter)
{
    const int current = editLoop.get();

    if (! isLoopSelected (current))
        selectLoop (current);

    if (parameter == triggerPlayMode && triggerPlayMode != nullptr && triggerPlayMode->getValue()->getBool() && player != nullptr)
        for (const int index : selection)
            if (auto* loop = player->getEngine().getLoops()[index].get())
                loop->requestTrigger (true, 1.0f);
}

juce::ApplicationCommandTarget* LoopsViewComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void LoopsViewComponent::getAllCommands (juce::Array<juce::CommandID>&) {}

void LoopsViewComponent::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) {}

bool LoopsViewComponent::perform (const InvocationInfo&)
{
    return false;
}
