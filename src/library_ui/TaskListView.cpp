#include "library_ui/TaskListView.h"

#include <cstdint>

#include "library_ui/ListSetup.h"
#include "ui/AppMessageBox.h"
#include "ui/ProgressListCtrl.h"

CTaskListView::CTaskListView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent)
    : m_engine(engine), m_list(list), m_messageParent(messageParent) {
    m_engine.AddListener(this);
    m_list.SetRedraw(false);
    for (int row = 0; row < m_engine.TaskCount(); ++row) OnTaskAdded(row);
    m_list.SetRedraw(true);
}

CTaskListView::~CTaskListView() { m_engine.RemoveListener(this); }

void CTaskListView::PauseSelected() { m_engine.PauseTasks(m_list.GetSelectedItems()); }
void CTaskListView::ResumeSelected() { m_engine.ResumeTasks(m_list.GetSelectedItems()); }
void CTaskListView::StopSelected() { m_engine.StopTasks(m_list.GetSelectedItems()); }
void CTaskListView::DeleteSelected() { m_engine.DeleteTasks(m_list.GetSelectedItems()); }

void CTaskListView::OnTaskAdded(int row) {
    const TaskRow& task = m_engine.Task(row);
    const int picture = static_cast<int>(task.state);
    m_list.InsertItem(row, "", picture);
    m_list.SetItemText(row, TaskCol::kName, "《" + task.bookName + "》");
    m_list.SetItemText(row, TaskCol::kAuthor, task.author);
    // The detail panes and the page's commands find the task's entry here.
    m_list.SetItemData(row, reinterpret_cast<std::uintptr_t>(m_engine.TaskItemAt(row)));
    Render(row);
}

void CTaskListView::OnTaskChanged(int row) { Render(row); }

void CTaskListView::Render(int row) {
    const TaskRow& task = m_engine.Task(row);
    const int picture = static_cast<int>(task.state);
    if (m_list.GetItemImage(row, TaskCol::kStatus) != picture)
        m_list.SetItemImage(row, TaskCol::kStatus, picture);
    m_list.SetItemText(row, TaskCol::kSize, task.size);
    m_list.SetProgress(row, task.progress, TaskCol::kProgress, false);
    m_list.SetItemText(row, TaskCol::kSpeed, task.speed);
    m_list.SetItemText(row, TaskCol::kLeft, task.left);
    m_list.SetItemText(row, TaskCol::kSeeds, task.seeds);
}

void CTaskListView::OnTaskRemoved(int row) { m_list.DeleteItem(row); }

void CTaskListView::OnTasksCleared() { m_list.DeleteAllItems(); }

void CTaskListView::OnBookShelved(const tag_BookRecord& book, tag_BookItem* item) {
    emit bookShelved(book, item);
}

void CTaskListView::OnCompletionSound() {
    const std::string path = NotifySoundPath();
    emit completionSoundRequested(QString::fromStdString(path));
    m_sound.Play(path);
}

void CTaskListView::OnFailure(const std::string& text) { AppMessageBox(m_messageParent, text); }
