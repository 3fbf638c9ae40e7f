#include "ui/help.h"

#include "reporting/fixedtext.h"
#include "ui/errortypes.h"
#include "ui/platform/userint.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// The help file in use. Kept whole, however long the resource folder's path
// is: a path cut to a fixed buffer would name a file that does not exist.
std::string help;

// The help page of each GUI item; empty = the item has no page.
std::array<FixedText<80>, kGuiItemCount> helpTopics{};

GuiItemTable* helpGuiItems = nullptr;

struct Topic {
    int item;
    std::string_view page;
};

// Items 4 and 5 share one page, and so do items 6 and 7; item 13 and the
// menus and dialogs have none.
constexpr std::array<Topic, 27> kTopics{{
    {GUI_SERIAL_NUMBER, "qbc_ref_serial_number.html"},
    {GUI_SOFTWARE_VERSION, "qbc_ref_software_version.html"},
    {GUI_SENSOR_TEMPERATURE, "qbc_ref_sensor_temperature.html"},
    {GUI_SENSOR, "qbc_ref_sensor.html"},
    {GUI_MEASURE_1, "qbc_ref_measure.html"},
    {GUI_MEASURE_2, "qbc_ref_measure.html"},
    {GUI_CHANNEL_1, "qbc_ref_com_channel.html"},
    {GUI_CHANNEL_2, "qbc_ref_com_channel.html"},
    {GUI_UPDATE_RATE, "qbc_ref_update_rate.html"},
    {GUI_SHOW_CHANNEL, "qbc_ref_show_channel.html"},
    {GUI_LED_CONTROL, "qbc_ref_led_control.html"},
    {GUI_PING_CONTROL, "qbc_ref_ping_control.html"},
    {GUI_REMOTE, "qbc_ref_remote.html"},
    {GUI_NUMBER, "qbc_ref_number.html"},
    {GUI_LISTENING_MODE, "qbc_ref_listening_mode.html"},
    {GUI_BATTERY_CAPACITY, "qbc_ref_battery_capacity.html"},
    {GUI_BATTERY_VOLTAGE, "qbc_ref_battery_voltage.html"},
    {GUI_BATTERY_TEMPERATURE, "qbc_ref_battery_temperature.html"},
    {GUI_BATTERY_TYPE, "qbc_ref_battery_type.html"},
    {GUI_FPGA_FUNCTION, "qbc_ref_fpga_function.html"},
    {GUI_FPGA_VERSION, "qbc_ref_fpga_version.html"},
    {GUI_ESTABLISH, "qbc_ref_establish_com.html"},
    {GUI_READ, "qbc_ref_read_sensor_data.html"},
    {GUI_PROGRAM, "qbc_ref_configure_sensor.html"},
    {GUI_TERMINATE, "qbc_ref_terminate_com.html"},
    {GUI_DEFAULTS, "qbc_ref_factory_default.html"},
    {GUI_QUIT, "qbc_ref_quit.html"},
}};

constexpr std::string_view kWarningTitle = "Advarsel";

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string_view languageSuffix(int language) {
    switch (language) {
    case 0:
        return "en.chm";
    case 1:
        return "no.chm";
    case 2:
        return "es.chm";
    default:
        return "";
    }
}

// Distributor and Factory share one family of help files; User has its own.
std::string helpFileStem(const std::string& directory, int profile) {
    const bool distributor = profile == 1 || profile == 2;
    return directory + (distributor ? "/languages/distributor_" : "/languages/user_");
}

// The number of the first item that describes this control, or -1.
int findItem(int panel, int control) {
    for (int number = 0; number < kGuiItemCount; ++number) {
        const GuiItem& item = (*helpGuiItems)[static_cast<std::size_t>(number)];
        // A record of kind None describes no control, whatever its numbers say.
        if (item.kind != GuiItemKind::None && item.panel == panel && item.control == control) {
            return number;
        }
    }
    return -1;
}

} // namespace

int setHelpFilename(int profile, int language) {
    std::string directory;
    GetDir(directory);
    const std::string stem = helpFileStem(directory, profile);
    help = stem + std::string(languageSuffix(language));
    if (!fileExists(help)) {
        help = stem + "en.chm";
    }
    return 0;
}

void getHelpFilename(std::string& destination) {
    destination = help;
}

void initHelp(GuiItemTable* guiItems) {
    helpGuiItems = guiItems;
    for (auto& topic : helpTopics) {
        setText(topic, "");
    }
    for (const Topic& t : kTopics) {
        setText(helpTopics[static_cast<std::size_t>(t.item)], t.page);
    }
}

int showHelp(int panel, int control) {
    if (!fileExists(help)) {
        errorSetType(ERROR_GROUP_HELP, 1, 0, 0);
        errorSetUserType(1);
        errorSetFunction("ShowHelp()");
        errorSetAction(help);
        return 1;
    }
    if (helpGuiItems == nullptr) {
        MessagePopup(kWarningTitle, "Null peker for liste med GUI objekter");
        return 0;
    }
    const int number = findItem(panel, control);
    if (number < 0) {
        MessagePopup(kWarningTitle, "Fant ingen control Id som passet");
        return 0;
    }
    const std::string_view topic = textOf(helpTopics[static_cast<std::size_t>(number)]);
    if (topic.empty()) {
        MessagePopup(kWarningTitle, "Ingen html fil tilgjengelig");
        return 0;
    }
    ShowHtmlHelp(help, HH_DISPLAY_TOPIC, topic);
    return 0;
}
