#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logout) turned into one call on the thread that
// made this object, inside its event loop: the handler does nothing but write the
// signal's number to a pipe (async-signal-safe); a notifier on the pipe's other end runs
// `onExit`. After the first signal the default actions are back, so a second one ends a
// program whose exit hangs. A signal the program was started ignoring (nohup) stays ignored. One object at a
// time; the destructor puts back the handlers it found.
class CExitSignals : public QObject {
public:
    explicit CExitSignals(std::function<void(int signal)> onExit);
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then keep their
    // default action).
    bool IsInstalled() const { return m_installed; }

private:
    void OnReadable();

    std::function<void(int)> m_onExit;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
    bool m_fired = false;
};
