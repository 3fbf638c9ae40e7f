// Norwegian (bokmål), in the words the trade uses on board and in the workshop.
#include "i18n/translations.h"

// Returns the Norwegian texts as a constant table with the same layout as the other languages.
// labels and strings are read at the item number or string id itself, and typeNames at the
// position of the matching key in kTranslatedTypes. A missing or extra line therefore shifts every
// later text, with no error at build time as long as the array sizes still fit.
const LanguageSource& norwegianSource() {
    // ringLabels row k always labels the ring that kTranslatedRings[k] names, so the order of
    // rows, not the item numbers in their comments, decides the pairing. Labels past that ring's
    // count are ignored. Empty strings (7, 28, 31 to 36) leave the string table's existing text in
    // place when the language is applied. An empty window text would be replaced by the English
    // one in getWindowText.
    static constexpr LanguageSource source{
        .typeNames =
            {
                "Dybde 300m",   // D1
                "Dybde 600m",   // D2
                "Dybde 1000m",  // D3
                "Temperatur",   // T1
                "Mengde",       // C1
                "Bunnkontakt",  // B1
                "Mengde KD318", // W1
                "Spread",       // S1
                "Spread XT",    // S2
                "Remote",       // R1
                "Høyde",        // H1
                "Geometri",     // X1
                "Geometri XT",  // X2
                "Geometri DF",  // X3
                "Vimbo",        // R2
                "Høyde S.E.",   // E1
                "Ingen",        // N1
            },
        .labels =
            {
                "Serienummer",                      // 0
                "Programvareversjon",               // 1
                "Sensortemp. °C",                   // 2
                "Sensor",                           // 3
                "Måling 1",                         // 4
                "Måling 2",                         // 5
                "Kanal",                            // 6
                "Kanal",                            // 7
                "Oppdatering",                      // 8
                "Vis kanal ved start",              // 9
                "LED-styring",                      // 10
                "Ping-styring",                     // 11
                "Remote",                           // 12
                "Vimbo",                            // 13
                "Nummer",                           // 14
                "Lyttemodus",                       // 15
                "Batterikapasitet",                 // 16
                "Batterispenning",                  // 17
                "Batteritemp.°C",                   // 18
                "Batteritype",                      // 19
                "FPGA-funksjon",                    // 20
                "FPGA-versjon",                     // 21
                "Etablér kommunikasjon med sensor", // 22
                "Les sensor",                       // 23
                "Programmer sensor",                // 24
                "Avslutt kommunikasjon",            // 25
                "Standardinnstillinger",            // 26
                "Avslutt",                          // 27
                "Fil",                              // 28
                "Oppsett av COM-port",              // 29
                "Språk",                            // 30
                "Feilsøkingsvindu",                 // 31
                "Bakgrunn",                         // 32
                "Testverktøy",                      // 33
                "Avslutt",                          // 34
                "Hjelp",                            // 35
                "Hjelp",                            // 36
                "Om programmet",                    // 37
                "Oppsett av COM-port",              // 38
                "Baudrate 4800 bps",                // 39
                "Portnummer:",                      // 40
                "Velg språk",                       // 41
                "Avbryt",                           // 42
                "Om programmet",                    // 43
            },
        .ringLabels = {{
            {"Enkel", "Dobbel"},             // 3
            {"Hurtig", "Normal", "Langsom"}, // 8
            {"Bare ved oppstart", "Bare når sensoren pinger", "Dybde mindre enn 2m",
             "Alltid"},                        // 10
            {"Alltid", "Dybde større enn 2m"}, // 11
            {"På", "Av"},                      // 9
            {"1", "2", "1 og 3", "2 og 4"},    // 12
            {"1", "2", "1 og 3", "2 og 4"},    // 13
            {"1", "2", "3", "4"},              // 14
            {"Enkel", "Dobbel"},               // 15
        }},
        .strings =
            {
                "Åpner COM-port",                                  // 0
                "Lukker COM-port",                                 // 1
                "Vekker sensor",                                   // 2
                "Leser sensor",                                    // 3
                "Programmerer sensor",                             // 4
                "Beskrivelse",                                     // 5
                "Tiltak",                                          // 6
                "",                                                // 7
                "FEIL",                                            // 8
                "KOMMUNKASJON FEIL",                               // 9
                "PROGRAMMERINGSFEIL",                              // 10
                "Ukjent feil",                                     // 11
                "Feil ved lesing av sensorstatus",                 // 12
                "Sjekk spesialkabelen",                            // 13
                "Sjekk om batterispenningen er lav",               // 14
                "Sjekk om vannbryteren er aktiv",                  // 15
                "Feil ved åpning av serieport",                    // 16
                "Sjekk om porten allerede er i bruk",              // 17
                "Ugyldig port",                                    // 18
                "Sjekk om porten er tilgjengelig",                 // 19
                "Kanalene kan ikke programmeres med samme nummer", // 20
                "Ugyldig kombinasjon av sensormålinger",           // 21
                "ADVARSEL",                                        // 22
                "Opprettet ny ini-fil for DI Zavuverovera",        // 23
                "Kanalene er satt til samme nummer",               // 24
                "Fant ingen hjelp fil",                            // 25
                // 26
                "SENSORTYPE\n\n"
                "Sensortypen er konfigurert fra Tervik og må ikke endres uten detaljert "
                "kunnskap om hvilken type sensorlokk som er montert.\n"
                "Feil innstillinger kan føre til at sensoren ikke virker som den skal, "
                "eller ikke virker i det hele tatt.\n\n"
                "Kontakt Tervik for informasjon.",
                // 27
                "KD318-FUNKSJONALITET\n\n"
                "RV52/QB-mengdesensor kan være forhåndsprogrammert fra Tervik som "
                "KD318-mengdesensor, i henhold til etiketten på sensorlokket.\n\n"
                "Advarsel: For alle QB-sensorer gjelder:\n"
                "- Bare sensorer med programvareversjon >= 0.17 kan konfigureres fra vanlig "
                "QB mengde til KD318-funksjonalitet eller omvendt.\n"
                "- Det er en avhengighet mellom sensorens maskinvare og muligheten til å "
                "konfigurere for KD318-funksjonalitet.\n"
                "- Feil innstillinger kan føre til at sensoren ikke virker som den skal.\n",
                "",                                 // 28
                "Sensorens programvareversjon",     // 29
                "Temperatur i sensorelektronikken", // 30
                "",                                 // 31
                "",                                 // 32
                "",                                 // 33
                "",                                 // 34
                "",                                 // 35
                "",                                 // 36
                "Filnavn",                          // 37
            },
        .windowTexts =
            {
                "Bruker",                                   // 0
                "Forhandler",                               // 1
                "Fabrikk",                                  // 2
                "Profil",                                   // 3
                "Språk",                                    // 4
                "Holder sensoren våken",                    // 5
                "OK",                                       // 6
                "Feilsøkingsvindu",                         // 7
                "Lagre...",                                 // 8
                "Lukk",                                     // 9
                "Tervik AS. Konfigurering av QB-sensorer.", // 10

                // The status line, the port dialog, the error hints, the debug and
                // help windows.
                "Ikke tilkoblet",                                                          // 11
                "Tilkoblet på {port}",                                                     // 12
                "Tilkoblet på {port}: sensor {serial}, generasjon {generation}",           // 13
                "finnes ikke",                                                             // 14
                "i bruk",                                                                  // 15
                "ingen tilgang",                                                           // 16
                "Oppdater",                                                                // 17
                "Intet svar på {port}: sjekk kabelen og at sensoren er våken.",            // 18
                "{port} ble koblet fra: sjekk at adapteren sitter i.",                     // 19
                "{port} finnes ikke: velg en annen port under Fil → Oppsett av COM-port.", // 20
                "Ingen tilgang til {port}: meld deg inn i gruppen dialout (sudo usermod -aG "
                "dialout $USER) og logg inn på nytt.",          // 21
                "Tøm",                                          // 22
                "Tekstfiler (*.txt *.log);;Alle filer (*)",     // 23
                "Feilsøkingsloggen er lagret i {path}",         // 24
                "Tilbake",                                      // 25
                "Fram",                                         // 26
                "Innhold",                                      // 27
                "Tilkoblet på {port}: generasjon {generation}", // 28
            },
    };
    // The reference points at constant-initialised static storage, so callers such as
    // getWindowText may call this on every lookup and may keep the view of any text for as long as
    // the program runs.
    return source;
}
