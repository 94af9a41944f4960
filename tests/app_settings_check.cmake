# Runs the app with a settings file that lacks "serviceBaseUrl": it must exit
# non-zero and name the missing key.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/settings.json "{\"versionFileUrl\": \"https://example.org/v.json\"}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen VELMORA_SETTINGS=${WORK}/settings.json ${APP}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 30)
if(rc EQUAL 0)
  message(FATAL_ERROR "app started without a service base URL")
endif()
if(NOT err MATCHES "serviceBaseUrl")
  message(FATAL_ERROR "message does not name the missing setting: ${err}")
endif()
