#pragma once

#include <QObject>
#include <QString>

#include "downloads/TaskEngine.h"
#include "library_ui/ListRowIds.h"
#include "ui/SoundPlayer.h"

class CProgressListCtrl;
class QWidget;

// The task list (1021) as a view of the engine: one row per task, added in the engine's
// order, drawn from its status (status picture, "《book》", author, size, progress bar,
// speed, time left, seeds). The page's commands act on the selected tasks, named by
// their ids; failures come up as message boxes over `messageParent`, and a finished
// download plays the completion sound.
class CTaskListView : public QObject, public ITaskListener {
    Q_OBJECT
public:
    CTaskListView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent);
    ~CTaskListView() override;

    void PauseSelected();
    void ResumeSelected();
    void StopSelected();
    void DeleteSelected();
    // The selected tasks in row order.
    std::vector<RecordId> Selected() const { return m_rows.Selected(); }
    // The task the detail panes show: the first selected, else the first row; empty when
    // the list is empty.
    RecordId DetailsTask() const;
    // The task a row shows.
    RecordId IdAt(int row) const { return m_rows.IdAt(row); }
    int RowOf(const RecordId& id) const { return m_rows.RowOf(id); }

signals:
    // A task became a book.
    void bookShelved(const tag_BookRecord& book);
    // The completion sound was asked for; `path` is what is played.
    void completionSoundRequested(const QString& path);

private:
    void OnTaskAdded(const RecordId& id) override;
    void OnTaskChanged(const RecordId& id) override;
    void OnTaskRemoved(const RecordId& id) override;
    void OnTasksCleared() override;
    void OnBookShelved(const tag_BookRecord& book, bool seeding) override;
    void OnCompletionSound() override;
    void OnFailure(const std::string& text) override;
    void Render(int row, const TaskStatus& task);

    CTaskEngine& m_engine;
    CProgressListCtrl& m_list;
    CListRowIds m_rows;
    QWidget* m_messageParent;
    CSoundPlayer m_sound;
};

// The task list's status picture (DM_List.bmp) of a state.
int StatusPicture(TaskState state);
