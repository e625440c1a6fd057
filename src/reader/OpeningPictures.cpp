/*
 * Saves, finds and prunes JPEG pictures in one folder, one file per book and version of its file.
 * PathFor hashes the book id, or the path when the id is empty, together with the file's size and
 * time into a SHA-1 name. Store and Find therefore agree on a name, and a changed file maps to a
 * new one. Store writes the file atomically and then prunes the folder to the newest kMaxPictures.
 */
#include "reader/OpeningPictures.h"

#include <algorithm>
#include <cstdio>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/FileSystem.h"

std::string COpeningPictures::PathFor(const std::string& bookId, const std::string& file) const {
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile()) return {};
    // The two prefixes keep an id and a path with the same text from giving the same key.
    const std::string key = (bookId.empty() ? "file:" + file : "book:" + bookId) + "\n" +
                            std::to_string(info.size()) + "\n" +
                            std::to_string(info.lastModified().toMSecsSinceEpoch());
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1).toHex();
    return WithTrailingSeparator(m_folder) + hash.toStdString() + ".jpg";
}

bool COpeningPictures::Store(const std::string& bookId, const std::string& file, const QImage& picture) {
    const std::string path = PathFor(bookId, file);
    if (path.empty()) return false;
    if (picture.isNull()) {
        // The result of remove is ignored, so a picture that was never stored still counts as
        // removed.
        std::remove(path.c_str());
        return true;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 85)) return false;
    if (qv::Failed(CreateDirectoryChain(m_folder))) return false;
    if (qv::Failed(WriteFileAtomic(path, jpeg.toStdString(), qv::platform::kPrivateFileMode))) return false;
    Prune();
    return true;
}

QImage COpeningPictures::Find(const std::string& bookId, const std::string& file) const {
    const std::string path = PathFor(bookId, file);
    QImage picture;
    if (!path.empty() && FileExists(path)) picture.load(QString::fromStdString(path), "JPEG");
    return picture;
}

void COpeningPictures::Prune() const {
    // Newest first: the ones beyond the limit are of books not read for a while.
    const QFileInfoList pictures = QDir(QString::fromStdString(m_folder))
                                       .entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
    // Index kMaxPictures is the 61st newest file, so every file from there on goes.
    for (qsizetype i = kMaxPictures; i < pictures.size(); ++i) QFile::remove(pictures[i].filePath());
}
