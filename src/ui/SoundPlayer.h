#pragma once

#include <memory>
#include <string>

class QSoundEffect;

// notify.wav: the program folder's copy when there is one, else the installed asset.
// Empty when neither exists.
std::string NotifySoundPath();

// Plays WAV files asynchronously, one at a time, through Qt Multimedia.
class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Starts `path` and returns at once; false when there is no such file.
    bool Play(const std::string& path);

private:
    std::unique_ptr<QSoundEffect> m_effect;
};
