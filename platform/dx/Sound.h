#pragma once
// The game's sounds on SDL2_mixer: 32 channels; a sound with no free channel is dropped, and
// without an audio device everything stays silent. Wave items keep their file's bytes, so they
// can be loaded before the device opens and are made playable when it does.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct Mix_Chunk;

namespace platform::dx {

class TDXSound {
public:
    static constexpr int Channels = 32;

    TDXSound() = default;
    ~TDXSound();
    TDXSound(const TDXSound&) = delete;
    TDXSound& operator=(const TDXSound&) = delete;

    // False (and silence) when no audio device can be opened.
    bool Initialize();
    void Finalize();
    bool Initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

class TWaveCollectionItem {
public:
    QString Name;
    bool Looped = false;

    // Reads the file; false when it cannot be read or is no sound SDL_mixer knows.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromData(const QByteArray& data);
    // Re-creates the playable sound from the kept bytes (after the device opened).
    bool Restore(const TDXSound& sound);
    bool Initialized() const { return chunk_ != nullptr; }
    // Starts the sound on a free channel and returns at once; does nothing when not initialised.
    void Play() const;
    void Clear();

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    QByteArray data_;
    std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk_;
};

class TDXWaveList {
public:
    explicit TDXWaveList(TDXSound* sound = nullptr) : sound_(sound) {}

    TDXSound* DXSound() const { return sound_; }
    TWaveCollectionItem& Add(const QString& name);
    int Count() const { return int(items_.size()); }
    // nullptr outside 0..Count-1.
    TWaveCollectionItem* Items(int index) const;
    TWaveCollectionItem* Find(const QString& name) const;
    // Makes every item playable; call after the sound device opened.
    void Restore();

private:
    TDXSound* sound_;
    std::vector<std::unique_ptr<TWaveCollectionItem>> items_;
};

}  // namespace platform::dx
