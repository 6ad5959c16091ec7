#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    The plug-in side of the AAX host's component framework (ACF), as this project declares it: the
    result codes, the class identifiers, the reference-counted object interface, and the objects
    the seven entry points hand to a host. These are our own declarations of the calling
    conventions, not the maker's headers; the library answers the entry points and describes the
    plug-in, and does not claim to run inside a real AAX host.
*/
namespace velorin::aax
{
/** What every entry point and interface call answers. */
using AcfResult = std::int32_t;

inline constexpr AcfResult acfOk = 0;                 ///< done, or yes
inline constexpr AcfResult acfFalse = 1;              ///< no (ACFCanUnloadNow while objects live)
inline constexpr AcfResult acfInvalidArgument = -1;   ///< a null out-pointer
inline constexpr AcfResult acfNoInterface = -2;       ///< an interface or class this library lacks
inline constexpr AcfResult acfOutOfRange = -3;        ///< a component index past the last
inline constexpr AcfResult acfNotInitialised = -4;    ///< called before ACFStartup or after ACFShutdown
inline constexpr AcfResult acfDescriptionFailed = -5; ///< no describer, or it could not describe

/** A 128-bit class or interface identifier. */
struct AcfUid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::uint8_t data4[8] {};

    bool operator== (const AcfUid& other) const noexcept;
};

/** The reference-counted object every entry point hands out; the receiver releases it. */
class AcfUnknown
{
public:
    /** Hands out the object under the interface identifier (one more reference), or
        acfNoInterface. */
    virtual AcfResult queryInterface (const AcfUid& iid, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

protected:
    virtual ~AcfUnknown() = default;
};

/** One bus of the plug-in as described. */
struct BusDescription
{
    std::string name;
    int channels = 0;
    bool enabledByDefault = false;
};

/** Everything the library tells a host about the plug-in. */
struct PluginDescription
{
    std::string productName, pluginName, manufacturerName, effectId;
    std::uint32_t version = 0;        ///< one byte per part: 0x030700 for 3.7.0
    std::uint32_t manufacturerId = 0; ///< four characters, big-endian
    std::uint32_t productId = 0;      ///< four characters, big-endian

    bool hasMidiInput = false, hasMidiOutput = false;
    std::string midiInputName;
    std::uint16_t midiInputChannelMask = 0; ///< bit n: MIDI channel n + 1

    std::vector<BusDescription> inputBuses, outputBuses;
    int numParameters = 0;

    /** Whether the processor made for the description was prepared for playback (never, as the
        description is taken from a processor that is made and destroyed without processing). */
    bool describingProcessorPrepared = false;
};

/**
    The plug-in's side of the library: the module that builds the library gives one, which the
    entry points call. Calls come on the host's thread that calls the entry points.
*/
class PluginDescriber
{
public:
    virtual ~PluginDescriber() = default;

    /** ACFStartup: bring up what describing needs. */
    virtual void startup() = 0;

    /** ACFShutdown: take it down again. */
    virtual void shutdown() = 0;

    /** Fills the description; false when it cannot. */
    virtual bool describe (PluginDescription& description) = 0;

    /** How many of the plug-in's processors are alive in the process. */
    virtual int countLiveProcessors() = 0;
};

/** Installs the module's describer (not owned; it lives as long as the library). */
void setPluginDescriber (PluginDescriber* describer);

/** The plug-in's definition (ACFRegisterPlugin), with the description read back. */
class AcfPluginDefinition : public AcfUnknown
{
public:
    static const AcfUid iid;

    virtual const PluginDescription& getDescription() const = 0;
    virtual int getNumComponents() const = 0;
    virtual int countLiveProcessors() = 0;
};

/** One component of the plug-in (ACFRegisterComponent): the effect with its identifier. */
class AcfComponentDefinition : public AcfUnknown
{
public:
    static const AcfUid iid;

    virtual const PluginDescription& getDescription() const = 0;
    virtual const AcfUid& getClassId() const = 0;
};

/** The factory ACFGetClassFactory hands out for the effect's class; it makes no instances. */
class AcfClassFactory : public AcfUnknown
{
public:
    static const AcfUid iid;

    /** acfNoInterface: no real AAX host is served. */
    virtual AcfResult createInstance (const AcfUid& iid, void** object) = 0;
};

/** The identifier of IUnknown-like access, answered by every object. */
extern const AcfUid unknownIid;

/** The class identifier of the described effect. */
extern const AcfUid effectClassId;

/** The version of these declarations that ACFGetSDKVersion reports. */
inline constexpr std::uint64_t acfInterfaceVersion = 0x0001000000000000ull;
} // namespace velorin::aax

extern "C"
{
using velorin::aax::AcfResult;
using velorin::aax::AcfUid;
using velorin::aax::AcfUnknown;

/** Reports acfInterfaceVersion. */
AcfResult ACFGetSDKVersion (std::uint64_t* version);

/** Brings the describer up; every other call but ACFGetSDKVersion needs it. */
AcfResult ACFStartup (AcfUnknown* host);

/** Takes the describer down; objects still alive keep their descriptions. */
AcfResult ACFShutdown (AcfUnknown* host);

/** The plug-in's definition (described once, on first use). */
AcfResult ACFRegisterPlugin (AcfUnknown* host, velorin::aax::AcfPluginDefinition** definition);

/** The component at the index (only 0). */
AcfResult ACFRegisterComponent (AcfUnknown* host, std::uint32_t index, velorin::aax::AcfComponentDefinition** definition);

/** The factory for the effect's class under the interface asked for. */
AcfResult ACFGetClassFactory (AcfUnknown* host, const AcfUid& classId, const AcfUid& iid, void** factory);

/** acfOk when no object handed out is alive any more, else acfFalse. */
AcfResult ACFCanUnloadNow (AcfUnknown* host);
}
