/*
 * Fills in the pictures of a product list from a folder on disk, fetching over HTTP what the
 * folder lacks. The update walks the list in order and lets a fetch report its result only through
 * the file it leaves behind: a picture file means success, no file ends the walk. Network waits
 * are cut into short slices so that a stop request is noticed. Such a stop travels up as a private
 * exception that ends the update quietly, while HTTP client errors go on to the caller.
 */
#include "downloader/app/controllers/ProductImageCache.h"

#include "downloader/service/MoveSoundbanksJob.h"

#include <cpprest/http_client.h>

juce::File getProductImagesFolder()
{
    return getApplicationDataFolder().getChildFile ("images");
}

namespace ProductImageCache
{
namespace
{
    /** How often a waiting fetch asks whether it must stop. */
    constexpr int pollIntervalMs = 50;

    /** Thrown inside the update when it must stop while a fetch waits. */
    struct Stopped {};

    /** Waits for the task, cancelling it when shouldStop turns true. Its exception is always
        observed, also when the wait is abandoned. */
    template <typename T>
    T waitFor (pplx::task<T> task, pplx::cancellation_token_source& cancel, const std::function<bool()>& shouldStop)
    {
        // Shared with the continuation, which may still run after this function has thrown and
        // left. It is a manual-reset event, so it stays signalled once the task has ended.
        auto done = std::make_shared<juce::WaitableEvent> (true);
        task.then ([done] (pplx::task<T> finished)
        {
            // Reading the result here marks a failure as observed; pplx ends the program over a
            // task exception that nobody has looked at.
            try { finished.get(); } catch (...) {}
            done->signal();
        });

        // The stop request is asked only after a slice passes without a result, so a stop takes
        // effect after about 50 ms, and a task that is already done is returned without asking.
        while (! done->wait (pollIntervalMs))
        {
            if (shouldStop())
            {
                cancel.cancel();
                throw Stopped {};
            }
        }

        // The task has ended, so this does not block; it hands over the value or rethrows the
        // task's own exception.
        return task.get();
    }

    void log (const juce::String& text)
    {
        juce::Logger::writeToLog ("[ProductImageCache] " + text);
    }

    /** Fetches the address into the file (through a temporary sibling and a rename, so that an
        interrupted fetch never leaves half a picture to be used forever). */
    void download (const juce::String& address, const juce::File& file, const std::function<bool()>& shouldStop)
    {
        log ("Downloading product image: " + address);

        // A raw space is not valid in a URI and would make its parser throw: "a b.png" is
        // requested as "a%20b.png". Other characters are passed on unchanged.
        const auto requestAddress = address.replace (" ", "%20");
        pplx::cancellation_token_source cancel;
        web::http::client::http_client client (web::uri (requestAddress.toStdString()));
        const auto response = waitFor (client.request (web::http::methods::GET, cancel.get_token()), cancel, shouldStop);

        // Returning without a file is how the caller learns of the failure.
        if (response.status_code() != web::http::status_codes::OK)
        {
            log ("Could not download product image (status code: " + juce::String ((int) response.status_code()) + ").");
            return;
        }

        // The response task completes once the headers are in; the body may still be arriving, so
        // it needs a second wait that can be stopped as well.
        auto extracted = response.extract_vector();
        const auto body = waitFor (extracted, cancel, shouldStop);

        // Its destructor deletes the temporary file if it is still there, so each early return
        // below cleans up.
        juce::TemporaryFile temporary (file);
        {
            // The inner block closes the stream before the rename. The flush comes before the
            // status check because buffered bytes can still fail to reach the disk after write has
            // succeeded.
            juce::FileOutputStream out (temporary.getFile());
            if (out.failedToOpen() || ! out.write (body.data(), body.size()) || (out.flush(), out.getStatus().failed()))
            {
                log ("Error caching product image");
                return;
            }
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            log ("Error caching product image");
    }
} // namespace

void createCacheFolder (const juce::File& folder)
{
    // A folder that already exists counts as success.
    if (const auto result = folder.createDirectory(); result.failed())
        log ("Error creating image cache directory: " + result.getErrorMessage());
}

void updateProductImages (const juce::File& folder, std::vector<UserProduct>& products, const std::function<bool()>& shouldStop,
                          const std::function<void (float)>& onProgress)
{
    createCacheFolder (folder);

    try
    {
        for (size_t i = 0; i < products.size(); ++i)
        {
            if (shouldStop())
                return;

            auto& product = products[i];
            const auto file = folder.getChildFile ("product" + juce::String (product.productId));

            if (! file.existsAsFile())
            {
                const auto address = product.imageUrl.toString (true);
                if (address.isEmpty())
                {
                    log ("Missing product image for product " + product.productName);
                    // A product without an address is skipped without a progress report, and the
                    // walk goes on; only a failed fetch ends it.
                    continue;
                }

                download (address, file, shouldStop);

                // Tests the outcome of the fetch, which returns nothing itself. Pictures already
                // set on earlier products stay.
                if (! file.existsAsFile())
                {
                    log ("Won't downloading images for other products.");
                    return;
                }
            }

            product.image = juce::ImageFileFormat::loadFrom (file);
            // With 4 products the reports are 0, 0.25, 0.5 and 0.75; 1 is not reached here.
            onProgress ((float) i / (float) products.size());
        }
    }
    catch (const Stopped&)
    {
    }
}
} // namespace ProductImageCache
