#include "LinkTestSupport.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "TestSupport.h"
#include "util/Base64.h"

using namespace std::chrono_literals;

namespace linktest {

std::vector<std::string> DownloadLinks(const std::string& html) {
    std::vector<std::string> links;
    const std::string marker = "href=\"quvo://";
    for (auto pos = html.find(marker); pos != std::string::npos; pos = html.find(marker, pos)) {
        pos += 6;  // past href="
        const auto end = html.find('"', pos);
        if (end == std::string::npos) break;
        // The site escapes nothing a link holds but "&".
        std::string link = html.substr(pos, end - pos);
        // Erasing "amp;" after each "&" turns "a&amp;b" into "a&b".
        for (auto amp = link.find("&amp;"); amp != std::string::npos; amp = link.find("&amp;", amp + 1))
            link.erase(amp + 1, 4);
        links.push_back(link);
    }
    return links;
}

bool ClickElement(QWebEngineView& view, const QString& selector) {
    QVariant centre;
    bool done = false;
    view.page()->runJavaScript(
        QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return null;"
                       "var r=e.getBoundingClientRect();"
                       "return [r.left+r.width/2, r.top+r.height/2];})()")
            .arg(selector),
        [&](const QVariant& v) {
            centre = v;
            done = true;
        });
    // Up to ten seconds for the script's answer, else false.
    if (!testsupport::WaitFor([&] { return done; }, 10s, true)) return false;
    const QVariantList xy = centre.toList();
    // A selector that matches nothing yields null, not a two-element list.
    if (xy.size() != 2) return false;
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble())));
    return true;
}

std::string MakeLink(const std::vector<std::string>& fields) {
    std::string payload;
    // Fields are joined by "|:|": {"a","b"} gives "a|:|b".
    for (std::size_t i = 0; i < fields.size(); ++i) payload += (i ? "|:|" : "") + fields[i];
    return "quvo://dl/" + Base64Encode(payload);
}

}  // namespace linktest
