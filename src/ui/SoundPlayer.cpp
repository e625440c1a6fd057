/*
 * Finds notify.wav and plays sound files through one QSoundEffect, which is created on first use
 * and reused by every later call.
 */
#include "ui/SoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

#include "util/AppPath.h"
#include "util/FileSystem.h"

std::string NotifySoundPath() {
    std::string path = CIOUti::GetAppPath() + "notify.wav";
    // The program folder's copy is checked first, then the asset path.
    if (!FileExists(path)) path = GetAssetPath() + "notify.wav";
    return FileExists(path) ? path : std::string();
}

CSoundPlayer::CSoundPlayer() = default;
CSoundPlayer::~CSoundPlayer() = default;

bool CSoundPlayer::Play(const std::string& path) {
    if (path.empty() || !FileExists(path)) return false;
    if (!m_effect) m_effect = std::make_unique<QSoundEffect>();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    // The source is set only when the path changes, so repeated plays of one file do not reload
    // it.
    if (m_effect->source() != url) m_effect->setSource(url);
    m_effect->play();
    return true;
}
