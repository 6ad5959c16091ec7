/*
 * Gathers every engine parameter under one dispatcher by giving each part's parameters a path
 * prefix. The strategy wraps the master chain, the audition chain and each loop in delegates with
 * fixed targets, and adds one more set whose target follows the selected loop. The selection lives
 * only in "editLoopIndex": the edit flags and the edit-loop provider read it on each call and keep
 * no copy. The index is bounded by the loops given to addLoop but looked up in the engine's own
 * list, so both must hold the same loops in the same order.
 */
#include "audio/engine/VelorinEngineDispatcher.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinMasterChain.h"
#include "params/ParameterTypes.h"

void createPrefixedDelegates (const juce::String& prefix, kvoxControllableAPI::Controllable* controllable,
                              kvoxControllableAPI::ParameterArray& out)
{
    // A part that is absent adds no paths.
    if (controllable == nullptr)
        return;

    for (auto* parameter : controllable->getParameters())
        out.add (new kvoxControllableLib::DelegatingParameter (prefix + parameter->getName(), parameter));
}

void createPrefixedDynamicDelegates (const juce::String& prefix, kvoxControllableAPI::Controllable* prototype,
                                     kvoxControllableLib::DynamicValueProvider<kvoxControllableAPI::Controllable*>* provider,
                                     kvoxControllableAPI::ParameterArray& out, kvoxControllableAPI::Parameter* trigger)
{
    if (prototype == nullptr)
        return;

    for (auto* parameter : prototype->getParameters())
    {
        // Callers ask for the prefixed name, while the bare name is looked up in the supplied
        // controllable: "editLoop.muted" finds "muted" in the selected loop.
        auto* dynamic = new kvoxControllableLib::DynamicDelegatingParameter (prefix + parameter->getName(),
                                                                             parameter->getName(), provider, trigger);
        out.add (dynamic);
        // The result is not needed; the call makes the first lookup happen while the set is being
        // built.
        dynamic->getTarget();
    }
}

//==============================================================================
EditLoopFlagProvider::EditLoopFlagProvider (kvoxControllableAPI::Parameter* editLoopIndexParameter,
                                            kvoxControllableAPI::Parameter* flagParameter, int loopIndex)
    : index (loopIndex),
      editLoopIndex (editLoopIndexParameter),
      flag (flagParameter),
      listener (std::make_unique<kvoxControllableLib::ForwardingChangeListener> (editLoopIndexParameter, flagParameter, false))
{
}

EditLoopFlagProvider::~EditLoopFlagProvider() = default;

// Computed from the index on each read, so selecting another loop clears this flag without a write
// to it.
int EditLoopFlagProvider::getValue (kvoxControllableAPI::ParameterValue*, bool& value)
{
    value = editLoopIndex.get() == index;
    return kvoxControllableAPI::statusOk;
}

int EditLoopFlagProvider::setValue (kvoxControllableAPI::ParameterValue*, bool value)
{
    // Clearing a flag would not say which loop to select instead. With index 3, writing true to
    // "loop5.edit" moves the index to 5, and "loop3.edit" then reads false.
    if (! value)
        return kvoxControllableAPI::statusNotSupported;

    if (editLoopIndex.get() != index)
        editLoopIndex.set (index);

    return kvoxControllableAPI::statusOk;
}

//==============================================================================
VelorinEngineForwardingStrategy::VelorinEngineForwardingStrategy (VelorinEngine& owner, VelorinEngineDispatcher& owningDispatcher)
    : engine (owner), dispatcher (owningDispatcher)
{
}

// Walks the engine's loop list once, so a loop appended after this call would get no paths.
void VelorinEngineForwardingStrategy::createForwardingParameters (const juce::Array<kvoxControllableAPI::Controllable*>&,
                                                                  kvoxControllableAPI::ParameterArray& out)
{
    if (auto* master = engine.getMasterChain())
        createPrefixedDelegates ("master.", master->getControllable(), out);

    if (auto* prelisten = engine.getPrelistenControllable())
        createPrefixedDelegates ("prelisten.", prelisten, out);

    const auto& loops = engine.getLoops();

    for (int i = 0; i < loops.size(); ++i)
    {
        const auto prefix = "loop" + juce::String (i) + ".";
        createPrefixedDelegates (prefix, loops[i]->getControllable(), out);

        auto* flag = kvoxControllableLib::sharedBoolType->createParameter (prefix + "edit");
        flag->setTransient (true);
        auto* provider = new EditLoopFlagProvider (dispatcher.getEditLoopIndexParameter(), flag, i);
        // The provider needs the flag to inform its listeners, and the flag's value needs the
        // provider, so the flag is created with a plain value that is replaced here.
        flag->getValue()->replaceWith (new kvoxControllableLib::DynamicBoolParameterValue (flag, provider, true));
        out.add (flag);
    }

    // Loop 0 only lends its parameter names; an empty list has no prototype to read them from.
    if (! loops.isEmpty())
        createPrefixedDynamicDelegates ("editLoop.", loops[0]->getControllable(), &editLoopProvider, out,
                                        dispatcher.getEditLoopIndexParameter());
}

int VelorinEngineForwardingStrategy::EditLoopProvider::getValue (kvoxControllableAPI::ParameterValue*,
                                                                 kvoxControllableAPI::Controllable*& value)
{
    const auto& loops = engine.getLoops();
    const int index = dispatcher.getEditLoopIndex();
    // An index outside the list yields null with an ok status: of 72 loops, 71 is the last and 72
    // gives null.
    value = juce::isPositiveAndBelow (index, loops.size()) ? loops.getUnchecked (index)->getControllable() : nullptr;
    return kvoxControllableAPI::statusOk;
}

//==============================================================================
VelorinEngineDispatcher::VelorinEngineDispatcher (VelorinEngine& engine)
    : forwarding (new VelorinEngineForwardingStrategy (engine, *this)),
      triggerSwitch (kvoxControllableLib::sharedBoolType->createParameter ("triggerSwitch"))
{
    setForwardingStrategy (forwarding.get());
    setTargetProvider (this);

    // Until a loop is added, 0 is the only index in range.
    editLoopIndex.value.set (0);
    editLoopIndex.minimum.set (0);
    editLoopIndex.maximum.set (0);
    addParameter (editLoopIndex.def, true);
    editLoopShortcut.attachTo (editLoopIndex.def->getValue());

    triggerSwitch.defaultValue.set (true);
    addParameter (triggerSwitch.def, false);
}

VelorinEngineDispatcher::~VelorinEngineDispatcher() = default;

void VelorinEngineDispatcher::addLoop (kvoxControllableAPI::Controllable* loop)
{
    // The position in this list becomes the loop's index. The third loop makes last 2, so the
    // range is 0 to 2 and choice 2 holds the value 2.
    loops.add (loop);
    const int last = loops.size() - 1;
    editLoopIndex.maximum.set (last);
    editLoopIndex.choices[last].set (last);

    // The shortcut learns the choices when it attaches.
    editLoopShortcut.attachTo (editLoopIndex.def->getValue());
}

juce::Array<kvoxControllableAPI::Controllable*> VelorinEngineDispatcher::getTarget()
{
    // The array carries plain pointers; the dispatcher's own list holds the references that keep
    // the loops alive.
    juce::Array<kvoxControllableAPI::Controllable*> targets;

    for (auto* loop : loops)
        targets.add (loop);

    return targets;
}
