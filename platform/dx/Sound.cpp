/*
 * Plays the game's sounds through SDL_mixer. TDXSound opens and closes the audio subsystem and the
 * mixer device. Each wave item keeps its file's raw bytes and decodes them into a mixer chunk when
 * a device is open, so an item loaded earlier holds only bytes until Restore decodes them. The
 * wave list owns its items, finds them by name and restores them all against its TDXSound. Chunks
 * are freed through ChunkDeleter with Mix_FreeChunk.
 */
#include "platform/dx/Sound.h"

#include "platform/files/RegularFile.h"

#include <QFile>

#include <SDL.h>
#include <SDL_mixer.h>

namespace platform::dx {

TDXSound::~TDXSound() {
    Finalize();
}

bool TDXSound::Initialize() {
    // A second call returns true without reopening; Finalize clears the flag, so Initialize after
    // it opens the device again.
    if (initialized_) return true;
    // Keeps SDL from installing its own signal handlers when the subsystem starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Opens 44100 Hz, signed 16-bit native-endian stereo with 1024-sample buffers; on failure the
    // subsystem is quit again, so a failed call leaves nothing open.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(Channels);
    initialized_ = true;
    return true;
}

void TDXSound::Finalize() {
    if (!initialized_) return;
    // Channel -1 halts every channel before the device closes.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialized_ = false;
}

void TWaveCollectionItem::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);
}

bool TWaveCollectionItem::LoadFromFile(const QString& fileName) {
    QFile file;
    if (!platform::files::openRegularFile(file, fileName)) return false;
    return LoadFromData(file.readAll());
}

bool TWaveCollectionItem::LoadFromData(const QByteArray& data) {
    Clear();
    // Clear comes first, so a failed load leaves the item empty rather than holding its old sound.
    if (data.isEmpty()) return false;
    data_ = data;
    int frequency = 0;
    // Without an open device the bytes wait for Restore.
    if (!Mix_QuerySpec(&frequency, nullptr, nullptr)) return true;
    SDL_RWops* rw = SDL_RWFromConstMem(data_.constData(), int(data_.size()));
    // The 1 makes SDL_mixer free the RWops after decoding; the RWops only reads data_ in place
    // during that call.
    chunk_.reset(Mix_LoadWAV_RW(rw, 1));
    // Bytes that fail to decode are dropped, so a later Restore does not retry them.
    if (!chunk_) data_.clear();
    return chunk_ != nullptr;
}

bool TWaveCollectionItem::Restore(const TDXSound& sound) {
    // The old chunk goes first, so a failed restore leaves the item not Initialized.
    chunk_.reset();
    if (!sound.Initialized() || data_.isEmpty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data_.constData(), int(data_.size()));
    chunk_.reset(Mix_LoadWAV_RW(rw, 1));
    return chunk_ != nullptr;
}

void TWaveCollectionItem::Play() const {
    // Channel -1 takes the first free channel; loops -1 repeats until halted and 0 plays once.
    if (chunk_) Mix_PlayChannel(-1, chunk_.get(), Looped ? -1 : 0);
}

void TWaveCollectionItem::Clear() {
    chunk_.reset();
    data_.clear();
}

TWaveCollectionItem& TDXWaveList::Add(const QString& name) {
    items_.push_back(std::make_unique<TWaveCollectionItem>());
    items_.back()->Name = name;
    return *items_.back();
}

TWaveCollectionItem* TDXWaveList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[std::size_t(index)].get();
}

TWaveCollectionItem* TDXWaveList::Find(const QString& name) const {
    for (const auto& item : items_) {
        // The comparison ignores case; with duplicate names the first added item wins.
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0) return item.get();
    }
    return nullptr;
}

void TDXWaveList::Restore() {
    // A list made without a sound restores nothing; each item's result is ignored.
    if (!sound_) return;
    for (const auto& item : items_) item->Restore(*sound_);
}

}  // namespace platform::dx
