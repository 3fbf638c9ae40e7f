/*
 * Writes a read sensor record to the debug log as text: general data, FPGA data when asked, each
 * of the two measurements, and the battery. Each block fetches its translated headings first and
 * returns the first failing lookup before printing anything. showSensorInformation runs every
 * block even after one fails and returns the first nonzero result.
 */
#include "model/sensorinfo.h"

#include "i18n/strings.h"
#include "model/sensortypes.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "reporting/textformat.h"

#include <utility>

// Type letters 'A' and 'B' get the kNiCd and kLiFePO4 texts; any other letter is shown as itself,
// so 'C' prints as C.
std::string batteryTypeText(char type) {
    switch (type) {
    case 'A':
        return std::string(kNiCd);
    case 'B':
        return std::string(kLiFePO4);
    default:
        return formatText("%c", type);
    }
}

int showSensorGeneralInfo(const SensorRecord& record) {
    std::string swHeading;
    std::string temperatureHeading;
    if (const int result = getStringItemText(STR_SENSOR_SW_VERSION, swHeading); result != 0) {
        return result;
    }
    if (const int result = getStringItemText(STR_ELECTRONICS_TEMPERATURE, temperatureHeading);
        result != 0) {
        return result;
    }
    const std::string sw(textOf(record.swVersion));
    // The functions line has no translated heading, and the count prints in hex, so 10 functions
    // show as 0xA.
    printDebug(
        formatText("Sensor information:\r\nS/N : %d\r\n%s : %s\r\n%s : 0x%X\r\n%s : %.1f deg. "
                   "C\r\n",
                   record.serialNumber, swHeading.c_str(), sw.c_str(), "Functions",
                   static_cast<unsigned>(record.functionCount), temperatureHeading.c_str(),
                   record.electronicsTemperature));
    return 0;
}

int showSensorFpgaInfo(const SensorRecord& record) {
    printDebug(formatText("FPGA information:\r\nFunction : %d\r\nVersion : %d\r\n\r\n",
                          record.fpgaFunction, record.fpgaVersion));
    return 0;
}

int showSensorTypeInfo(const SensorRecord& record, int index) {
    // Only measurements 0 and 1 exist; the error names them one-based, so index 2 is reported as
    // Measurement: 3.
    if (index < 0 || index > 1) {
        return errorReport(1,
                           {ERROR_GROUP_SENSOR_TYPES, 1, 1, 0, "showSensorTypeInfo()",
                            "Did not find sensor type", formatText("Measurement: %d", index + 1)});
    }
    const Measurement& m = record.measurement[static_cast<std::size_t>(index)];
    std::string name;
    if (const int result = getSensorName(m.type, m.variant, name); result != 0) {
        return result;
    }
    printDebug(formatText("Type #%d:\r\n%s\r\nVariant : %d\r\nChannel : %d\r\nOption : 0x%X\r\n",
                          index + 1, name.c_str(), m.variant, m.channel,
                          static_cast<unsigned>(m.option)));
    return 0;
}

int showSensorBatteryInfo(const SensorRecord& record) {
    std::string typeHeading;
    std::string voltageHeading;
    std::string temperatureHeading;
    // The three headings are looked up in this order, and the first failing lookup is returned.
    for (auto [id, text] : {std::pair{STR_BATTERY_TYPE, &typeHeading},
                            std::pair{STR_BATTERY_VOLTAGE, &voltageHeading},
                            std::pair{STR_BATTERY_TEMPERATURE, &temperatureHeading}}) {
        if (const int result = getStringItemText(id, *text); result != 0) {
            return result;
        }
    }
    const std::string type = batteryTypeText(record.batteryType);
    // Capacity prints with no decimals, voltage with two and temperature with one, so a voltage of
    // 2.5 shows as 2.50 V.
    printDebug(formatText(
        "Battery information:\r\n%s : %.0f mAh %s\r\n%s : %.2f V\r\n%s : %.1f deg. "
        "C\r\n",
        typeHeading.c_str(), record.batteryCapacity, type.c_str(), voltageHeading.c_str(),
        record.batteryVoltage, temperatureHeading.c_str(), record.batteryTemperature));
    printDebug("\r\n");
    return 0;
}

int showSensorInformation(const SensorRecord& record, bool withFpga) {
    // The error record stays with the failure that is returned.
    int first = 0;
    ErrorSnapshot firstError;
    const auto keep = [&](int result) {
        if (first == 0 && result != 0) {
            first = result;
            // The snapshot is taken right after the first failure, before later blocks can log
            // errors of their own; restoring it at the end keeps the error record matching the
            // returned code.
            firstError = errorSnapshot();
        }
    };
    keep(showSensorGeneralInfo(record));
    if (withFpga) {
        keep(showSensorFpgaInfo(record));
    }
    for (int index = 0; index < 2; ++index) {
        keep(showSensorTypeInfo(record, index));
    }
    keep(showSensorBatteryInfo(record));
    if (first != 0) {
        errorRestore(firstError);
    }
    return first;
}
