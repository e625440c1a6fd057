#pragma once

#include <functional>
#include <set>
#include <string>

// The local .torrent paths that links' fetches have taken. A fetch takes its name before it
// starts and holds it until its task owns the file; a second fetch of the same name meanwhile
// takes the next free "(n)" name instead of renaming over the first one's .torrent.
//
//   CTorrentPathReservations paths;
//   auto taken = paths.Reserve(GetSaveFolder(), url, heldByRecords);
//   Fetch(url, taken.Path());  // then StartTask(..., taken.Path(), ...) before `taken` goes
class CTorrentPathReservations {
public:
    // One taken path, given back when it goes.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        const std::string& Path() const { return m_path; }

    private:
        friend class CTorrentPathReservations;
        Reservation(CTorrentPathReservations* owner, std::string path);
        void Release();

        CTorrentPathReservations* m_owner = nullptr;
        std::string m_path;
    };

    CTorrentPathReservations() = default;
    // Every reservation must have gone before its owner.
    ~CTorrentPathReservations();
    CTorrentPathReservations(const CTorrentPathReservations&) = delete;
    CTorrentPathReservations& operator=(const CTorrentPathReservations&) = delete;

    // MakeLocalTorrentPath's path for `torrentUrl`, passing over names taken here and names
    // `heldElsewhere` reports (a task's or book's .torrent, even when its file is gone).
    Reservation Reserve(const std::string& saveFolder, const std::string& torrentUrl,
                        const std::function<bool(const std::string&)>& heldElsewhere = {});
    bool IsReserved(const std::string& path) const;

private:
    std::set<std::string> m_paths;  // lexically normal forms
};
