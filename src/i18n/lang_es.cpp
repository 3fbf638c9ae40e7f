// Spanish (Spain), in the words the trade uses on board and in the workshop.
#include "i18n/translations.h"

// Returns the Spanish texts as one constant table. buildTranslation copies from it into the
// Spanish slot of the language store, and getWindowText reads its windowTexts directly on every
// call. Each list is positional: labels and strings are read at the GUI item number or string id
// itself, so inserting or removing one entry moves every later text onto the wrong item.
const LanguageSource& spanishSource() {
    // typeNames pairs by index with kTranslatedTypes, so the k-th name goes to the sensor-type row
    // found for the k-th key. ringLabels row k labels the ring given by kTranslatedRings[k],
    // whatever item its trailing comment names. Only that ring's first count labels are used, and
    // their stored values come from the ring key, not from this file. An empty string is copied
    // but never applied, so the string table keeps its previous text at ids such as 7, 28 and 31
    // to 36.
    static constexpr LanguageSource source{
        .typeNames =
            {
                "Profundidad 300m",  // D1
                "Profundidad 600m",  // D2
                "Profundidad 1000m", // D3
                "Temperatura",       // T1
                "Captura",           // C1
                "Contacto de fondo", // B1
                "Captura KD318",     // W1
                "Puertas",           // S1
                "Puertas XT",        // S2
                "Remoto",            // R1
                "Altura",            // H1
                "Geometría",         // X1
                "Geometría XT",      // X2
                "Geometría DF",      // X3
                "Vimbo",             // R2
                "Altura S.E.",       // E1
                "Ninguno",           // N1
            },
        .labels =
            {
                "Número de serie",                       // 0
                "Versión de software",                   // 1
                "Temp. sensor °C",                       // 2
                "Sensor",                                // 3
                "Tipo de sensor 1",                      // 4
                "Tipo de sensor 2",                      // 5
                "Canal",                                 // 6
                "Canal",                                 // 7
                "Cadencia actualización datos",          // 8
                "Mostrar canal",                         // 9
                "Control de LED",                        // 10
                "Control de ping",                       // 11
                "Remoto",                                // 12
                "Vimbo",                                 // 13
                "Número",                                // 14
                "Listening mode",                        // 15
                "Capacidad de batería",                  // 16
                "Tensión de batería",                    // 17
                "Temp. batería °C",                      // 18
                "Tipo de batería",                       // 19
                "Función FPGA",                          // 20
                "Versión FPGA",                          // 21
                "Establecer comunicación con el sensor", // 22
                "Leer sensor",                           // 23
                "Programar sensor",                      // 24
                "Finalizar comunicación",                // 25
                "Configuración por defecto",             // 26
                "Salir",                                 // 27
                "Archivo",                               // 28
                "Configurar puerto COM",                 // 29
                "Idioma",                                // 30
                "Ventana de depuración",                 // 31
                "Fondo",                                 // 32
                "Utilidades de prueba",                  // 33
                "Salir",                                 // 34
                "Ayuda",                                 // 35
                "Ayuda",                                 // 36
                "Acerca de",                             // 37
                "Configuración del puerto COM",          // 38
                "Baudios 4800 bps",                      // 39
                "Número de puerto:",                     // 40
                "Seleccionar idioma",                    // 41
                "Cancelar",                              // 42
                "Acerca de",                             // 43
            },
        .ringLabels = {{
            {"Simple", "Doble"},                                                      // 3
            {"Rápida", "Normal", "Lenta"},                                            // 8
            {"Sólo al activar", "Sólo al transmitir", "Profundidad < 2m", "Siempre"}, // 10
            {"Siempre", "Profundidad > 2m"},                                          // 11
            {"Activado", "Desactivado"},                                              // 9
            {"1", "2", "1 y 3", "2 y 4"},                                             // 12
            {"1", "2", "1 y 3", "2 y 4"},                                             // 13
            {"1", "2", "3", "4"},                                                     // 14
            {"Simple", "Doble"},                                                      // 15
        }},
        .strings =
            {
                "Abriendo puerto COM",                                    // 0
                "Cerrando puerto COM",                                    // 1
                "Despertando sensor",                                     // 2
                "Leyendo sensor",                                         // 3
                "Programando sensor",                                     // 4
                "Descripción",                                            // 5
                "Acción",                                                 // 6
                "",                                                       // 7
                "ERROR",                                                  // 8
                "ERROR DE COMUNICACION",                                  // 9
                "ERROR DE PROGRAMACIÓN",                                  // 10
                "Error no definido",                                      // 11
                "Error al leer el estado del sensor",                     // 12
                "Compruebe el cable especial",                            // 13
                "Compruebe si la batería está baja",                      // 14
                "Compruebe si el interruptor de agua está activo",        // 15
                "Error al abrir el puerto serie",                         // 16
                "Compruebe si el puerto ya está en uso",                  // 17
                "Puerto no válido",                                       // 18
                "Compruebe si el puerto está disponible",                 // 19
                "No se pueden programar los canales con el mismo número", // 20
                "Combinación de medidas del sensor no válida",            // 21
                "AVISO",                                                  // 22
                "Se ha creado un nuevo archivo ini de DI Zavuverovera",   // 23
                "Los canales tienen el mismo número",                     // 24
                "No encontró el fichero de ayuda",                        // 25
                // 26
                "TIPO DE SENSOR\n\n"
                "El tipo de sensor viene configurado de Tervik y no debe cambiarse sin "
                "conocer en detalle el tipo de tapa de sensor montada.\n"
                "Una configuración errónea puede hacer que el sensor funcione mal o que no "
                "funcione en absoluto.\n\n"
                "Contacte con Tervik para más información.",
                // 27
                "FUNCIONALIDAD KD318\n\n"
                "El sensor de captura RV52/QB puede venir preprogramado de Tervik como sensor "
                "de captura KD318, según la etiqueta de la tapa de captura.\n\n"
                "Aviso: para todos los sensores QB:\n"
                "- Sólo los sensores con versión de software >= 0.17 pueden pasar de captura "
                "QB normal a funcionalidad KD318 o viceversa.\n"
                "- Existe una dependencia entre el hardware del sensor y la posibilidad de "
                "configurarlo con funcionalidad KD318.\n"
                "- Una configuración errónea puede hacer que el sensor funcione mal.\n",
                "",                                         // 28
                "Versión de software del sensor",           // 29
                "Temperatura de la electrónica del sensor", // 30
                "",                                         // 31
                "",                                         // 32
                "",                                         // 33
                "",                                         // 34
                "",                                         // 35
                "",                                         // 36
                "Nombre de archivo",                        // 37
            },
        .windowTexts =
            {
                "Usuario",                                  // 0
                "Distribuidor",                             // 1
                "Fábrica",                                  // 2
                "Perfil",                                   // 3
                "Idioma",                                   // 4
                "Mantiene el sensor despierto",             // 5
                "Aceptar",                                  // 6
                "Ventana de depuración",                    // 7
                "Guardar...",                               // 8
                "Cerrar",                                   // 9
                "Tervik AS. Configuración de sensores QB.", // 10

                // The status line, the port dialog, the error hints, the debug and
                // help windows.
                "Sin conexión",                                                             // 11
                "Conectado en {port}",                                                      // 12
                "Conectado en {port}: sensor {serial}, generación {generation}",            // 13
                "no encontrado",                                                            // 14
                "en uso",                                                                   // 15
                "sin permiso",                                                              // 16
                "Actualizar",                                                               // 17
                "Sin respuesta en {port}: revise el cable y que el sensor esté despierto.", // 18
                "{port} se ha desconectado: compruebe que el adaptador esté enchufado.",    // 19
                "{port} no existe: elija otro puerto en Archivo → Configurar puerto COM.",  // 20
                "Sin permiso para abrir {port}: únase al grupo dialout (sudo usermod -aG dialout "
                "$USER) y vuelva a iniciar sesión.",                       // 21
                "Borrar",                                                  // 22
                "Archivos de texto (*.txt *.log);;Todos los archivos (*)", // 23
                "Registro de depuración guardado en {path}",               // 24
                "Atrás",                                                   // 25
                "Adelante",                                                // 26
                "Contenido",                                               // 27
                "Conectado en {port}: generación {generation}",            // 28
            },
    };
    // The local static is constant-initialised, so it needs no start-up order and the reference
    // stays valid for the whole run. An empty window text makes getWindowText fall back to the
    // English entry. Braced words such as {port}, {serial}, {generation} and {path} are returned
    // unchanged, so a translation must keep them spelled exactly as they are.
    return source;
}
