#pragma once

#include "platform/crash/CrashSnapshot.h"

namespace velorin::crash
{
/**
    The reporter's argument list, built into fixed storage: the reporter's path;
    `--dir="<crash folder>"`; then `--annotation=<key>="<value>"` for every annotation in report
    order. The quotes are part of the arguments, as the reporter receives them.
*/
class ReporterArguments
{
public:
    static constexpr size_t textCapacity = 49152;
    static constexpr int maxArguments = 1024;

    /** Fills the list; false when it does not fit (the arguments that fit are kept). */
    bool build (const CrashSnapshot::Contents& snapshot, const CrashTimeValues* crashValues) noexcept;

    int size() const noexcept { return numArguments; }
    char* const* get() const noexcept { return arguments; }

private:
    char text[textCapacity];
    char* arguments[maxArguments + 1] {};
    int numArguments = 0;
};

/** Starts the reporter program with the arguments, detached: two forks so that it belongs to no
    one here, standard streams on /dev/null, the program run directly (no shell). Nothing is
    awaited but the short-lived middle process. Direct system calls only; safe after a crash
    signal. False when the first fork failed (a reporter that cannot start is not seen here). */
bool startReporterDetached (const ReporterArguments& arguments) noexcept;
} // namespace velorin::crash
