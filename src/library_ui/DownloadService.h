#pragma once

#include <memory>

#include "ui/WakeTarget.h"

class CLibrary;
class CTaskEngine;

// The download engine of a program with windows: its closing workers report through the
// event loop of the thread that made it. Start-up owns one and hands its engine to the
// download page; a page made without one keeps its own.
class CDownloadService {
public:
    explicit CDownloadService(CLibrary& library);
    // Joins the closing workers before the target they wake goes.
    ~CDownloadService();
    CDownloadService(const CDownloadService&) = delete;
    CDownloadService& operator=(const CDownloadService&) = delete;

    CTaskEngine& Engine() { return *m_engine; }

private:
    CWakeTarget m_releasesDone;
    std::unique_ptr<CTaskEngine> m_engine;
};
