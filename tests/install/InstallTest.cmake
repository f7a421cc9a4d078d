# Installs the built program into a fresh prefix and checks what the desktop gets there: the
# program, its bundle, the desktop entry (valid, when desktop-file-validate is there), the icons,
# the MIME types of the program's documents; then starts the installed program with
# --start-and-quit (headless, in a throw-away home, without $QUILLON_BUNDLE, so it must find its
# installed bundle) and expects it to start, make the user's data folders and exit with 0.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)

# Fails the test unless text holds what.
function(expect_in text what message)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(home "${WORK_DIR}/home")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${home}")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(expected
    bin/quillon
    share/quillon/Info.plist
    share/quillon/Resources/QuillonViews.rsrc
    share/quillon/Resources/icons/quillon-48.png
    share/quillon/SharedSupport/Tables
    share/applications/quillon.desktop
    share/mime/packages/quillon.xml
    share/icons/hicolor/scalable/apps/quillon.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/quillon.png)
  foreach(kind notebook dna peptide table)
    list(APPEND expected share/icons/hicolor/${size}x${size}/mimetypes/application-x-quillon-${kind}.png)
  endforeach()
endforeach()
foreach(kind notebook dna peptide table)
  list(APPEND expected share/icons/hicolor/scalable/mimetypes/application-x-quillon-${kind}.svg)
endforeach()
foreach(item IN LISTS expected)
  if(NOT EXISTS "${prefix}/${item}")
    message(FATAL_ERROR "the installation lacks ${item}")
  endif()
endforeach()

# The desktop entry starts the installed program with the files to open and names its types.
file(READ "${prefix}/share/applications/quillon.desktop" entry)
foreach(line "Exec=quillon %F" "Icon=quillon" "Type=Application"
             "MimeType=application/x-quillon-notebook;application/x-quillon-dna;application/x-quillon-peptide;")
  expect_in("${entry}" "${line}" "the desktop entry lacks \"${line}\"")
endforeach()
find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND ${validate} "${prefix}/share/applications/quillon.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "the desktop entry is not valid:\n${output}")
  endif()
endif()

# Every document type with its file name patterns.
file(READ "${prefix}/share/mime/packages/quillon.xml" mime)
foreach(pair "application/x-quillon-notebook:*.nbk" "application/x-quillon-dna:*.nuc"
             "application/x-quillon-peptide:*.pep" "application/x-quillon-table:*.tb4"
             "application/x-quillon-table:*.tb9")
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 type)
  list(GET parts 1 glob)
  # The type's own entry: from its opening tag to the next closing one.
  expect_in("${mime}" "<mime-type type=\"${type}\">" "the MIME types lack ${type}")
  string(FIND "${mime}" "<mime-type type=\"${type}\">" start)
  string(SUBSTRING "${mime}" ${start} -1 block)
  string(FIND "${block}" "</mime-type>" end)
  string(SUBSTRING "${block}" 0 ${end} block)
  expect_in("${block}" "<glob pattern=\"${glob}\"/>" "the MIME type ${type} lacks the pattern ${glob}")
endforeach()
# Where the shared MIME database tool is present, the installation taught it the types.
find_program(update_mime update-mime-database)
if(update_mime)
  file(READ "${prefix}/share/mime/globs2" globs)
  expect_in("${globs}" "application/x-quillon-dna:*.nuc" "the installed MIME database does not know *.nuc")
endif()

# The installed program starts from its installed bundle and quits at once.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=QUILLON_BUNDLE --unset=XDG_CONFIG_HOME
            HOME=${home} QT_QPA_PLATFORM=offscreen TMPDIR=${home}
            "${prefix}/bin/quillon" --start-and-quit
    WORKING_DIRECTORY "${home}"
    TIMEOUT 120
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed program did not start and quit (${result}):\n${output}")
endif()
if(NOT IS_DIRECTORY "${home}/.config/Quillon/Tables")
  message(FATAL_ERROR "the installed program did not make its data folders:\n${output}")
endif()
message(STATUS "installed into ${prefix}; the installed program started and quit")
