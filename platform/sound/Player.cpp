#include "platform/sound/Player.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

namespace platform::sound {

Player::~Player() {
    stopAll();
    if (!opened_) return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Opened at the first sound, so a program that never plays one never holds the device.
bool Player::open() {
    if (opened_) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    opened_ = true;
    return true;
}

void Player::stopAll() {
    if (music_ == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
}

bool Player::play(const QString& path) {
    stopAll();
    // The mixer opens the file with a blocking open: a pipe in its place would stall the window.
    if (!QFileInfo(path).isFile() || !open()) return false;
    music_ = Mix_LoadMUS(QFile::encodeName(path).constData());
    if (music_ == nullptr) return false;
    if (Mix_PlayMusic(music_, 1) != 0) {
        stopAll();
        return false;
    }
    return true;
}

bool Player::playing() const {
    return music_ != nullptr && Mix_PlayingMusic() != 0;
}

}  // namespace platform::sound
