// The program's help window: pages of a compiled HTML help file (.chm) read
// with chmlib and shown in a text browser, at a topic or at the contents.
#include "ui/platform/desktop.h"
#include "ui/platform/qtbridge.h"

#include <chm_lib.h>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace uiplatform {

void placeBeside(QWidget* window, QWidget* anchor);

namespace {

// The contents page is a page of its own address, so that Back and Forward
// pass through it as through any other page.
const QUrl kContentsUrl("diz-contents");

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

// Turns the sitemap of the contents file into a page of links under the
// section headings. The word for "Contents" comes from the file's site
// properties where it gives one, so that it is in the file's language.
QString contentsPage(chmFile* file) {
    QString hhc;
    chm_enumerate(file, CHM_ENUMERATE_ALL, collectContents, &hhc);
    const QString sitemap = QString::fromUtf8(readObject(file, hhc));
    static const QRegularExpression object(
        R"re(<OBJECT\s+type="text/(site properties|sitemap)"\s*>(.*?)</OBJECT>)re",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(R"re(<param\s+name="([^"]*)"\s+value="([^"]*)"\s*>)re",
                                          QRegularExpression::CaseInsensitiveOption);
    QString title = "Contents";
    QString list;
    for (auto it = object.globalMatch(sitemap); it.hasNext();) {
        const auto m = it.next();
        QString name;
        QString local;
        for (auto p = param.globalMatch(m.captured(2)); p.hasNext();) {
            const auto pm = p.next();
            const QString key = pm.captured(1).toLower();
            if (key == "name" || key == "contents") {
                name = pm.captured(2);
            } else if (key == "local") {
                local = pm.captured(2);
            }
        }
        if (m.captured(1).toLower() == "site properties") {
            if (!name.isEmpty()) {
                title = name;
            }
        } else if (!local.isEmpty()) {
            list += QString("<li><a href=\"%1\">%2</a></li>").arg(local, name);
        } else if (!name.isEmpty()) {
            list += "</ul><h3>" + name + "</h3><ul>";
        }
    }
    return "<html><head><title>" + title + "</title></head><body><h2>" + title + "</h2><ul>" +
           list + "</ul></body></html>";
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
        // The same topic of another file (after a change of language or
        // profile) has the same address: load it again from the file now open.
        const QUrl url(topic);
        if (source() == url) {
            reload();
        } else {
            setSource(url);
        }
    }

    void showContents() {
        page_ = "contents";
        if (source() == kContentsUrl) {
            reload();
        } else {
            setSource(kContentsUrl);
        }
    }

    QString page() const { return page_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (file_ == nullptr) {
            return {};
        }
        if (name == kContentsUrl) {
            page_ = "contents";
            return contentsPage(file_.get());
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
    QToolButton* back = nullptr;
    QToolButton* forward = nullptr;
    QToolButton* contents = nullptr;
    int besidePanel = 0;
};

QToolButton* navigationButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                              Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(arrow == Qt::NoArrow ? Qt::ToolButtonTextOnly
                                                    : Qt::ToolButtonTextBesideIcon);
    button->setArrowType(arrow);
    row->addWidget(button);
    return button;
}

HelpWindow& helpWindow() {
    static HelpWindow w;
    if (w.window == nullptr) {
        w.window = new QWidget(nullptr, Qt::Window);
        auto* layout = new QVBoxLayout(w.window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(4, 4, 4, 0);
        w.back = navigationButton(w.window, row, "Back", Qt::LeftArrow);
        w.forward = navigationButton(w.window, row, "Forward", Qt::RightArrow);
        w.contents = navigationButton(w.window, row, "Contents", Qt::NoArrow);
        row->addStretch();
        layout->addLayout(row);
        w.browser = new ChmBrowser(w.window);
        w.browser->setOpenLinks(true);
        layout->addWidget(w.browser);
        w.back->setEnabled(false);
        w.forward->setEnabled(false);
        QObject::connect(w.back, &QToolButton::clicked, w.browser, &QTextBrowser::backward);
        QObject::connect(w.forward, &QToolButton::clicked, w.browser, &QTextBrowser::forward);
        QObject::connect(w.contents, &QToolButton::clicked, w.browser, &ChmBrowser::showContents);
        QObject::connect(w.browser, &QTextBrowser::backwardAvailable, w.back,
                         &QToolButton::setEnabled);
        QObject::connect(w.browser, &QTextBrowser::forwardAvailable, w.forward,
                         &QToolButton::setEnabled);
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
            if (Panel* beside = findPanel(w.besidePanel)) {
                placeBeside(w.window, beside->window);
            }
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

std::string HelpWindowPage() {
    return callOnGui([]() { return toStdString(helpWindow().browser->page()); }, std::string());
}

std::string HelpWindowText() {
    return callOnGui([]() { return toStdString(helpWindow().browser->toPlainText()); },
                     std::string());
}

void SetHelpWindowPlacement(int panel) {
    callOnGui(
        [panel]() {
            helpWindow().besidePanel = panel;
            return 0;
        },
        0);
}

void SetHelpWindowTexts(std::string_view back, std::string_view forward,
                        std::string_view contents) {
    const QString texts[] = {toQString(back), toQString(forward), toQString(contents)};
    callOnGui(
        [&texts]() {
            HelpWindow& w = helpWindow();
            QToolButton* buttons[] = {w.back, w.forward, w.contents};
            for (int i = 0; i < 3; ++i) {
                buttons[i]->setText(texts[i]);
                buttons[i]->setAccessibleName(texts[i]);
            }
            return 0;
        },
        0);
}

int PressHelpWindowButton(HelpButton button) {
    return callOnGui(
        [button]() {
            HelpWindow& w = helpWindow();
            QToolButton* b = button == HelpButton::Back      ? w.back
                             : button == HelpButton::Forward ? w.forward
                                                             : w.contents;
            if (!b->isEnabled()) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            b->click();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int GetHelpWindowPosition(int& left, int& top) {
    return callOnGui(
        [&]() {
            HelpWindow& w = helpWindow();
            left = w.window->x();
            top = w.window->y();
            return w.window->isVisible() ? 0 : UIE_BAD_ATTRIBUTE_VALUE;
        },
        UIE_NOT_INITIALISED);
}
