#pragma once

#include <string>
#include <vector>

// Makes the .torrent file of every sample book (announcing to the site's own tracker) and
// seeds the books with the BT kernel on 127.0.0.1.
class DemoSeeder {
public:
    DemoSeeder() = default;
    ~DemoSeeder();
    DemoSeeder(const DemoSeeder&) = delete;
    DemoSeeder& operator=(const DemoSeeder&) = delete;

    // Writes `<torrentFolder>/<id>.torrent` for every book in `bookFolder`. False when the
    // kernel is missing from this build or a torrent cannot be made.
    bool MakeTorrents(const std::string& bookFolder, const std::string& torrentFolder,
                      const std::string& trackerUrl);
    // Starts the kernel and a seeding downloader per book.
    bool StartSeeding(const std::string& bookFolder, const std::string& torrentFolder);
    void Stop();
    // Hex info hashes of the seeded books.
    const std::vector<std::string>& InfoHashes() const { return m_hashes; }

private:
    std::vector<void*> m_downloaders;
    std::vector<std::string> m_hashes;
    bool m_kernelStarted = false;
};
