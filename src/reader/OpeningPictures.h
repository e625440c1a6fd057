#pragma once

#include <string>

#include <QImage>

// Pictures of the spreads books were left at, so that a book opened again shows where it
// was at once, while PDFium still reads the file (a big book takes it a good part of a
// second). One JPEG file a book in a folder of their own beside the library; a picture is
// keyed like the book's place (its id, else its path) and by the file's size and time, so
// a file changed since shows none. The newest kMaxPictures are kept: room for the books
// read last and for those shelved last, whose first spread is made before they are
// opened. Only the UI thread uses it.
class COpeningPictures {
public:
    static constexpr int kMaxPictures = 60;
    static constexpr const char* kFolderName = "readpictures";

    explicit COpeningPictures(std::string folder) : m_folder(std::move(folder)) {}

    // A null picture removes the one kept. False when it could not be written.
    bool Store(const std::string& bookId, const std::string& file, const QImage& picture);
    // Null when there is none for the file as it is now.
    QImage Find(const std::string& bookId, const std::string& file) const;

private:
    // Empty when the file is not there.
    std::string PathFor(const std::string& bookId, const std::string& file) const;
    void Prune() const;

    std::string m_folder;
};
