/*
 * Keeps the task list in step with the engine as one of its listeners. The constructor registers
 * itself and adds a row for each task the engine already has. Later add, change, remove and clear
 * calls from the engine insert, redraw or delete the matching rows through the row-to-id map in
 * m_rows. The page's commands hand the selected ids back to the engine, and shelving, sound and
 * failure events are passed on as signals, a sound or a message box.
 */
#include "library_ui/TaskListView.h"

#include <cstdio>

#include "library_ui/ListSetup.h"
#include "ui/AppMessageBox.h"
#include "ui/ProgressListCtrl.h"
#include "util/Format.h"

int StatusPicture(TaskState state) {
    // The pictures are numbered as the stored status codes, and then paused and refused.
    switch (state) {
        case TaskState::Running:
            return 0;
        case TaskState::Stopped:
            return 1;
        case TaskState::Stored2:
            return 2;
        case TaskState::Stored3:
            return 3;
        case TaskState::Paused:
            return 4;
        case TaskState::Failed:
            return 5;
    }
    // Reached only for a value outside the listed states; it draws as running.
    return 0;
}

CTaskListView::CTaskListView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent)
    : m_engine(engine), m_list(list), m_rows(list), m_messageParent(messageParent) {
    m_engine.AddListener(this);
    // Redraw is off while the existing tasks are inserted, and is turned back on after the last
    // one.
    m_list.SetRedraw(false);
    for (const RecordId& id : m_engine.TaskIds()) OnTaskAdded(id);
    m_list.SetRedraw(true);
}

CTaskListView::~CTaskListView() { m_engine.RemoveListener(this); }

void CTaskListView::PauseSelected() { m_engine.PauseTasks(m_rows.Selected()); }
void CTaskListView::ResumeSelected() { m_engine.ResumeTasks(m_rows.Selected()); }
void CTaskListView::StopSelected() { m_engine.StopTasks(m_rows.Selected()); }
void CTaskListView::DeleteSelected() { m_engine.DeleteTasks(m_rows.Selected()); }

RecordId CTaskListView::DetailsTask() const {
    const std::vector<int> selected = m_list.GetSelectedItems();
    // With nothing selected, row 0 is used, so the first row feeds the detail panes.
    return m_rows.IdAt(selected.empty() ? 0 : selected.front());
}

void CTaskListView::OnTaskAdded(const RecordId& id) {
    const TaskStatus* task = m_engine.Task(id);
    // An id the engine no longer knows adds no row.
    if (!task) return;
    const int row = m_list.InsertItem(m_list.GetItemCount(), "", StatusPicture(task->state));
    m_list.SetItemText(row, TaskCol::kName, "《" + task->bookName + "》");
    m_list.SetItemText(row, TaskCol::kAuthor, task->author);
    // Tagging ties the row to the id, so later OnTaskChanged and OnTaskRemoved calls can find it.
    m_rows.Tag(row, id);
    Render(row, *task);
}

void CTaskListView::OnTaskChanged(const RecordId& id) {
    const int row = m_rows.RowOf(id);
    const TaskStatus* task = m_engine.Task(id);
    if (row >= 0 && task) Render(row, *task);
}

void CTaskListView::Render(int row, const TaskStatus& task) {
    const int picture = StatusPicture(task.state);
    // The picture is only set when it differs from the one shown.
    if (m_list.GetItemImage(row, TaskCol::kStatus) != picture)
        m_list.SetItemImage(row, TaskCol::kStatus, picture);
    // Without a total from the kernel, the size stored with the record is shown.
    m_list.SetItemText(row, TaskCol::kSize, task.totalBytes ? FormatSize(*task.totalBytes) : task.storedSize);
    m_list.SetProgress(row, task.progress, TaskCol::kProgress, false);
    m_list.SetItemText(
        row, TaskCol::kSpeed,
        task.downloadSpeed ? FormatSize(static_cast<std::uint64_t>(*task.downloadSpeed)) + "/s" : "");
    m_list.SetItemText(row, TaskCol::kLeft, task.secondsLeft ? FormatHms(*task.secondsLeft) : "");
    std::string seeds;
    // The seeds column stays blank unless both counts are known; e.g. 3 seeds of 12 peers read
    // "3/12".
    if (task.connectedSeeds && task.connectedPeers) {
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", *task.connectedSeeds, *task.connectedPeers);
        seeds = text;
    }
    m_list.SetItemText(row, TaskCol::kSeeds, seeds);
}

void CTaskListView::OnTaskRemoved(const RecordId& id) {
    // The row is looked up before the id is forgotten, because forgetting first would lose the
    // mapping.
    const int row = m_rows.RowOf(id);
    m_rows.Forget(id);
    if (row >= 0) m_list.DeleteItem(row);
}

void CTaskListView::OnTasksCleared() {
    m_rows.Clear();
    m_list.DeleteAllItems();
}

// The seeding flag is dropped; those connected to this view learn only the book.
void CTaskListView::OnBookShelved(const tag_BookRecord& book, bool) { emit bookShelved(book); }

void CTaskListView::OnCompletionSound() {
    const std::string path = NotifySoundPath();
    emit completionSoundRequested(QString::fromStdString(path));
    m_sound.Play(path);
}

void CTaskListView::OnFailure(const std::string& text) { AppMessageBox(m_messageParent, text); }
