#include "ui/errortypes.h"

#include "i18n/strings.h"
#include "link/rs232.h"
#include "reporting/fixedtext.h"
#include "reporting/textformat.h"
#include "settings/setup.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

namespace {

std::string text(int id) {
    std::string s;
    getStringItemText(id, s);
    return s;
}

std::string userDescription(int userType) {
    switch (userType) {
    case 6:
        return text(STR_ERROR_READING_SENSOR);
    case 7:
        return text(STR_ERROR_OPEN_PORT);
    case 8:
        return text(STR_ERROR_INVALID_PORT);
    default:
        return text(STR_ERROR_NOT_DEFINED);
    }
}

std::string userAction(int userType) {
    switch (userType) {
    case 6:
        return text(STR_CHECK_CABLE) + "\n\r" + text(STR_CHECK_BATTERY) + "\n\r" +
               text(STR_CHECK_WATER_SWITCH);
    case 7:
        return text(STR_CHECK_PORT_IN_USE);
    case 8:
        return text(STR_CHECK_PORT_AVAILABLE);
    default:
        return {};
    }
}

// Builds the title and text of the report; may rewrite description and
// action by the user type, as the report shows them.
void buildReport(ErrorRecord& e, std::string& title, std::string& body) {
    if (e.userType != 0) {
        if (e.group == ERROR_GROUP_HELP && e.type == 1) {
            title = text(STR_WARNING);
            body = formatText("%s\n\r\n\r%s:\n\r%s\n\r", text(STR_NO_HELP_FILE).c_str(),
                              text(STR_FILE_NAME).c_str(), e.action.data());
            return;
        }
        const bool communication =
            e.group == ERROR_GROUP_SERIAL || e.group == ERROR_GROUP_TYPE_CODES;
        title = text(communication ? STR_COMMUNICATION_ERROR : STR_ERROR);
        setText(e.description, userDescription(e.userType));
        setText(e.action, userAction(e.userType));
        body = formatText("%s:\n\r%s\n\r\n\r%s:\n\r%s\n\r", text(STR_DESCRIPTION).c_str(),
                          e.description.data(), text(STR_ACTION).c_str(), e.action.data());
        return;
    }
    title = "Error";
    if (e.group == ERROR_GROUP_SERIAL && e.type == 1) {
        body =
            formatText("%s:\n\r%s\n\r\n\r%s\n\r\n\rGroup: %d\n\rType: %d\n\rStatus: %d\n\rState: "
                       "%d\n\r",
                       e.function.data(), e.description.data(),
                       GetRS232ErrorString(e.status).c_str(), e.group, e.type, e.status, e.state);
    } else if (e.action[0] != '\0') {
        body = formatText("%s:\n\r%s\n\r\n\rStatus: %d\n\r\n\r%s\n\r", e.function.data(),
                          e.description.data(), e.status, e.action.data());
    } else {
        body = formatText("%s:\n\r%s\n\r\n\rStatus: %d\n\r", e.function.data(),
                          e.description.data(), e.status);
    }
}

} // namespace

int errorShow() {
    ErrorRecord e = recordOf(errorSnapshot());
    // The report is built from a copy: its string lookups may themselves
    // write the record if a text were missing.
    std::string title;
    std::string body;
    buildReport(e, title, body);
    if (e.group == ERROR_GROUP_SERIAL) {
        // The commonest port failures add what to check, naming the port.
        if (const std::string hint = portFailureHint(e.status, setupGetPort()); !hint.empty()) {
            body += "\n\r" + hint + "\n\r";
        }
    }
    if (e.userType != 0) {
        // The record keeps the texts shown and its user type, so that the
        // same failure shown again gives the same box; the next failure
        // clears the user type when it is recorded.
        errorKeepShownTexts(textOf(e.description), textOf(e.action));
    }
    MessagePopup(title, body);
    return e.state == 1 ? e.status : 0;
}
