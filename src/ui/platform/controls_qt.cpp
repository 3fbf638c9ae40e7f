// Controls: finding them, the callbacks bound to them, and the events they
// raise.
#include "ui/platform/controls_qt.h"

#include <map>
#include <mutex>

namespace uiplatform {

namespace {

std::mutex registryMutex;
std::map<std::string, CtrlCallback, std::less<>>& registry() {
    static std::map<std::string, CtrlCallback, std::less<>> r;
    return r;
}

} // namespace

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) {
        return nullptr;
    }
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

int fireControlEvent(int panel, int control, int event, int eventData1, int eventData2) {
    CtrlCallback cb;
    {
        Control* c = findControl(panel, control);
        if (c == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        if (c->callback) {
            cb = c->callback;
        } else if (!c->callbackName.empty()) {
            const std::lock_guard lock(registryMutex);
            auto it = registry().find(c->callbackName);
            if (it != registry().end()) {
                cb = it->second;
            }
        }
    }
    if (!cb) {
        return 0;
    }
    return cb(panel, control, event, nullptr, eventData1, eventData2);
}

} // namespace uiplatform

using namespace uiplatform;

void RegisterCallback(std::string_view name, CtrlCallback callback) {
    const std::lock_guard lock(registryMutex);
    registry()[std::string(name)] = std::move(callback);
}

int InstallCtrlCallback(int panel, int control, CtrlCallback callback) {
    return withControl(panel, control, [&callback](Control& c) {
        c.callback = std::move(callback);
        return 0;
    });
}

int CommitControl(int panel, int control, int event) {
    return callOnGui(
        [=]() {
            if (findControl(panel, control) == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            const int r = fireControlEvent(panel, control, event);
            if (event == EVENT_COMMIT) {
                noteUserCommit(panel, control);
            }
            return r;
        },
        UIE_NOT_INITIALISED);
}
