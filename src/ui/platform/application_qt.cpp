// The Qt application behind the user interface: starting it, its event loop,
// the calls run on the GUI thread, and the conversions between the program's
// and Qt's types.
#include "ui/platform/accessibility.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/qtbridge.h"
#include "ui/platform/rings_qt.h"

#include <QIcon>
#include <QPixmapCache>
#include <QStyleFactory>

#include <vector>

namespace uiplatform {

bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

int postToGui(std::function<int()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) {
        return UIE_NOT_INITIALISED;
    }
    if (onGuiThread()) {
        return f();
    }
    queueOnGui([f = std::move(f)]() { f(); });
    return 0;
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

QColor toQColor(int rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace uiplatform

using namespace uiplatform;

// --- Start and event loop ----------------------------------------------------

int InitUserInterface(int argc, char** argv) {
    // Boxes asked for below the user interface are shown as message popups.
    setPopupHandler(
        [](std::string_view title, std::string_view text) { MessagePopup(title, text); });
    if (QCoreApplication::instance() != nullptr) {
        return 0;
    }
    static int sArgc = 0;
    static std::vector<char*> sArgv;
    sArgc = argc;
    sArgv.assign(argv, argv + argc);
    sArgv.push_back(nullptr);
    auto* app = new QApplication(sArgc, sArgv.data());
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        QApplication::setStyle(fusion);
    }
    // The style caches what it draws under text keys that hold the palette's
    // identity; a widget with a style sheet gets a new palette at every paint,
    // so every paint adds a key, and this Qt keeps the memory of every text
    // key it was ever given, also after the pixmap was dropped (a few
    // megabytes per thousand reads and programmings). Drawing uncached costs
    // nothing noticeable for one window.
    QPixmapCache::setCacheLimit(0);
    QApplication::setApplicationName("DI Zavuverovera");
    QApplication::setOrganizationName("Tervik");
    // Shown in the title bar and the task bar; the desktop entry of the same
    // name gives it on Wayland, where windows do not carry their own icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/di-zavuverovera.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("di-zavuverovera"));
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, []() { stopAllTimers(); });
    app->installEventFilter(new IndicatorRingFilter(app));
    installKeyboard(app);
    installAccessibility();
    return 0;
}

bool UserInterfaceReady() {
    return QCoreApplication::instance() != nullptr;
}

int RunUserInterface() {
    if (QCoreApplication::instance() == nullptr) {
        return UIE_NOT_INITIALISED;
    }
    const int code = QApplication::exec();
    stopAllTimers();
    return code;
}

int QuitUserInterface(int code) {
    return postToGui([code]() {
        QCoreApplication::exit(code);
        return 0;
    });
}

void ProcessSystemEvents() {
    if (onGuiThread()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

int PostDeferredCall(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) {
        return UIE_NOT_INITIALISED;
    }
    queueOnGui(std::move(f));
    return 0;
}

bool IsUserInterfaceThread() {
    return onGuiThread();
}

void ProcessDrawEvents() {
    if (onGuiThread()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
