/*
 * Answers a host's C entry points with reference-counted objects that describe one plug-in and its
 * single component. The content comes from the installed PluginDescriber, so setPluginDescriber
 * has to run first, then ACFStartup; from then until ACFShutdown the register and factory calls
 * can succeed. The first register call has the describer fill a description, which is cached and
 * shared with the definition objects made from it. One mutex covers the describer, the started
 * flag and the cache, while an atomic object count answers ACFCanUnloadNow without it.
 */
#include "platform/aax/AcfInterfaces.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

// C linkage keeps the names unmangled so a host can look them up, and default visibility exports
// them even from a build that hides its symbols.
#define VELORIN_ACF_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace velorin::aax
{
bool AcfUid::operator== (const AcfUid& other) const noexcept
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3
        && std::memcmp (data4, other.data4, sizeof (data4)) == 0;
}

// Our own identifiers (random numbers of this project).
const AcfUid unknownIid { 0x00000000, 0x0000, 0x0000, { 0xc0, 0, 0, 0, 0, 0, 0, 0x46 } };
const AcfUid AcfPluginDefinition::iid { 0x5f1e0a31, 0x7c2b, 0x4d10, { 0x9a, 0x61, 0x2e, 0x43, 0x0b, 0x77, 0xd5, 0x01 } };
const AcfUid AcfComponentDefinition::iid { 0x5f1e0a31, 0x7c2b, 0x4d10, { 0x9a, 0x61, 0x2e, 0x43, 0x0b, 0x77, 0xd5, 0x02 } };
const AcfUid AcfClassFactory::iid { 0x5f1e0a31, 0x7c2b, 0x4d10, { 0x9a, 0x61, 0x2e, 0x43, 0x0b, 0x77, 0xd5, 0x03 } };
// The extern declaration in the header gives this constant external linkage; const alone would
// keep it local to this file. It differs from the three interface identifiers above only in the
// last byte, so telling them apart rests on the data4 comparison.
const AcfUid effectClassId { 0x5f1e0a31, 0x7c2b, 0x4d10, { 0x9a, 0x61, 0x2e, 0x43, 0x0b, 0x77, 0xd5, 0x10 } };

namespace
{
/**
    The library's state between the entry points. A host may call them from more than one thread,
    so the describer's life and the cached description sit under one mutex; objects count
    themselves atomically.
*/
struct Library
{
    // Not recursive, and held while the describer's methods run, so a describer must not call back
    // into anything here that locks it.
    std::mutex lock;
    PluginDescriber* describer = nullptr;
    bool started = false;
    std::shared_ptr<const PluginDescription> description;
    std::atomic<int> liveObjects { 0 };
};

Library& library()
{
    static Library instance;
    return instance;
}

/** Reference counting and interface lookup for the objects handed to a host. */
template <typename Interface>
class CountedObject : public Interface
{
public:
    CountedObject() { ++library().liveObjects; }
    ~CountedObject() override { --library().liveObjects; }

    AcfResult queryInterface (const AcfUid& askedIid, void** object) override
    {
        if (object == nullptr)
            return acfInvalidArgument;

        if (askedIid == unknownIid || askedIid == Interface::iid)
        {
            // The new reference belongs to the caller, who has to release it separately from the
            // one it already holds.
            addRef();
            *object = static_cast<Interface*> (this);
            return acfOk;
        }

        *object = nullptr;
        return acfNoInterface;
    }

    std::uint32_t addRef() override { return ++references; }

    std::uint32_t release() override
    {
        // The result is kept in a local because the members are gone after the delete.
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

private:
    // Starts at 1: the code that creates an object owns that first reference and either hands it
    // to the host or releases it.
    std::atomic<std::uint32_t> references { 1 };
};

class PluginDefinition final : public CountedObject<AcfPluginDefinition>
{
public:
    // Shares ownership of the description, so the reference from getDescription stays valid until
    // this object is destroyed.
    explicit PluginDefinition (std::shared_ptr<const PluginDescription> d) : description (std::move (d)) {}

    const PluginDescription& getDescription() const override { return *description; }
    int getNumComponents() const override { return 1; }

    int countLiveProcessors() override
    {
        const std::lock_guard<std::mutex> guard (library().lock);
        return library().describer != nullptr ? library().describer->countLiveProcessors() : 0;
    }

private:
    std::shared_ptr<const PluginDescription> description;
};

class ComponentDefinition final : public CountedObject<AcfComponentDefinition>
{
public:
    explicit ComponentDefinition (std::shared_ptr<const PluginDescription> d) : description (std::move (d)) {}

    const PluginDescription& getDescription() const override { return *description; }
    const AcfUid& getClassId() const override { return effectClassId; }

private:
    std::shared_ptr<const PluginDescription> description;
};

class ClassFactory final : public CountedObject<AcfClassFactory>
{
public:
    AcfResult createInstance (const AcfUid&, void** object) override
    {
        if (object != nullptr)
            *object = nullptr;

        return acfNoInterface;
    }
};

/** The description, taken from the describer the first time it is asked for. */
AcfResult getDescription (std::shared_ptr<const PluginDescription>& result)
{
    auto& lib = library();
    // Taken here, so callers must not already hold the lock.
    const std::lock_guard<std::mutex> guard (lib.lock);

    if (! lib.started)
        return acfNotInitialised;

    if (lib.description == nullptr)
    {
        if (lib.describer == nullptr)
            return acfDescriptionFailed;

        auto description = std::make_shared<PluginDescription>();

        // A failed attempt leaves the cache empty and drops the partly filled object, so the next
        // call asks the describer again.
        if (! lib.describer->describe (*description))
            return acfDescriptionFailed;

        lib.description = std::move (description);
    }

    result = lib.description;
    return acfOk;
}
} // namespace

void setPluginDescriber (PluginDescriber* describer)
{
    const std::lock_guard<std::mutex> guard (library().lock);
    library().describer = describer;
}
} // namespace velorin::aax

using namespace velorin::aax;

VELORIN_ACF_EXPORT AcfResult ACFGetSDKVersion (std::uint64_t* version)
{
    if (version == nullptr)
        return acfInvalidArgument;

    *version = acfInterfaceVersion;
    return acfOk;
}

VELORIN_ACF_EXPORT AcfResult ACFStartup (AcfUnknown*)
{
    auto& lib = library();
    const std::lock_guard<std::mutex> guard (lib.lock);

    if (lib.describer == nullptr)
        return acfDescriptionFailed;

    // Startups are not counted: two ACFStartup calls start the describer once, and a single
    // ACFShutdown ends both.
    if (! lib.started)
    {
        lib.describer->startup();
        lib.started = true;
    }

    return acfOk;
}

VELORIN_ACF_EXPORT AcfResult ACFShutdown (AcfUnknown*)
{
    auto& lib = library();
    const std::lock_guard<std::mutex> guard (lib.lock);

    if (! lib.started)
        return acfNotInitialised;

    lib.started = false;
    // Dropping the cache makes the first register call after a restart describe the plug-in
    // afresh.
    lib.description = nullptr; // objects still alive keep theirs

    if (lib.describer != nullptr)
        lib.describer->shutdown();

    return acfOk;
}

VELORIN_ACF_EXPORT AcfResult ACFRegisterPlugin (AcfUnknown*, AcfPluginDefinition** definition)
{
    if (definition == nullptr)
        return acfInvalidArgument;

    *definition = nullptr;
    std::shared_ptr<const PluginDescription> description;

    if (const auto result = getDescription (description); result != acfOk)
        return result;

    *definition = new PluginDefinition (std::move (description));
    return acfOk;
}

VELORIN_ACF_EXPORT AcfResult ACFRegisterComponent (AcfUnknown*, std::uint32_t index, AcfComponentDefinition** definition)
{
    if (definition == nullptr)
        return acfInvalidArgument;

    *definition = nullptr;

    // Checked before the library's state, so index 1 gives acfOutOfRange even before ACFStartup.
    if (index != 0)
        return acfOutOfRange;

    std::shared_ptr<const PluginDescription> description;

    if (const auto result = getDescription (description); result != acfOk)
        return result;

    *definition = new ComponentDefinition (std::move (description));
    return acfOk;
}

VELORIN_ACF_EXPORT AcfResult ACFGetClassFactory (AcfUnknown*, const AcfUid& classId, const AcfUid& iid, void** factory)
{
    if (factory == nullptr)
        return acfInvalidArgument;

    *factory = nullptr;

    {
        // The lock covers just the started check; creating the factory touches only the atomic
        // object count.
        const std::lock_guard<std::mutex> guard (library().lock);

        if (! library().started)
            return acfNotInitialised;
    }

    if (! (classId == effectClassId))
        return acfNoInterface;

    auto* created = new ClassFactory();
    const auto result = created->queryInterface (iid, factory);
    // Gives up the creator's reference. If the interface was found, the count goes 1, 2, 1 and the
    // host holds the last one; if not, it goes 1, 0, which deletes the factory and leaves the
    // host's pointer null.
    created->release();
    return result;
}

VELORIN_ACF_EXPORT AcfResult ACFCanUnloadNow (AcfUnknown*)
{
    // Independent of ACFShutdown: a definition still held after it keeps the answer at acfFalse
    // until its last release.
    return library().liveObjects.load() == 0 ? acfOk : acfFalse;
}
