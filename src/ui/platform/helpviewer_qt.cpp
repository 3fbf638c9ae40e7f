// The program's help window: pages of a compiled HTML help file (.chm) read
// with chmlib and shown in a text browser, at a topic or at the contents.
#include "ui/platform/qtbridge.h"

#include <chm_lib.h>

#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace uiplatform {
namespace {

struct ChmCloser {
    void operator()(chmFile* f) const { chm_close(f); }
};
using ChmHandle = std::unique_ptr<chmFile, ChmCloser>;

QByteArray readObject(chmFile* file, const QString& path) {
    chmUnitInfo info{};
    const QByteArray name = path.startsWith('/') ? path.toUtf8() : ("/" + path).toUtf8();
    if (chm_resolve_object(file, name.constData(), &info) != CHM_RESOLVE_SUCCESS) {
        return {};
    }
    constexpr LONGUINT64 kMaxObject = 16 * 1024 * 1024;
    if (info.length == 0 || info.length > kMaxObject) {
        return {};
    }
    QByteArray data(static_cast<qsizetype>(info.length), '\0');
    const LONGINT64 n =
        chm_retrieve_object(file, &info, reinterpret_cast<unsigned char*>(data.data()), 0,
                            static_cast<LONGINT64>(info.length));
    data.truncate(n > 0 ? static_cast<qsizetype>(n) : 0);
    return data;
}

int collectContents(chmFile*, chmUnitInfo* info, void* context) {
    const QString path = QString::fromUtf8(info->path);
    if (path.endsWith(".hhc", Qt::CaseInsensitive)) {
        *static_cast<QString*>(context) = path;
        return CHM_ENUMERATOR_SUCCESS;
    }
    return CHM_ENUMERATOR_CONTINUE;
}

// Turns the sitemap of the contents file into a page of links.
QString contentsPage(chmFile* file) {
    QString hhc;
    chm_enumerate(file, CHM_ENUMERATE_ALL, collectContents, &hhc);
    const QString sitemap = QString::fromUtf8(readObject(file, hhc));
    static const QRegularExpression entry(
        R"re(<param\s+name="Name"\s+value="([^"]*)"\s*>\s*<param\s+name="Local"\s+value="([^"]*)")re",
        QRegularExpression::CaseInsensitiveOption);
    QString html = "<html><head><title>Contents</title></head><body><h2>Contents</h2><ul>";
    for (auto it = entry.globalMatch(sitemap); it.hasNext();) {
        const auto m = it.next();
        html += QString("<li><a href=\"%1\">%2</a></li>").arg(m.captured(2), m.captured(1));
    }
    return html + "</ul></body></html>";
}

class ChmBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    bool open(const QString& path) {
        if (path == path_ && file_ != nullptr) {
            return true;
        }
        file_.reset(chm_open(path.toLocal8Bit().constData()));
        path_ = file_ != nullptr ? path : QString();
        return file_ != nullptr;
    }

    void showTopic(const QString& topic) {
        page_ = topic;
        const QUrl url(topic);
        if (source() == url) {
            reload(); // the same name may be a page of another file now
        } else {
            setSource(url);
        }
    }

    void showContents() {
        page_ = "contents";
        setHtml(contentsPage(file_.get()));
    }

    QString page() const { return page_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (file_ == nullptr) {
            return {};
        }
        QByteArray data = readObject(file_.get(), name.path());
        if (data.isEmpty()) {
            if (type == QTextDocument::HtmlResource) {
                return QString("<html><head><title>Not found</title></head><body><p>The page "
                               "%1 is not in this help file.</p></body></html>")
                    .arg(name.path().toHtmlEscaped());
            }
            return {};
        }
        if (type == QTextDocument::HtmlResource) {
            page_ = name.path();
            return QString::fromUtf8(data);
        }
        if (type == QTextDocument::StyleSheetResource) {
            return QString::fromUtf8(data);
        }
        return data;
    }

private:
    ChmHandle file_;
    QString path_;
    QString page_;
};

struct HelpWindow {
    QPointer<QWidget> window;
    ChmBrowser* browser = nullptr;
};

HelpWindow& helpWindow() {
    static HelpWindow w;
    if (w.window == nullptr) {
        w.window = new QWidget(nullptr, Qt::Window);
        auto* layout = new QVBoxLayout(w.window);
        layout->setContentsMargins(0, 0, 0, 0);
        w.browser = new ChmBrowser(w.window);
        w.browser->setOpenLinks(true);
        layout->addWidget(w.browser);
        w.window->resize(640, 560);
        QObject::connect(w.browser, &QTextBrowser::sourceChanged, w.window, []() {
            HelpWindow& hw = helpWindow();
            hw.window->setWindowTitle(hw.browser->documentTitle());
        });
    }
    return w;
}

} // namespace
} // namespace uiplatform

using namespace uiplatform;

int ShowHtmlHelp(std::string_view helpFile, int command, std::string_view topic) {
    const QString file = toQString(helpFile);
    const QString page = toQString(topic);
    return callOnGui(
        [&]() {
            HelpWindow& w = helpWindow();
            if (!w.browser->open(file)) {
                return UIE_FILE_NOT_FOUND;
            }
            if (command == HH_DISPLAY_TOC || page.isEmpty()) {
                w.browser->showContents();
            } else {
                w.browser->showTopic(page);
            }
            const QString title = w.browser->documentTitle();
            w.window->setWindowTitle(title.isEmpty() ? QString("DI Zavuverovera Help") : title);
            w.window->setAccessibleName(w.window->windowTitle());
            w.window->show();
            w.window->raise();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

std::string HelpWindowTitle() {
    return callOnGui([]() { return toStdString(helpWindow().window->windowTitle()); },
                     std::string());
}

std::string HelpWindowText() {
    return callOnGui([]() { return toStdString(helpWindow().browser->toPlainText()); },
                     std::string());
}

std::string HelpWindowPage() {
    return callOnGui([]() { return toStdString(helpWindow().browser->page()); }, std::string());
}
