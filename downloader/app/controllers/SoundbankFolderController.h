#pragma once

#include "downloader/app/controllers/ProductController.h"

#include <memory>

class App;

/**
    Owns the choice of the sound-bank folder, the folder the downloaded archives live in and the
    player's library points at. At start it takes the folder from the settings (or the default
    one) into the model; later it moves every archive to a folder the user picks, after a
    confirmation, as a MoveSoundbanksJob on its own pool, and it offers to finish a move an
    earlier run left half done.

    A move never loses a file: the target is stored (and the settings written) before the job
    starts, the folder switches only when the job has succeeded, and a failed or cut-short move
    is offered again after the next product-list load.

    Message thread only; the job's callbacks come back there and are dropped once the controller
    has gone.
*/
class SoundbankFolderController
{
public:
    /** Told on the message thread; every operation has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A move has begun (after the confirmation). */
        virtual void moveSoundbanksStarted() {}
        /** The running move, 0 to 1, and the name of the file being moved. */
        virtual void moveSoundbanksProgress (float /*fraction*/, juce::String /*fileName*/) {}
        /** The request is over: empty on success, else the reason for the user (also for
            requests refused before anything moved). */
        virtual void moveSoundbanksFinished (juce::String /*error*/) {}
        /** The model's folder has changed. */
        virtual void soundbankFolderChanged() {}
    };

    class Impl;

    /** Builds the state; nothing else happens. */
    explicit SoundbankFolderController (App& app);
    /** Drops late callbacks and asks a running move to stop (waiting up to 5 s for it). */
    ~SoundbankFolderController();

    /** Creates the default folder, puts the stored folder (or the default) into the model and
        listens to the product controller. */
    void initialise();
    /** Stops listening to the product controller. */
    void deinit();

    /** Asks a running move to stop and waits up to 5 s for it; the move counts as unfinished
        and is offered again at the next start. Called before the log closes. */
    void finishJobs();

    /** Adds once; null is ignored. */
    void addListener (Listener* listener);
    /** Safe during a notification. */
    void removeListener (Listener* listener);

    /** The user picked a folder to move every sound bank to: checks it, asks for confirmation
        and moves; the listeners hear how it ends. */
    void moveSoundbanksTo (const juce::File& newFolder);

    /** The first-run choice: the folder becomes the model's and the stored one and the first-run
        flag is set; nothing moves and no listener is told. A folder that can never be a
        sound-bank folder (the root, the home folder or above it, the application-data folder
        apart from its "soundbanks" child) changes nothing: the result is the reason, else empty. */
    juce::String setInitialSoundbankFolder (const juce::File& folder);

    /** "soundbanks" in the application-data folder. */
    static juce::File getDefaultSoundbankFolder();

    Impl& getImpl() const noexcept { return *impl; }

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SoundbankFolderController)
};

/** The state and steps of the folder controller. It listens to the product controller: every
    list load or re-sort looks for a move left unfinished. Message thread only. */
class SoundbankFolderController::Impl : public ProductController::Listener
{
public:
    explicit Impl (App& app);
    ~Impl() override;

    /** A different folder becomes the model's and the stored one; the listeners are told. */
    void setSoundbankFolder (const juce::File& folder);
    /** Bytes of every file below the current folder, hidden ones included. */
    juce::int64 getTotalSoundbankSize() const;
    /** The question asked before a move (see composeMoveConfirmationText), with the volumes
        and sizes measured now. */
    juce::String buildMoveConfirmationText (const juce::File& newFolder, bool downloadsActive) const;
    /** Stops the downloads, stores the target (written at once), tells the start and runs the job. */
    void startMove (const juce::File& newFolder);
    void launchMoveJob (const juce::File& newFolder);
    /** The move succeeded (or there was nothing to move): switch, clear the target, tell success. */
    void finishMove (const juce::File& newFolder);
    /** Offers to continue a move that the stored target says an earlier attempt left unfinished. */
    void checkForPartialMove();

    /** The confirmation text: the target, the paused-downloads paragraph when downloads run, the
        space paragraphs when the target lies on another volume with less free space than the
        banks take, and the question. */
    static juce::String composeMoveConfirmationText (const juce::File& newFolder, bool downloadsActive, bool otherVolume,
                                                     juce::int64 freeBytes, juce::int64 totalBytes);
    /** True when the two folders' nearest existing parents lie on different devices (a folder
        whose device cannot be read counts as the same volume: no warning on a guess). */
    static bool areOnDifferentVolumes (const juce::File& a, const juce::File& b);

    void moveSoundbanksTo (const juce::File& newFolder);
    void callListeners (const std::function<void (SoundbankFolderController::Listener&)>& call);

    void productsChanged() override;

    App& app;
    juce::ListenerList<SoundbankFolderController::Listener> listeners;
    /** One thread: the interface starts one move at a time. */
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Impl)
    JUCE_DECLARE_NON_COPYABLE (Impl)
};
