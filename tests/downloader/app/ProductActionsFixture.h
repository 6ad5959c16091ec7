#pragma once

#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/service/PackageDownload.h"
#include "tests/downloader/app/AppWithService.h"
#include "tests/downloader/common/TestPackages.h"

namespace velorin::test
{
/** The uninstall notifications on top of what the shared recorder keeps. */
struct UninstallRecorder : EventRecorder
{
    void uninstallStarted (int64_t productId) override { note ("uninstallStarted " + juce::String (productId)); }
    void uninstallFinished (int64_t productId, juce::String errors) override
    {
        note ("uninstallFinished " + juce::String (productId));
        finishedErrors.add (errors);
    }
    juce::StringArray finishedErrors;
};

/** One product of the fixture: its id, name, registration date (newer first in the list),
    packages (id, title each) and the sound-bank titles. */
struct ProductSpec
{
    int id;
    juce::String name;
    int date;
    std::vector<std::pair<int, juce::String>> packages;
    /** The sizes the service states for the packages, in their order; 1 MB each when left out. */
    std::vector<int> sizesMb = {};
    /** The shop page the service names; none when empty. */
    juce::String shopLink = {};
    /** The colour of the product's picture at the service; no picture when transparent. */
    juce::Colour picture = {};
};

/**
    The signed-in application with its window open, over products whose packages the local
    service really serves: each package carries one sound-bank archive behind 3 MB of filler, so
    a download can be held part-way by a stall hook.
*/
struct Actions : AppWithService
{
    juce::File soundbanks = work.getChildFile ("Soundbanks");
    UninstallRecorder events;
    std::map<int, juce::File> banks; // package id → the archive it carries

    ~Actions() override
    {
        if (app != nullptr)
            app->getProductController().removeListener (&events);
    }

    /** Serves the products, signs in and opens the window; true when the list is there. */
    bool start (const std::vector<ProductSpec>& products)
    {
        juce::String json;
        auto packageTable = web::json::value::object();
        auto files = web::json::value::object();
        for (const auto& p : products)
        {
            juce::String picture;
            if (! p.picture.isTransparent())
            {
                const auto name = "product-" + juce::String (p.id) + ".png";
                files[name.toStdString()] = web::json::value::string (
                    writePicture (work.getChildFile ("pictures").getChildFile (name), p.picture).getFullPathName().toStdString());
                picture = ", \"product_image_url\": \"" + picturesUrl (name) + "\"";
            }
            juce::StringArray packages, titles;
            for (size_t i = 0; i < p.packages.size(); ++i)
            {
                const auto& [packageId, title] = p.packages[i];
                const auto sizeMb = i < p.sizesMb.size() ? p.sizesMb[i] : 1;
                const auto bank = writeSoundbankArchive (work.getChildFile ("banks").getChildFile (title + ".velorin"), title);
                banks[packageId] = bank;
                const auto package = work.getChildFile ("package-" + juce::String (packageId) + ".zip");
                writePackage (package, { { "Extra.bin", filler (3000000, packageId) }, { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
                packageTable[std::to_string (packageId)] = web::json::value::parse ("{\"file\": \"" + package.getFullPathName().toStdString() + "\"}");
                packages.add ("{\"id\": " + juce::String (packageId) + ", \"name\": \"" + title + "\", \"size_mb\": " + juce::String (sizeMb) + "}");
                titles.add ("\"" + title + "\"");
            }
            json << (json.isEmpty() ? "[" : ",") << "{ \"product_id\": " << p.id << ", \"product_name\": \"" << p.name
                 << "\", \"registration_date\": " << p.date << ", \"serial_registration_id\": " << p.id * 100
                 << ", \"soundbanks\": [" << packages.joinIntoString (",") << "], \"soundbank_properties\": ["
                 << titles.joinIntoString (",") << "]"
                 << (p.shopLink.isEmpty() ? juce::String() : ", \"product_shop_link\": \"" + p.shopLink + "\"") << picture << " }";
        }
        serve ((json.isEmpty() ? "[" : json) + "]", files, packageTable);

        if (! signInWithStoredKeys (soundbanks))
            return false;
        app->getProductController().addListener (&events);
        openWindow();
        return true;
    }

    /** Holds the package's next answer after its first 1.2 MB until the service is released. */
    void stall (int packageId, int productId)
    {
        service.addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/" + std::to_string (productId * 100) + "/"
                                                  + std::to_string (packageId) + "\", \"times\": 1, \"stallAfterBytes\": 1200000}"));
    }

    /** Lets a stalled package go once its request has reached the service: a release that came
        before the request would be past when the answer stalls. */
    void releaseOnceRequested (int packageId, int productId)
    {
        const auto path = "/rest/downloader/1.0/download/" + juce::String (productId * 100) + "/" + juce::String (packageId);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! requestsTo (path).empty(); }, serviceTimeoutMs));
        service.release();
    }

    ProductController& products() { return app->getProductController(); }
    DownloadController& downloads() { return app->getDownloadController(); }
    PackageState state (int packageId) { return downloads().getPackageState (packageId); }
    ProductStatus status (int productId) { return products().getProductStatus (productId); }

    /** The package ids in the order the download controller queued them ("queueing download" lines). */
    std::vector<int> queueingOrder() const
    {
        std::vector<int> ids;
        for (const auto& line : home.logLines())
            if (line.contains ("[DownloadController] queueing download (id: "))
                ids.push_back (line.fromFirstOccurrenceOf ("(id: ", false, false).getIntValue());
        return ids;
    }

    int countLines (const juce::String& text) const
    {
        int count = 0;
        for (const auto& line : home.logLines())
            count += line.contains (text) ? 1 : 0;
        return count;
    }

    /** Requests for the package so far. */
    std::vector<web::json::value> packageRequests (int packageId, int productId)
    {
        return requestsTo ("/rest/downloader/1.0/download/" + juce::String (productId * 100) + "/" + juce::String (packageId));
    }

    /** Pumps until the download thread has ended and what it posted has arrived. */
    bool waitForIdle()
    {
        if (! pumpMessagesUntil ([this] { return ! downloads().isDownloading(); }, serviceTimeoutMs))
            return false;
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        return pumpMessagesUntil ([&delivered] { return delivered; });
    }

    void accept() { app->getSettings().setSoundbankLicenseAgreementAccepted (true); }
};
} // namespace velorin::test
