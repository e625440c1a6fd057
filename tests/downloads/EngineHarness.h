#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "ui/WakeTarget.h"

namespace enginetest {

// Records what the engine tells its listeners.
struct Heard : ITaskListener {
    std::vector<std::pair<tag_BookRecord, tag_BookItem*>> shelved;
    std::vector<std::string> failures;
    int sounds = 0;
    int added = 0, changed = 0, removed = 0, cleared = 0;
    void Reset() {
        shelved.clear();
        failures.clear();
        sounds = added = changed = removed = cleared = 0;
    }
    void OnTasksCleared() override { ++cleared; }
    void OnTaskAdded(int) override { ++added; }
    void OnTaskChanged(int) override { ++changed; }
    void OnTaskRemoved(int) override { ++removed; }
    void OnBookShelved(const tag_BookRecord& book, tag_BookItem* item) override {
        shelved.emplace_back(book, item);
    }
    void OnCompletionSound() override { ++sounds; }
    void OnFailure(const std::string& text) override { failures.push_back(text); }
};

// An engine on `library` whose closing workers report through the event loop, as the
// window's do, with a listener that records what it hears.
class EngineHarness {
public:
    explicit EngineHarness(CLibrary& library)
        : m_wake([this] { engine->OnReleasesFinished(); }),
          engine(std::make_unique<CTaskEngine>(library, [this] { m_wake.Wake(); })) {
        engine->AddListener(&heard);
    }
    ~EngineHarness() {
        engine->ReleaseAllDownloaders();
        engine.reset();
    }
    CTaskEngine* operator->() { return engine.get(); }
    TaskState State(int row) const { return engine->Task(row).state; }

private:
    CWakeTarget m_wake;  // before the engine: a late report finds nothing to run

public:
    std::unique_ptr<CTaskEngine> engine;
    Heard heard;
};

}  // namespace enginetest
