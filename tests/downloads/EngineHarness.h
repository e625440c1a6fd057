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
    std::vector<std::pair<tag_BookRecord, bool>> shelved;  // the book, seeding
    std::vector<std::pair<RecordId, std::string>> moved;   // the book, its category ("" when gone)
    std::vector<RecordId> deleted;
    std::vector<std::string> failures;
    int sounds = 0;
    int added = 0, changed = 0, removed = 0, cleared = 0, movesEnded = 0;
    void Reset() {
        shelved.clear();
        moved.clear();
        deleted.clear();
        failures.clear();
        sounds = added = changed = removed = cleared = movesEnded = 0;
    }
    void OnTasksCleared() override { ++cleared; }
    void OnTaskAdded(const RecordId&) override { ++added; }
    void OnTaskChanged(const RecordId&) override { ++changed; }
    void OnTaskRemoved(const RecordId&) override { ++removed; }
    void OnBookShelved(const tag_BookRecord& book, bool seeding) override {
        shelved.emplace_back(book, seeding);
    }
    void OnBookMoved(const RecordId& id, const tag_BookRecord* book, const std::string&) override {
        moved.emplace_back(id, book ? book->type : std::string());
    }
    void OnBookDeleted(const RecordId& id) override { deleted.push_back(id); }
    void OnBooksMoved(int, const std::string&, std::chrono::milliseconds) override { ++movesEnded; }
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
    TaskState State(const std::string& id) const { return engine->Task(RecordId(id))->state; }

private:
    CWakeTarget m_wake;  // before the engine: a late report finds nothing to run

public:
    std::unique_ptr<CTaskEngine> engine;
    Heard heard;
};

}  // namespace enginetest
