// "Velorin 3.aaxplugin" through its seven entry points, called in the order an AAX host calls them.

#include "platform/aax/AcfInterfaces.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace velorin::test
{
namespace
{
using namespace velorin::aax;

// Typed pointers to the library's exported C functions. dlsym hands back an untyped address, so
// nothing checks these signatures against the library: a changed export must be changed here as
// well.
struct EntryPoints
{
    AcfResult (*getSdkVersion) (std::uint64_t*) = nullptr;
    AcfResult (*startup) (AcfUnknown*) = nullptr;
    AcfResult (*shutdown) (AcfUnknown*) = nullptr;
    AcfResult (*registerPlugin) (AcfUnknown*, AcfPluginDefinition**) = nullptr;
    AcfResult (*registerComponent) (AcfUnknown*, std::uint32_t, AcfComponentDefinition**) = nullptr;
    AcfResult (*getClassFactory) (AcfUnknown*, const AcfUid&, const AcfUid&, void**) = nullptr;
    AcfResult (*canUnloadNow) (AcfUnknown*) = nullptr;
};

// Takes the pointer type from the member passed in, so the cast cannot name a different one. A
// missing symbol is reported by name and the search goes on, so one run lists all that are
// missing.
template <typename Function>
void find (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    EXPECT_NE (function, nullptr) << name;
}
} // namespace

TEST (AaxLibrary, AnswersItsEntryPointsInAHostsOrderAndDescribesThePlugin)
{
    const juce::File path (VELORIN_AAX_LIBRARY);
    EXPECT_EQ (path.getFileName(), "Velorin 3.aaxplugin");

    // RTLD_NOW resolves the library's function references here, so an unresolved one gives null
    // and a dlerror text instead of failing at a later call. RTLD_LOCAL keeps its symbols out of
    // other libraries' lookups.
    void* library = dlopen (path.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    EntryPoints acf;
    find (library, "ACFGetSDKVersion", acf.getSdkVersion);
    find (library, "ACFStartup", acf.startup);
    find (library, "ACFShutdown", acf.shutdown);
    find (library, "ACFRegisterPlugin", acf.registerPlugin);
    find (library, "ACFRegisterComponent", acf.registerComponent);
    find (library, "ACFGetClassFactory", acf.getClassFactory);
    find (library, "ACFCanUnloadNow", acf.canUnloadNow);
    EXPECT_EQ (dlsym (library, "createPluginFilter"), nullptr) << "nothing else leaves the library";

    std::uint64_t version = 0;
    EXPECT_EQ (acf.getSdkVersion (&version), acfOk);
    EXPECT_EQ (version, acfInterfaceVersion);

    // Registration before startup must be refused; a pointer of its own keeps this attempt apart
    // from the real one below.
    AcfPluginDefinition* early = nullptr;
    EXPECT_EQ (acf.registerPlugin (nullptr, &early), acfNotInitialised);
    EXPECT_EQ (acf.startup (nullptr), acfOk);
    // Startup by itself does not hold the library in memory: with no live object it may still be
    // unloaded.
    EXPECT_EQ (acf.canUnloadNow (nullptr), acfOk);

    AcfPluginDefinition* plugin = nullptr;
    ASSERT_EQ (acf.registerPlugin (nullptr, &plugin), acfOk);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (acf.canUnloadNow (nullptr), acfFalse) << "refused while the definition lives";

    const auto& d = plugin->getDescription();
    EXPECT_EQ (d.productName, "Velorin 3");
    EXPECT_EQ (d.pluginName, "Velorin 3");
    EXPECT_EQ (d.manufacturerName, "Orvane");
    // One byte each for major, minor and patch: 3.7.0 gives 0x03, 0x07, 0x00. It must move
    // together with VelorinVersion.
    EXPECT_EQ (d.version, 0x030700u);
    EXPECT_EQ (d.manufacturerId, 0x4f72766eu); // "Orvn"
    EXPECT_EQ (d.productId, 0x566c7233u);      // "Vlr3"
    EXPECT_EQ (d.effectId, "com.orvane.velorin3");
    EXPECT_TRUE (d.hasMidiInput);
    EXPECT_EQ (d.midiInputName, "Velorin 3");
    EXPECT_EQ (d.midiInputChannelMask, 0xffff);
    EXPECT_FALSE (d.hasMidiOutput);
    EXPECT_TRUE (d.inputBuses.empty());
    ASSERT_EQ (d.outputBuses.size(), 16u);
    EXPECT_EQ (d.outputBuses[0].name, "1-2");
    EXPECT_EQ (d.outputBuses[15].name, "31-32");
    for (size_t i = 0; i < d.outputBuses.size(); ++i)
    {
        EXPECT_EQ (d.outputBuses[i].channels, 2);
        EXPECT_EQ (d.outputBuses[i].enabledByDefault, i == 0);
    }
    // 72 loops with 9 parameters each.
    EXPECT_EQ (d.numParameters, 648);
    EXPECT_FALSE (d.describingProcessorPrepared);
    EXPECT_EQ (plugin->countLiveProcessors(), 0) << "the describing processor is gone";
    EXPECT_EQ (plugin->getNumComponents(), 1);

    AcfComponentDefinition* component = nullptr;
    ASSERT_EQ (acf.registerComponent (nullptr, 0, &component), acfOk);
    EXPECT_TRUE (component->getClassId() == effectClassId);
    // Compares addresses, not contents: component and plug-in refer to one description object.
    EXPECT_EQ (&component->getDescription(), &d) << "described once";
    AcfComponentDefinition* none = nullptr;
    // There is one component, so index 0 is the last valid one; a refused call leaves the pointer
    // null.
    EXPECT_EQ (acf.registerComponent (nullptr, 1, &none), acfOutOfRange);
    EXPECT_EQ (none, nullptr);

    void* factory = nullptr;
    ASSERT_EQ (acf.getClassFactory (nullptr, effectClassId, AcfClassFactory::iid, &factory), acfOk);
    void* instance = nullptr;
    EXPECT_EQ (static_cast<AcfClassFactory*> (factory)->createInstance (unknownIid, &instance), acfNoInterface)
        << "no real AAX host is served";
    void* otherFactory = nullptr;
    // The factory is handed out for the effect's class id; another id in its place, here the
    // plug-in definition's, gets acfNoInterface.
    EXPECT_EQ (acf.getClassFactory (nullptr, AcfPluginDefinition::iid, AcfClassFactory::iid, &otherFactory), acfNoInterface);

    void* asUnknown = nullptr;
    // A successful query adds a reference, which is given back at once. Left out, it would keep
    // the plug-in alive past its release below.
    ASSERT_EQ (plugin->queryInterface (unknownIid, &asUnknown), acfOk);
    static_cast<AcfUnknown*> (asUnknown)->release();

    // Factory and component go first, and the library still refuses to unload because the plug-in
    // definition lives. Its release is the last one, and dlclose has to come after it.
    static_cast<AcfUnknown*> (factory)->release();
    component->release();
    EXPECT_EQ (acf.canUnloadNow (nullptr), acfFalse);
    plugin->release();
    EXPECT_EQ (acf.canUnloadNow (nullptr), acfOk);

    EXPECT_EQ (acf.shutdown (nullptr), acfOk);
    // Shutdown pairs with the one startup; a second call finds nothing started and says so.
    EXPECT_EQ (acf.shutdown (nullptr), acfNotInitialised);
    EXPECT_EQ (dlclose (library), 0);
}
} // namespace velorin::test
