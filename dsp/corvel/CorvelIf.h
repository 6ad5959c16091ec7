#pragma once

/**
    The pitch-correction engine's interface: audio in blocks, corrected towards a grid of target
    notes, out in blocks of the block size, a fixed latency later. Create instances with
    createInstance and destroy them with destroyInstance, never with delete.

    Result codes: 0 success, 1 out of memory (createInstance only), 2 invalid argument or null
    instance. Setters that return 2 change nothing.

    Threads: none inside, no locks. Every call on one instance must be serialised by the
    caller. process, flush, reset and the setters allocate nothing and may run on the audio
    thread; createInstance and destroyInstance allocate and free.
*/
class CorvelIf
{
public:
    /** Creates an engine for blocks of maxBlockSize frames of numChannels separate channel
        arrays at sampleRate Hz (at least 11025). *out is null unless the result is 0. */
    static int createInstance (CorvelIf** out, int maxBlockSize, float sampleRate, int numChannels);

    /** Destroys *instance and sets it to null; 2 for a null instance. */
    static int destroyInstance (CorvelIf** instance);

    static const char* getVersion();
    static const char* getBuildDate();

    /** Takes numInputFrames frames of input (null input flushes: silence is fed until the
        output of every frame given so far has come out) and writes one block to output.
        Returns the frames written, or 0 with a block of silence while the output is not
        ready. */
    virtual int process (const float* const* input, int numInputFrames, float* const* output) = 0;
    /** process with no input: drains the engine, at most one hop per call. */
    virtual int flush (float* const* output) = 0;
    /** Back to the state after creation, keeping every setting except formant correction
        (off) and formant shift (1). Allocates nothing. */
    virtual int reset() = 0;
    /** Sets the frames each process call delivers; returns getNumInputFramesNeeded. */
    virtual int setBlockSize (int numFrames) = 0;
    /** Input frames the next process call needs to deliver a full block. */
    virtual int getNumInputFramesNeeded() = 0;
    /** Processing latency, samples. */
    virtual int getLatency() = 0;

    /** Target offset of pitch class 0 (C) to 11 (B), semitones; 2 for other classes. */
    virtual int setNoteTarget (int pitchClass, float semitones) = 0;
    virtual float getNoteTarget (int pitchClass) = 0;
    /** Whether material of a pitch class is pulled to its note; 2 for other classes. */
    virtual int setNoteEnabled (int pitchClass, bool enabled) = 0;
    virtual bool isNoteEnabled (int pitchClass) = 0;
    /** Pitch of A4 for the input grid, 340 < hz < 540; takes effect at the next target or
        enable change. */
    virtual int setReferencePitch (float hz) = 0;
    virtual float getReferencePitch() = 0;
    /** Pitch of A4 for the output, 340 < hz < 540. */
    virtual int setTargetReferencePitch (float hz) = 0;
    virtual float getTargetReferencePitch() = 0;
    /** 0 to 1: how readily weak fundamentals are followed. */
    virtual int setSensitivity (float s) = 0;
    virtual float getSensitivity() = 0;
    /** Shorter hold of attacks. */
    virtual int setShortTransientHold (bool on) = 0;
    /** 0 to 1.5: how readily onsets are treated as attacks. */
    virtual int setTransientSensitivity (float t) = 0;
    virtual float getTransientSensitivity() = 0;
    /** 0 to 300 ms: rise time of the correction. */
    virtual int setSmoothingTime (float ms) = 0;
    virtual float getSmoothingTime() = 0;
    /** 0 (pitch as played) to 1 (fully on the target). */
    virtual int setCorrectionAmount (float amount) = 0;
    virtual float getCorrectionAmount() = 0;
    /** 80 < hz < 6000: resolution of the spectral envelope. */
    virtual int setEnvelopeFrequency (float hz) = 0;
    virtual float getEnvelopeFrequency() = 0;
    /** 0.5 to 2: scaling of the formants. */
    virtual int setFormantShift (float ratio) = 0;
    virtual float getFormantShift() = 0;
    /** Keeps the spectral envelope (formants) in place while the pitch moves. */
    virtual void setFormantCorrection (bool on) = 0;
    virtual bool isFormantCorrection() = 0;

protected:
    CorvelIf() = default;
    ~CorvelIf() = default;
    CorvelIf (const CorvelIf&) = delete;
    CorvelIf& operator= (const CorvelIf&) = delete;
};
