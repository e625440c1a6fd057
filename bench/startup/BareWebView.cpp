// The yardstick: one window holding one web view, started like the client; prints
// "painted" when the window is first painted.
#include <cstdio>

#include <QApplication>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (m_marked) return;
        m_marked = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
    }

private:
    bool m_marked = false;
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Window w;
    auto* layout = new QVBoxLayout(&w);
    auto* view = new QWebEngineView(&w);
    layout->addWidget(view);
    view->load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about:blank")));
    w.resize(1280, 800);
    w.show();
    return app.exec();
}
