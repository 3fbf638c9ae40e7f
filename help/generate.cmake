# Builds one family of help pages in one language from the shared sources
# and, when chmcmd is given, compiles it into a .chm file.
#
#   cmake -DFAMILY=user|distributor -DLANGUAGE=en|no|es -DHELP_DIR=<help>
#         -DTEXTS=<texts.cmake> -DWORK_DIR=<folder>
#         [-DCHMCMD=<chmcmd> -DCHM_FILE=<output .chm>] -P generate.cmake
#
# Sources are pages/*.html (English) and pages_<language>/*.html: a <title>
# line, then the body. Text between "<!-- user -->" and "<!-- /user -->"
# appears only in the user family, text between "<!-- distributor -->" and
# "<!-- /distributor -->" only in the distributor family (Distributor and
# Factory profiles). contents.txt orders the pages into sections, named in
# words_<language>.cmake with the other words of the generated frame;
# index.html receives the contents at "@CONTENTS@".
#
# The window's own texts are never typed into a page: "@L22@" stands for the
# label of GUI item 22, "@S9@" for string item 9 ("@S26.1@" for its first
# line), "@TC1@" for the name of type C1, "@R10.2@" for the entry of ring item
# 10 with the value 2 and "@W0@" for window text 0. TEXTS holds them as the
# program's translation tables give them (written by helptexts).
#
# Sources may hold the Latin letters of the three languages in UTF-8; they
# become character references, so that the pages are plain ASCII and every
# help viewer reads them alike. Any other character must be written as an
# entity.
cmake_minimum_required(VERSION 3.25)

foreach(var FAMILY LANGUAGE HELP_DIR TEXTS WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "generate.cmake: ${var} is not set")
    endif()
endforeach()

if(FAMILY STREQUAL "user")
    set(keep "user")
    set(drop "distributor")
elseif(FAMILY STREQUAL "distributor")
    set(keep "distributor")
    set(drop "user")
else()
    message(FATAL_ERROR "generate.cmake: unknown family '${FAMILY}'")
endif()

if(LANGUAGE STREQUAL "en")
    set(page_dir "${HELP_DIR}/pages")
elseif(LANGUAGE STREQUAL "no" OR LANGUAGE STREQUAL "es")
    set(page_dir "${HELP_DIR}/pages_${LANGUAGE}")
else()
    message(FATAL_ERROR "generate.cmake: unknown language '${LANGUAGE}'")
endif()

set(base "${FAMILY}_${LANGUAGE}")
include("${TEXTS}")
include("${HELP_DIR}/words_${LANGUAGE}.cmake")

# Letters of the three languages that a source may hold in UTF-8, and their
# character references.
set(latin_letters
    "å=229" "ø=248" "æ=230" "Å=197" "Ø=216" "Æ=198" "á=225" "é=233" "í=237" "ó=243"
    "ú=250" "ñ=241" "ü=252" "Á=193" "É=201" "Í=205" "Ó=211" "Ú=218" "Ñ=209" "¿=191"
    "¡=161" "°=176" "–=8211" "→=8594")

# Replaces the letters above by character references and refuses any other
# character outside plain ASCII.
function(to_ascii text_var file)
    set(text "${${text_var}}")
    foreach(pair IN LISTS latin_letters)
        string(REGEX MATCH "^([^=]+)=([0-9]+)$" ignored "${pair}")
        string(REPLACE "${CMAKE_MATCH_1}" "&#${CMAKE_MATCH_2};" text "${text}")
    endforeach()
    if(NOT text MATCHES "^[\t\n\r -~]*$")
        message(FATAL_ERROR "${file}: a character that is neither plain ASCII nor one of the "
                            "letters of English, Norwegian and Spanish; write it as an HTML "
                            "entity")
    endif()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Replaces every "@KEY@" of the window's texts by its text in this language.
function(fill_texts text_var file)
    set(text "${${text_var}}")
    string(REGEX MATCHALL "@[LSTRW][0-9A-Z]*(\\.[0-9]+)?@" keys "${text}")
    list(REMOVE_DUPLICATES keys)
    foreach(key IN LISTS keys)
        string(REGEX REPLACE "^@(.*)@$" "\\1" name "${key}")
        if(NOT DEFINED HELP_${name})
            message(FATAL_ERROR "${file}: '${key}' names no text of the window in "
                                "'${LANGUAGE}'")
        endif()
        string(REPLACE "${key}" "${HELP_${name}}" text "${text}")
    endforeach()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Removes every section marked for `name` from the text in `text_var`.
function(remove_sections text_var name file)
    set(text "${${text_var}}")
    set(open "<!-- ${name} -->")
    set(close "<!-- /${name} -->")
    string(LENGTH "${close}" close_length)
    while(TRUE)
        string(FIND "${text}" "${open}" start)
        if(start EQUAL -1)
            break()
        endif()
        string(FIND "${text}" "${close}" stop)
        if(stop LESS start)
            message(FATAL_ERROR "${file}: '${open}' without '${close}'")
        endif()
        math(EXPR after "${stop} + ${close_length}")
        string(SUBSTRING "${text}" 0 ${start} head)
        string(SUBSTRING "${text}" ${after} -1 tail)
        if(tail MATCHES "^\n")
            string(SUBSTRING "${tail}" 1 -1 tail)
        endif()
        set(text "${head}${tail}")
    endwhile()
    string(FIND "${text}" "${close}" stray)
    if(NOT stray EQUAL -1)
        message(FATAL_ERROR "${file}: '${close}' without '${open}'")
    endif()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Keeps the sections marked for `name`, dropping only their markers.
function(keep_sections text_var name file)
    set(text "${${text_var}}")
    foreach(marker "<!-- ${name} -->" "<!-- /${name} -->")
        string(REPLACE "${marker}\n" "" text "${text}")
        string(REPLACE "${marker}" "" text "${text}")
    endforeach()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Reads a source page into <prefix>_TITLE and <prefix>_BODY for this family.
function(read_page file prefix)
    file(READ "${file}" text)
    to_ascii(text "${file}")
    fill_texts(text "${file}")
    # Removing the kept family's sections from a copy checks their markers too.
    set(check "${text}")
    remove_sections(check "${keep}" "${file}")
    remove_sections(text "${drop}" "${file}")
    keep_sections(text "${keep}" "${file}")
    if(NOT text MATCHES "<title>([^<]+)</title>")
        message(FATAL_ERROR "${file}: no <title>")
    endif()
    set(${prefix}_TITLE "${CMAKE_MATCH_1}" PARENT_SCOPE)
    string(REGEX REPLACE "<title>[^<]*</title>\n?" "" body "${text}")
    set(${prefix}_BODY "${body}" PARENT_SCOPE)
endfunction()

# The words of the frame around the pages may name the window's texts too.
foreach(word WORD_CONTENTS FOOTER_user FOOTER_distributor)
    to_ascii(${word} "words_${LANGUAGE}.cmake")
    fill_texts(${word} "words_${LANGUAGE}.cmake")
endforeach()

# --- The table of contents -------------------------------------------------
file(STRINGS "${HELP_DIR}/contents.txt" lines)
set(section_count 0)
set(pages "")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(line MATCHES "^= (.+)$")
        math(EXPR section_count "${section_count} + 1")
        if(NOT DEFINED HEADING_${CMAKE_MATCH_1})
            message(FATAL_ERROR "words_${LANGUAGE}.cmake: no HEADING_${CMAKE_MATCH_1}")
        endif()
        set(heading "${HEADING_${CMAKE_MATCH_1}}")
        to_ascii(heading "words_${LANGUAGE}.cmake")
        set(section_${section_count}_name "${heading}")
        set(section_${section_count}_pages "")
        continue()
    endif()
    if(section_count EQUAL 0)
        message(FATAL_ERROR "contents.txt: page '${line}' before the first section")
    endif()
    if(NOT EXISTS "${page_dir}/${line}")
        message(FATAL_ERROR "contents.txt: no page '${line}' in ${page_dir}")
    endif()
    if(line IN_LIST pages)
        message(FATAL_ERROR "contents.txt: '${line}' is listed twice")
    endif()
    list(APPEND pages "${line}")
    list(APPEND section_${section_count}_pages "${line}")
endforeach()

file(GLOB sources RELATIVE "${page_dir}" "${page_dir}/*.html")
foreach(source IN LISTS sources)
    if(NOT source STREQUAL "index.html" AND NOT source IN_LIST pages)
        message(FATAL_ERROR "contents.txt does not list ${page_dir}/${source}")
    endif()
endforeach()
list(APPEND pages "index.html")

foreach(page IN LISTS pages)
    if(NOT EXISTS "${page_dir}/${page}")
        message(FATAL_ERROR "no page ${page_dir}/${page}")
    endif()
    read_page("${page_dir}/${page}" "${page}")
endforeach()

# Every link between pages must lead to a page of the file.
foreach(page IN LISTS pages)
    string(REGEX MATCHALL "href=\"[^\"]*\"" links "${${page}_BODY}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^href=\"([^\"#]*).*$" "\\1" target "${link}")
        if(NOT target STREQUAL "" AND NOT target IN_LIST pages)
            message(FATAL_ERROR "pages/${page}: link to '${target}', which is no page")
        endif()
    endforeach()
endforeach()

# --- The pages ---------------------------------------------------------------
set(style "<style type=\"text/css\">
body { font-family: sans-serif; font-size: 10pt; }
h1 { font-size: 15pt; color: #1f4e79; }
h2 { font-size: 11pt; color: #1f4e79; margin-top: 14px; }
h3 { font-size: 10pt; color: #1f4e79; }
th { background-color: #dde6f0; text-align: left; }
p.footer { font-size: 8pt; color: #666666; }
</style>
")

function(write_page file title body footer_links)
    file(WRITE "${file}" "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">
<html lang=\"${HTML_LANG}\">
<head>
<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">
<title>${title}</title>
${style}</head>
<body>
<h1>${title}</h1>
${body}<hr>
<p class=\"footer\">${footer_links}${FOOTER_${FAMILY}}</p>
</body>
</html>
")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(contents "")
set(sitemap "")
foreach(i RANGE 1 ${section_count})
    string(APPEND contents "<h3>${section_${i}_name}</h3>\n<ul>\n")
    string(APPEND sitemap "<LI> <OBJECT type=\"text/sitemap\">\n"
                          "<param name=\"Name\" value=\"${section_${i}_name}\">\n"
                          "</OBJECT>\n<UL>\n")
    foreach(page IN LISTS section_${i}_pages)
        set(title "${${page}_TITLE}")
        string(APPEND contents "<li><a href=\"${page}\">${title}</a></li>\n")
        string(APPEND sitemap "<LI> <OBJECT type=\"text/sitemap\">"
                              "<param name=\"Name\" value=\"${title}\">"
                              "<param name=\"Local\" value=\"${page}\"></OBJECT>\n")
    endforeach()
    string(APPEND contents "</ul>\n")
    string(APPEND sitemap "</UL>\n")
endforeach()

foreach(page IN LISTS pages)
    set(body "${${page}_BODY}")
    if(page STREQUAL "index.html")
        string(REPLACE "@CONTENTS@" "${contents}" body "${body}")
        set(footer "")
    else()
        set(footer "<a href=\"index.html\">${WORD_CONTENTS}</a> &middot; ")
    endif()
    write_page("${WORK_DIR}/${page}" "${${page}_TITLE}" "${body}" "${footer}")
endforeach()

file(WRITE "${WORK_DIR}/${base}.hhc" "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">
<HTML>
<HEAD>
</HEAD>
<BODY>
<OBJECT type=\"text/site properties\">
<param name=\"Window Styles\" value=\"0x800025\">
<param name=\"Contents\" value=\"${WORD_CONTENTS}\">
</OBJECT>
<UL>
<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${index.html_TITLE}\"><param name=\"Local\" value=\"index.html\"></OBJECT>
${sitemap}</UL>
</BODY>
</HTML>
")

string(REPLACE ";" "\n" file_list "${pages}")
file(WRITE "${WORK_DIR}/${base}.hhp" "[OPTIONS]
Compatibility=1.1 or later
Compiled file=${base}.chm
Contents file=${base}.hhc
Default topic=index.html
Display compile progress=No
Full-text search=Yes
Language=${HHP_LANGUAGE}
Title=${index.html_TITLE}

[FILES]
${file_list}
")

# --- Compiling ---------------------------------------------------------------
if(NOT DEFINED CHMCMD)
    return()
endif()
if(NOT DEFINED CHM_FILE)
    message(FATAL_ERROR "generate.cmake: CHM_FILE is not set")
endif()

# chmcmd exits with 0 even when it fails, so success is judged by its output file.
execute_process(COMMAND "${CHMCMD}" "${base}.hhp"
                WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/${base}.chm")
    message(FATAL_ERROR "chmcmd did not build ${base}.chm:\n${output}")
endif()

get_filename_component(chm_dir "${CHM_FILE}" DIRECTORY)
file(MAKE_DIRECTORY "${chm_dir}")
file(COPY_FILE "${WORK_DIR}/${base}.chm" "${CHM_FILE}.tmp")
file(RENAME "${CHM_FILE}.tmp" "${CHM_FILE}")
