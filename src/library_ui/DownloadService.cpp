/*
 * Builds an engine whose finished-release callback wakes `m_releasesDone`, whose handler then
 * tells that engine.
 */
#include "library_ui/DownloadService.h"

#include "downloads/TaskEngine.h"

CDownloadService::CDownloadService(CLibrary& library)
    : m_releasesDone([this] {
          if (m_engine) m_engine->OnReleasesFinished();
      }),
      m_engine(std::make_unique<CTaskEngine>(library, [this] { m_releasesDone.Wake(); })) {}

CDownloadService::~CDownloadService() { m_engine.reset(); }
