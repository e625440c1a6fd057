#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bt/Downloader.h"
#include "library/RecordId.h"
#include "library/TaskState.h"

// A task as the engine keeps it: its record's keys, where its content goes (its record's
// "file"), and its downloader, empty when none is open.
struct tag_TaskItem {
    CDownloader downloader;
    RecordId id;
    std::string type;
    std::string torrent;
    std::string bookID;
    std::string file;
};

// A book the engine keeps open for sharing: its record's keys and its downloader.
struct tag_BookItem {
    CDownloader downloader;
    RecordId id;
    std::string file;
    std::string bookID;
    std::string torrent;
};

// Same book: equal file paths or equal torrent paths, surrounding white space ignored.
bool IsSameBook(const std::string& fileA, const std::string& torrentA, const std::string& fileB,
                const std::string& torrentB);

// What the task list shows of a task, in numbers: the views format them.
struct TaskStatus {
    std::string bookName;
    std::string author;
    std::string bookID;
    TaskState state = TaskState::Running;
    // The kernel's total size; all ones when it does not know it, none until it was asked.
    std::optional<std::uint64_t> totalBytes;
    // The record's "size" text, shown until the kernel has been asked.
    std::string storedSize;
    int progress = 0;  // percent
    // Bytes a second, none until the first refresh.
    std::optional<std::int64_t> downloadSpeed;
    // Seconds left, none when unknown (stalled, or not known yet).
    std::optional<std::uint32_t> secondsLeft;
    // Connected seeds and peers, none until the first refresh.
    std::optional<int> connectedSeeds;
    std::optional<int> connectedPeers;
    // Restored as running, its downloader is still being opened by a worker; `state` is
    // what the user asked for meanwhile, applied once it is open.
    bool opening = false;
    // It holds a downloader.
    bool open = false;
};
