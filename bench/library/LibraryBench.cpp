// Times the library operations on a large library, each with its save, beside the
// time to write the same number of bytes with flush and rename.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/ContentMove.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;

namespace {

// Record counts of the synthetic library. Each round takes one task and one book from the end, so
// rounds must stay within kTasks and kBooks.
constexpr int kBooks = 10000;
constexpr int kTasks = 1000;
constexpr int kBookmarks = 1000;

// Builds download.xml text with kTasks task records, kBooks shelf records under fl, and kBookmarks
// bookmarks. Ids follow a pattern that main rebuilds: i = 7 gives task id -29827953127 and book id
// -19827753127.
std::string LibraryText(const std::string& save) {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>";
    for (int i = 0; i < kTasks; ++i) {
        const std::string n = std::to_string(i);
        t +=
            "<task id=\"-2982" + n + "95312" + n + "\" torrent=\"" + save + "torrent/任务" + n +
            ".torrent\" bookName=\"正在下载的书名第" + n + "号\" bookID=\"" + n +
            "\" author=\"作者名字\" type=\"小说传记\" status=\"0\" size=\"12.3 MB\" progress=\"42\" file=\"" +
            save + "小说传记/任务" + n + ".pdf\"/>";
    }
    t += "</list><fl>";
    for (int i = 0; i < kBooks; ++i) {
        const std::string n = std::to_string(i);
        t += "<f id=\"-1982" + n + "75312" + n + "\" torrent=\"" + save + "torrent/书" + n +
             ".torrent\" bookName=\"书架上的书名第" + n + "号\" bookID=\"" + n +
             "\" author=\"作者名字\" type=\"古典哲学\" file=\"" + save + "古典哲学/书" + n +
             ".pdf\" date=\"2026-12-16\" pn=\"321\" read=\"1\"/>";
    }
    t += "</fl><bmList>";
    for (int i = 0; i < kBookmarks; ++i)
        t += "<f file=\"/home/user/文档/别处的书" + std::to_string(i) + ".pdf\" page=\"17\"/>";
    return t + "</bmList></DL>\r\n";
}

double Ms(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A write that fails makes every figure meaningless: stop.
void MustWrite(const std::string& path, const std::string& data) {
    if (qv::Failed(WriteFileAtomic(path, data))) std::exit(1);
}

// Takes a copy so the caller's order is kept. For an even count it picks the upper middle: index
// 15 of 30.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Writing `bytes` bytes with flush and rename: the floor every save stands on.
double RawWrite(const std::string& folder, std::size_t bytes) {
    const std::string data(bytes, 'x');
    // Each call overwrites the same raw.bin in the library folder.
    return Ms([&] { MustWrite(folder + "raw.bin", data); });
}

// The ratio is the operation's median over the raw write's median, so 2.00 means twice the bare
// write.
void Row(const char* name, const std::vector<double>& op, const std::vector<double>& raw) {
    const double a = Median(op), b = Median(raw);
    std::printf("%-22s %9.2f ms   raw write %7.2f ms   ratio %.2f\n", name, a, b, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument below 3 is raised to 3, so every median has a middle value.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const fs::path base = fs::temp_directory_path() / ("quorvia-bench-" + std::to_string(::getpid()));
    fs::create_directories(base);
    const std::string dir = base.string() + "/";
    const std::string save = dir + "save/";
    ::setenv("QUORVIA_HOME", dir.c_str(), 1);
    TheIni().SetString(kConfigSection, "savePath", save);
    const std::string path = dir + "download.xml";
    MustWrite(path, LibraryText(save));
    std::printf("library: %d books, %d tasks, %d bookmarks, %zu bytes, %d rounds\n", kBooks, kTasks,
                kBookmarks, static_cast<std::size_t>(fs::file_size(path)), rounds);

    CLibrary lib;
    std::vector<double> load;
    // Opens the library rounds times into the same object; the last open is the state the later
    // steps change.
    for (int i = 0; i < rounds; ++i) load.push_back(Ms([&] { lib.Open(path); }));
    std::printf("%-22s %9.2f ms\n", "load", Median(load));
    // The serialised size of the opened document, used as the raw write's byte count.
    const std::size_t bytes = lib.Document().ToText().size();
    std::vector<double> serialise;
    for (int i = 0; i < rounds; ++i) serialise.push_back(Ms([&] { (void)lib.Document().ToText(); }));
    std::printf("%-22s %9.2f ms   (%zu bytes)\n", "serialise only", Median(serialise), bytes);

    // Content on disk for the books that move, so each move renames a real file.
    for (int i = 0; i < rounds; ++i) {
        // Round i's file belongs to book kBooks-1-i, the same book the move loop below takes in
        // round i.
        const std::string file = save + "古典哲学/书" + std::to_string(kBooks - 1 - i) + ".pdf";
        fs::create_directories(save + "古典哲学");
        MustWrite(file, std::string(4096, 'p'));
        // Each content file also gets a .dlbt companion of a few bytes.
        MustWrite(file + ".dlbt", "resume");
    }

    std::vector<double> shelve, move, setAttr, raw1, raw2, raw3;
    for (int i = 0; i < rounds; ++i) {
        const std::string n = std::to_string(kTasks - 1 - i);
        // Tasks are shelved from the last one downwards, one per round, so no id is shelved twice.
        shelve.push_back(Ms([&] { lib.ShelveTask("-2982" + n + "95312" + n); }));
        // A raw write of the same size follows each operation and is paired with it in the rows.
        raw1.push_back(RawWrite(dir, bytes));

        const std::string b = std::to_string(kBooks - 1 - i);
        const std::string book = "-1982" + b + "75312" + b;
        // What the mover does with a book: its content, then its record.
        move.push_back(Ms([&] {
            std::string file, moved;
            lib.GetBookAttribute(book, "file", file);
            const std::string folder = GetCategoryFolder("科普教育");
            // The moved path comes back in moved and becomes the record's new file.
            MoveContent(file, folder, moved, lib.ContentPathsInto(folder), CurrentContentRoots());
            lib.MoveBookRecord(book, "科普教育", moved);
        }));
        raw2.push_back(RawWrite(dir, bytes));

        // The last book: the longest scan.
        const std::string last = std::to_string(kBooks - 1);
        setAttr.push_back(Ms([&] {
            // The value differs each round, so every call writes a new pn.
            SetListItemAttribute(lib.Document(), "fl", "id", "-1982" + last + "75312" + last, "pn",
                                 std::to_string(i), 1, nullptr);
        }));
        raw3.push_back(RawWrite(dir, bytes));
    }
    Row("ShelveTask", shelve, raw1);
    Row("MoveBookRecord", move, raw2);
    Row("SetListItemAttribute", setAttr, raw3);

    // Removes the temporary home along with the library, content and raw file.
    fs::remove_all(base);
    return 0;
}
