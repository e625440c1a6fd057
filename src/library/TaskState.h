#pragma once

#include <string>

// Where a task stands.
enum class TaskState {
    Running,  // a downloader is open (or the task starts again at the next start)
    Stopped,  // stopped by the user; not started at start-up
    Stored2,  // codes no command writes, listed as stored and not started
    Stored3,
    Paused,  // the downloader stays open; never stored
    Failed,  // the kernel refused or stopped it; never stored
};

// The task's "status" in download.xml: "0" for what starts again at the next start
// (running, paused, failed), "1" stopped, "2" and "3" as read.
const char* StoredStatus(TaskState state);
// A stored "status": "0" runs; "1", "2", "3" as they are; "4" and "5" (which no version
// writes, but a file may hold) as paused and failed; anything else is not started, so
// it is listed as stopped.
TaskState StoredTaskState(const std::string& status);
