#pragma once
// Plays one sound file (WAV, MP3, OGG) at a time in the background. A new sound stops the one
// before it. Failures are silent apart from the result: no audio device or an unreadable file
// simply plays nothing. Main thread only.

#include <QString>

// SDL2_mixer's music object.
struct _Mix_Music;

namespace platform::sound {

class Player {
public:
    Player() = default;
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Stops whatever plays.
    void stopAll();
    // Stops whatever plays, then starts the file once; returns at once. False when nothing
    // could be started (no device, unreadable file).
    bool play(const QString& path);
    // A sound is still playing.
    bool playing() const;

private:
    bool open();

    bool opened_ = false;
    ::_Mix_Music* music_ = nullptr;
};

}  // namespace platform::sound
