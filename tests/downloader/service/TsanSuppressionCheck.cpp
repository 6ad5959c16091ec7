// Built only in the thread-sanitizer build: races on purpose, one side on a thread of the REST
// library, the other on the main thread, the way the service layer's callbacks run. ctest expects
// the sanitizer to report it with tests/tsan.supp in force, so a suppression broad enough to hide
// races of our own code (one that matches any frame of a stack that runs through the library)
// fails the build's tests.

#include <cpprest/http_client.h>
#include <pplx/pplxtasks.h>

#include <cstdio>
#include <memory>

namespace
{
/** Stands for a download's record, which callbacks on the library's threads update. */
struct Record
{
    long bytes = 0;
};
} // namespace

int main()
{
    auto record = std::make_shared<Record>();

    // The continuation runs on one of the library's pool threads. Nothing orders its write with
    // the main thread's below: that is the race.
    auto continuation = pplx::task_from_result().then ([record] { record->bytes += 1; });
    record->bytes += 1;
    continuation.wait();

    std::printf ("bytes: %ld\n", record->bytes);
    return 0;
}
