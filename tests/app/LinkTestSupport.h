#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEngineView;

namespace linktest {

// The visible top-level window of class T, or nullptr; the last one shown when several are.
template <class T>
T* TopLevel() {
    T* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
    }
    return found;
}

// Every visible top-level window of class T.
template <class T>
std::vector<T*> TopLevels() {
    std::vector<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found.push_back(t);
    }
    return found;
}

inline QMessageBox* OpenMessageBox() { return TopLevel<QMessageBox>(); }

// Drives windows that run their own modal loops: each step waits until its condition
// holds, then runs its action once. A timer polls, so the steps go on inside any nested
// loop (a dialog's, a message box's) while the test itself is blocked in a call.
class UiScript : public QObject {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    UiScript& Then(Condition when, Action action) {
        m_steps.push_back({std::move(when), std::move(action)});
        return *this;
    }
    // Past `timeout` the script gives up: it rejects every open dialog and message box,
    // so the call the test is blocked in returns and the test fails instead of hanging.
    void Start(std::chrono::milliseconds timeout = std::chrono::seconds(90)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, this, [this] { GiveUp(); });
        m_deadline.start(timeout);
    }
    bool Done() const { return !m_gaveUp && m_next == m_steps.size(); }
    std::size_t StepsRun() const { return m_next; }

private:
    void GiveUp() {
        if (Done()) return;
        m_timer.stop();
        m_steps.resize(m_next);  // nothing more runs
        m_gaveUp = true;
        ADD_FAILURE() << "UiScript gave up at step " << m_next;
        for (QDialog* d : TopLevels<QDialog>()) d->reject();
    }
    void Poll() {
        if (m_busy || Done()) return;
        if (!m_steps[m_next].when()) return;
        m_busy = true;  // an action that opens a nested loop must not run the next step inside it
        m_timer.stop();
        const std::size_t step = m_next++;
        m_steps[step].action();
        m_busy = false;
        if (!Done()) m_timer.start();
    }

    struct Step {
        Condition when;
        Action action;
    };
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_busy = false;
    bool m_gaveUp = false;
    QTimer m_timer;
    QTimer m_deadline;
};

// Clicks the first element matching the CSS `selector` in the view as a user would, with a
// mouse press and release on its centre (the web engine opens a "quvo://" link only from a
// user's gesture).
bool ClickElement(QWebEngineView& view, const QString& selector);

// The "下载阅读" links of a page of the demo site, as its HTML writes them.
std::vector<std::string> DownloadLinks(const std::string& html);

// A link as the site writes one: "quvo://" + three characters + base64 of the fields.
std::string MakeLink(const std::vector<std::string>& fields);

}  // namespace linktest
