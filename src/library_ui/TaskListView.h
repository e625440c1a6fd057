#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "downloads/TaskEngine.h"
#include "ui/SoundPlayer.h"

class CProgressListCtrl;
class QWidget;

// The task list (1021) as a view of the engine: one row per task in the engine's order,
// rendered from its record (status picture, "《book》", author, size, progress bar,
// speed, time left, seeds), each row's data the task's entry. The page's commands act on
// the selected rows; failures come up as message boxes over `messageParent`, and a
// finished download plays the completion sound.
class CTaskListView : public QObject, public ITaskListener {
    Q_OBJECT
public:
    CTaskListView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent);
    ~CTaskListView() override;

    void PauseSelected();
    void ResumeSelected();
    void StopSelected();
    void DeleteSelected();

signals:
    // A task became a book; `item` is its entry.
    void bookShelved(const tag_BookRecord& book, tag_BookItem* item);
    // The completion sound was asked for; `path` is what is played.
    void completionSoundRequested(const QString& path);

private:
    void OnTaskAdded(int row) override;
    void OnTaskChanged(int row) override;
    void OnTaskRemoved(int row) override;
    void OnTasksCleared() override;
    void OnBookShelved(const tag_BookRecord& book, tag_BookItem* item) override;
    void OnCompletionSound() override;
    void OnFailure(const std::string& text) override;
    void Render(int row);

    CTaskEngine& m_engine;
    CProgressListCtrl& m_list;
    QWidget* m_messageParent;
    CSoundPlayer m_sound;
};
