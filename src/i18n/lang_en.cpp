// English. Differs from the built-in item texts in a few shorter labels.
#include "i18n/translations.h"

const LanguageSource& englishSource() {
    static constexpr LanguageSource source{
        .typeNames =
            {
                "Depth 300m",     // D1
                "Depth 600m",     // D2
                "Depth 1000m",    // D3
                "Temperature",    // T1
                "Catch",          // C1
                "Bottom Contact", // B1
                "Catch KD318",    // W1
                "Spread",         // S1
                "Spread XT",      // S2
                "Remote",         // R1
                "Height",         // H1
                "Geometry",       // X1
                "Geometry XT",    // X2
                "Geometry DF",    // X3
                "Vimbo",          // R2
                "Height S.E.",    // E1
                "None",           // N1
            },
        .labels =
            {
                "Serial Number",           // 0
                "Software Version",        // 1
                "Sensor Temp.°C",          // 2
                "Sensor",                  // 3
                "Measure 1",               // 4
                "Measure 2",               // 5
                "Channel",                 // 6
                "Channel",                 // 7
                "Update",                  // 8
                "Show Channel",            // 9
                "LED Control",             // 10
                "Ping Control",            // 11
                "Remote",                  // 12
                "Vimbo",                   // 13
                "Number",                  // 14
                "Listening mode",          // 15
                "Battery Capacity",        // 16
                "Battery Voltage",         // 17
                "Battery Temp.°C",         // 18
                "Battery Type",            // 19
                "FPGA Function",           // 20
                "FPGA Version",            // 21
                "Establish Communication", // 22
                "Read Sensor",             // 23
                "Program Sensor",          // 24
                "Terminate Communication", // 25
                "Default Sensor Setting",  // 26
                "Quit",                    // 27
                "File",                    // 28
                "Com. port setup",         // 29
                "Language",                // 30
                "Debug window",            // 31
                "Background",              // 32
                "Test utilities",          // 33
                "Quit",                    // 34
                "Help",                    // 35
                "Help",                    // 36
                "About",                   // 37
                "Com.port setup",          // 38
                "Baud rate 4800 bps",      // 39
                "Port number:",            // 40
                "Select language",         // 41
                "Cancel",                  // 42
                "About",                   // 43
            },
        .ringLabels = {{
            {"Single", "Dual"},                                            // 3
            {"Fast", "Normal", "Slow"},                                    // 8
            {"Startup Only", "Only When Pinging", "Depth < 2m", "Always"}, // 10
            {"Always", "Depth > 2m"},                                      // 11
            {"Enable", "Disable"},                                         // 9
            {"1", "2", "1 and 3", "2 and 4"},                              // 12
            {"1", "2", "1 and 3", "2 and 4"},                              // 13
            {"1", "2", "3", "4"},                                          // 14
            {"Single", "Dual"},                                            // 15
        }},
        .strings =
            {
                "Open com port",                                    // 0
                "Close com port",                                   // 1
                "Waking up sensor",                                 // 2
                "Reading sensor",                                   // 3
                "Programming sensor",                               // 4
                "Description",                                      // 5
                "Action",                                           // 6
                "",                                                 // 7
                "ERROR",                                            // 8
                "COMMUNICATION ERROR",                              // 9
                "PROGRAMMING ERROR",                                // 10
                "Error not defined",                                // 11
                "Error reading sensor status",                      // 12
                "Check special cable",                              // 13
                "Check low voltage battery",                        // 14
                "Check if water switch is active",                  // 15
                "Error open serial port",                           // 16
                "Check if port already is in use",                  // 17
                "Error invalid port",                               // 18
                "Check if port is available",                       // 19
                "Channels can not be programmed with same numbers", // 20
                "Invalid combination of sensor measurements",       // 21
                "WARNING",                                          // 22
                "Created new DI Zavuverovera ini file",             // 23
                "Channels are set to same number",                  // 24
                "Did not find help file",                           // 25
                // 26
                "SENSOR TYPE\n\n"
                "Sensortype is configured from Tervik and must not be changed without "
                "detailed knowledge of what type of sensorlid mounted.\n"
                "Wrong settings might result in sensor malfunction or no function at all.\n\n"
                "Contact Tervik for information.",
                // 27
                "KD318 FUNCTIONALITY\n\n"
                "RV52/QB Catch sensor might be preprogrammed from Tervik as KD318 Catch sensor "
                "according to the label attached on the catch lid.\n\n"
                "Warning: For all QB Sensors applies:\n"
                "- Only sensors with software version >= 0.17 can be configured from normal QB "
                "Catch to KD318 functionality or vice versa.\n"
                "- There exists a dependency between sensor hardware and the possibility to "
                "configure for KD318 functionality.\n"
                "- Wrong settings could result in malfunction of the sensor.\n",
                "",                               // 28
                "Sensor SW version",              // 29
                "Sensor electronics temperature", // 30
                "Option byte",                    // 31
                "Battery",                        // 32
                "Battery voltage",                // 33
                "Battery temperature",            // 34
                "Battery type",                   // 35
                "Reserve",                        // 36
                "File name",                      // 37
            },
        .windowTexts =
            {
                "User",                                    // 0
                "Distributor",                             // 1
                "Factory",                                 // 2
                "Profile",                                 // 3
                "Language",                                // 4
                "Keep-alive",                              // 5
                "OK",                                      // 6
                "Debug window",                            // 7
                "Save...",                                 // 8
                "Close",                                   // 9
                "Tervik AS. Configuration of QB sensors.", // 10

                // The status line, the port dialog, the error hints, the debug and
                // help windows.
                "Not connected",                                                         // 11
                "Connected on {port}",                                                   // 12
                "Connected on {port}: sensor {serial}, generation {generation}",         // 13
                "not found",                                                             // 14
                "in use",                                                                // 15
                "no permission",                                                         // 16
                "Refresh",                                                               // 17
                "No answer on {port}: check the cable and that the sensor is awake.",    // 18
                "{port} was disconnected: check that the adapter is plugged in.",        // 19
                "{port} does not exist: choose another port in File → Com. port setup.", // 20
                "No permission to open {port}: join the dialout group (sudo usermod -aG dialout "
                "$USER) and log in again.",                     // 21
                "Clear",                                        // 22
                "Text files (*.txt *.log);;All files (*)",      // 23
                "Saved the debug log to {path}",                // 24
                "Back",                                         // 25
                "Forward",                                      // 26
                "Contents",                                     // 27
                "Connected on {port}: generation {generation}", // 28
            },
    };
    return source;
}
